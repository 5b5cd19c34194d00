#pragma once
// The banded report model: page setup, bands, groups and the items they print.
// A Report is a description; Generator (generator.h) lays it out into a Document of pages
// and the devices (devices.h) draw those pages on a PDF file, a printer or the screen.
//
// Geometry is in dots of the 1200 dpi reference device (see units.h: mm(), inches()),
// positions relative to the band (or region) that holds the item.

#include "platform/report/pipeline.h"
#include "platform/report/units.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace platform::report {

class Report;
class Band;
class Group;
class Region;
namespace detail {
class Runner;
}

enum class ItemKind { Label, DataField, Memo, Line, Image, Region, SubReport, SystemVariable, Calc };

class Item {
public:
    virtual ~Item() = default;
    ItemKind kind() const { return kind_; }
    const QString& name() const { return name_; }

    double left() const { return left_; }
    double top() const { return top_; }
    double width() const { return width_; }
    double height() const { return height_; }
    void setLeft(double v) { left_ = v; }
    void setTop(double v) { top_ = v; }
    void setWidth(double v) { width_ = v; }
    void setHeight(double v) { height_ = v; }
    void setGeometry(double left, double top, double width, double height)
    {
        left_ = left;
        top_ = top;
        width_ = width;
        height_ = height;
    }

    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    const QFont& font() const { return font_; }
    void setFont(const QFont& f) { font_ = f; }
    // Family "Arial" unless given; size in points.
    void setFont(double pointSize, bool bold = false, bool italic = false, const QString& family = {});
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a) { alignment_ = a; }

    // Items that grow with their content (memo, region, sub-report) push every item that
    // starts below their bottom down by what they grew. A hidden item keeps its space,
    // unless it collapses: then the items below it move up by its height.
    bool stretches() const { return stretch_; }
    void setStretch(bool s) { stretch_ = s; }
    bool collapsesWhenHidden() const { return collapse_; }
    void setCollapseWhenHidden(bool c) { collapse_ = c; }

    // A single-line text (label, data field, total, print date or time) wider than its box
    // is printed in a smaller size that fits, keeping its alignment and baseline, so a long
    // total never runs into the next column. The size goes down in steps of a quarter point
    // to 4 pt; what still does not fit there is cut at the box's edge. Memos wrap instead;
    // page numbers are only known after layout and keep their size. Off: the text keeps its
    // font and may overflow its box.
    bool shrinksToFit() const { return shrinkToFit_; }
    void setShrinkToFit(bool s) { shrinkToFit_ = s; }
    // With shrinking off, the text keeps its font and is cut at the box's edge instead of
    // overflowing it: for names and descriptions, where the start of the text is what the
    // reader needs and a smaller size would only make a column harder to read.
    bool cutsToFit() const { return cutToFit_; }
    void setCutToFit(bool c) { cutToFit_ = c; }

protected:
    Item(ItemKind kind, QString name) : kind_(kind), name_(std::move(name)) { setFont(10); }

private:
    ItemKind kind_;
    QString name_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool stretch_ = false;
    bool collapse_ = false;
    bool shrinkToFit_ = true;
    bool cutToFit_ = false;
    QFont font_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

class Label : public Item {
public:
    explicit Label(QString name = {}) : Item(ItemKind::Label, std::move(name)) {}
    const QString& text() const { return text_; }
    void setText(const QString& t) { text_ = t; }

private:
    QString text_;
};

// A field of the pipeline's current row, written with a display format
// ("#,0.000;-#,0.000", "dd/mm/yyyy"...); empty format = the value's default text.
class DataField : public Item {
public:
    explicit DataField(QString name = {}) : Item(ItemKind::DataField, std::move(name)) {}
    const QString& field() const { return field_; }
    void setField(const QString& f) { field_ = f; }  // empty = unbound, prints nothing
    const QString& displayFormat() const { return format_; }
    void setDisplayFormat(const QString& f) { format_ = f; }

private:
    QString field_;
    QString format_;
};

// Multi-line text, static or from a field; word-wrapped to its width and, when stretching,
// as tall as its lines (it may then split across pages).
class Memo : public Item {
public:
    explicit Memo(QString name = {}) : Item(ItemKind::Memo, std::move(name)) { setStretch(true); }
    const QString& text() const { return text_; }
    void setText(const QString& t) { text_ = t; }
    const QString& field() const { return field_; }
    void setField(const QString& f) { field_ = f; }
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool w) { wordWrap_ = w; }
    // Break words longer than the width between characters (off: they overflow).
    bool charWrap() const { return charWrap_; }
    void setCharWrap(bool c) { charWrap_ = c; }

private:
    QString text_;
    QString field_;
    bool wordWrap_ = true;
    bool charWrap_ = false;
};

class Line : public Item {
public:
    enum class Position { Top, Bottom, Left, Right };
    explicit Line(QString name = {}) : Item(ItemKind::Line, std::move(name)) {}
    Position position() const { return position_; }
    void setPosition(Position p) { position_ = p; }
    double penWidth() const { return penWidth_; }  // points
    void setPenWidth(double pt) { penWidth_ = pt; }

private:
    Position position_ = Position::Top;
    double penWidth_ = 0.75;
};

class Image : public Item {
public:
    explicit Image(QString name = {}) : Item(ItemKind::Image, std::move(name)) {}
    const QImage& image() const { return image_; }
    void setImage(const QImage& img) { image_ = img; }
    // Stretched to the box (the default) or drawn at its aspect ratio inside it.
    bool keepAspectRatio() const { return keepAspect_; }
    void setKeepAspectRatio(bool k) { keepAspect_ = k; }

private:
    QImage image_;
    bool keepAspect_ = false;
};

// Values the engine knows: page number, page count, "page N of M", print date and time.
// The text is a template: %1 = page number, %2 = page count, %3 = print date, %4 = print
// time ("Pag.: %1", "Página %1 de %2"). The page count is filled in once it is known.
class SystemVariable : public Item {
public:
    enum class Variable { PageNumber, PageCount, PageNofM, PrintDate, PrintTime, PrintDateTime };
    explicit SystemVariable(QString name = {}) : Item(ItemKind::SystemVariable, std::move(name)) {}
    Variable variable() const { return variable_; }
    void setVariable(Variable v) { variable_ = v; }
    // Empty = the default text of the variable ("1", "12", "1 de 12", "15/12/2026"...).
    const QString& textTemplate() const { return template_; }
    void setTextTemplate(const QString& t) { template_ = t; }
    QString effectiveTemplate() const;

private:
    Variable variable_ = Variable::PageNumber;
    QString template_;
};

// A running total over the detail rows, restarting whenever its reset group breaks
// (nullptr: over the whole report).
class Calc : public Item {
public:
    enum class Function { Sum, Count };
    explicit Calc(QString name = {}) : Item(ItemKind::Calc, std::move(name)) { setAlignment(Qt::AlignRight); }
    Function function() const { return function_; }
    void setFunction(Function f) { function_ = f; }
    const QString& field() const { return field_; }
    void setField(const QString& f) { field_ = f; }
    Group* resetGroup() const { return resetGroup_; }
    void setResetGroup(Group* g) { resetGroup_ = g; }
    const QString& displayFormat() const { return format_; }
    void setDisplayFormat(const QString& f) { format_ = f; }

    double value() const { return value_; }  // current total (valid while printing)

private:
    friend class detail::Runner;
    Function function_ = Function::Sum;
    QString field_;
    Group* resetGroup_ = nullptr;
    QString format_;
    double value_ = 0;
};

// Items that own items: bands and regions.
class ItemContainer {
public:
    virtual ~ItemContainer() = default;
    template <typename T>
    T* add(const QString& name = {})
    {
        auto item = std::make_unique<T>(name);
        T* raw = item.get();
        items_.push_back(std::move(item));
        return raw;
    }
    // Shorthands for the common items (geometry in dots).
    Label* addLabel(const QString& text, double left, double top, double width, double height,
                    const QString& name = {});
    DataField* addField(const QString& field, double left, double top, double width, double height,
                        const QString& name = {});
    Line* addLine(double left, double top, double width, double height = 0, const QString& name = {});
    Calc* addSum(const QString& field, Group* reset, double left, double top, double width, double height,
                 const QString& name = {});

    const std::vector<std::unique_ptr<Item>>& items() const { return items_; }
    Item* findItem(const QString& name) const;  // searches regions too

private:
    std::vector<std::unique_ptr<Item>> items_;
};

class Region : public Item, public ItemContainer {
public:
    explicit Region(QString name = {}) : Item(ItemKind::Region, std::move(name)) { setStretch(true); }
};

// A child report over its own pipeline, laid out in place: its title band, one detail
// band per row and its summary band, stacked; it grows with its rows.
class SubReport : public Item {
public:
    explicit SubReport(QString name = {});
    ~SubReport() override;
    Report& report() { return *report_; }
    const Report& report() const { return *report_; }

private:
    std::unique_ptr<Report> report_;
};

enum class BandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

class Band : public ItemContainer {
public:
    explicit Band(BandKind kind) : kind_(kind) {}
    BandKind kind() const { return kind_; }
    double height() const { return height_; }
    void setHeight(double h) { height_ = h; }
    // Dynamic bands are as tall as what they print and may split across pages; fixed ones
    // keep their height and cut what overflows.
    bool isDynamic() const { return dynamic_; }
    void setDynamic(bool d) { dynamic_ = d; }
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    // Called each time the band is about to be printed (items may be changed here).
    std::function<void(Band&)> beforePrint;

private:
    BandKind kind_;
    double height_ = 0;
    bool dynamic_ = false;
    bool visible_ = true;
};

class Group {
public:
    explicit Group(QString breakField) : breakField_(std::move(breakField)) {}
    const QString& breakField() const { return breakField_; }
    void setBreakField(const QString& f) { breakField_ = f; }
    Band& header() { return header_; }
    Band& footer() { return footer_; }
    // Every group after the first begins on a new page (in a sub-report too: the page
    // breaks inside the item that holds it).
    bool startsNewPage() const { return newPage_; }
    void setStartNewPage(bool n) { newPage_ = n; }
    // The header prints again at the top of each page the group continues on, under the
    // page header, also when a split band (a long memo) carries the group over.
    bool reprintsHeader() const { return reprint_; }
    void setReprintHeader(bool r) { reprint_ = r; }

private:
    QString breakField_;
    bool newPage_ = false;
    bool reprint_ = false;
    Band header_{BandKind::GroupHeader};
    Band footer_{BandKind::GroupFooter};
};

struct PageSetup {
    double paperWidth = mm(210);
    double paperHeight = mm(297);
    double marginLeft = mm(6.35);
    double marginTop = mm(6.35);
    double marginRight = mm(6.35);
    double marginBottom = mm(6.35);
    void setA4Portrait()
    {
        paperWidth = mm(210);
        paperHeight = mm(297);
    }
    void setMargins(double left, double top, double right, double bottom)
    {
        marginLeft = left;
        marginTop = top;
        marginRight = right;
        marginBottom = bottom;
    }
    double printableWidth() const { return paperWidth - marginLeft - marginRight; }
};

enum class DeviceType { Screen, Printer, PdfFile };

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    PageSetup& page() { return page_; }
    const PageSetup& page() const { return page_; }
    Units units() const { return units_; }
    void setUnits(Units u) { units_ = u; }
    double fromUnits(double v) const { return units_ == Units::Inches ? inches(v) : mm(v); }

    Band& title() { return title_; }
    Band& pageHeader() { return pageHeader_; }
    Band& detail() { return detail_; }
    Band& summary() { return summary_; }
    Band& pageFooter() { return pageFooter_; }
    // Groups nest in the order they are added, the first outermost.
    Group& addGroup(const QString& breakField);
    std::vector<std::unique_ptr<Group>>& groups() { return groups_; }
    const std::vector<std::unique_ptr<Group>>& groups() const { return groups_; }

    DataPipeline* pipeline() const { return pipeline_; }
    void setPipeline(DataPipeline* p) { pipeline_ = p; }

    Item* findItem(const QString& name) const;
    template <typename T>
    T* item(const QString& name) const
    {
        return dynamic_cast<T*>(findItem(name));
    }

    // Called once when generation starts, before any band.
    std::function<void(Report&)> beforePrint;

    // While printing: the row the band being printed belongs to (the group's last row for
    // group footers and the summary).
    QVariant fieldValue(const QString& field) const;
    bool isFieldNull(const QString& field) const { return fieldValue(field).isNull(); }

    // Output.
    DeviceType deviceType() const { return deviceType_; }
    void setDeviceType(DeviceType d) { deviceType_ = d; }
    const QString& outputFileName() const { return outputFileName_; }
    void setOutputFileName(const QString& f) { outputFileName_ = f; }
    bool showPrintDialog() const { return showPrintDialog_; }
    void setShowPrintDialog(bool s) { showPrintDialog_ = s; }
    const QString& documentName() const { return documentName_; }
    void setDocumentName(const QString& n) { documentName_ = n; }
    // What a PDF file says of itself (its properties and metadata): who made it, what it
    // is about and its language (a BCP 47 tag such as "pt-BR"); empty ones are left out.
    const QString& author() const { return author_; }
    void setAuthor(const QString& a) { author_ = a; }
    const QString& subject() const { return subject_; }
    void setSubject(const QString& s) { subject_ = s; }
    const QString& language() const { return language_; }
    void setLanguage(const QString& l) { language_ = l; }

    // Generates the pages and sends them to the device chosen by deviceType():
    // PdfFile writes outputFileName(); Printer prints (after the print dialog when one is
    // asked for and a dialog provider is installed); Screen hands the report to the
    // installed screen provider (the preview window), and throws when none is installed.
    void print();

private:
    friend class detail::Runner;
    PageSetup page_;
    Units units_ = Units::Millimeters;
    Band title_{BandKind::Title};
    Band pageHeader_{BandKind::PageHeader};
    Band detail_{BandKind::Detail};
    Band summary_{BandKind::Summary};
    Band pageFooter_{BandKind::PageFooter};
    std::vector<std::unique_ptr<Group>> groups_;
    DataPipeline* pipeline_ = nullptr;
    DeviceType deviceType_ = DeviceType::Screen;
    QString outputFileName_;
    bool showPrintDialog_ = true;
    QString documentName_;
    QString author_, subject_, language_;
    // Set by the generator while it runs.
    std::function<QVariant(const QString&)> currentValue_;
};

// Hooks the window layer installs (this library has no widgets).
// The print dialog: returns false when the user cancels.
using PrintDialogProvider = std::function<bool(QPrinter& printer, int pageCount)>;
void setPrintDialogProvider(PrintDialogProvider provider);
using ScreenProvider = std::function<void(Report& report)>;
void setScreenProvider(ScreenProvider provider);

}  // namespace platform::report
