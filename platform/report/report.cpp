#include "platform/report/report.h"

#include "platform/error/error.h"
#include "platform/report/devices.h"
#include "platform/report/generator.h"
#include "platform/report/text.h"

#include <QPrinter>

#include <stdexcept>

namespace platform::report {

void Item::setFont(double pointSize, bool bold, bool italic, const QString& family)
{
    QFont f(family.isEmpty() ? QStringLiteral("Arial") : family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    font_ = f;
}

QString SystemVariable::effectiveTemplate() const
{
    if (!template_.isEmpty())
        return template_;
    switch (variable_) {
    case Variable::PageNumber: return QStringLiteral("%1");
    case Variable::PageCount: return QStringLiteral("%2");
    case Variable::PageNofM: return QStringLiteral("%1 de %2");
    case Variable::PrintDate: return QStringLiteral("%3");
    case Variable::PrintTime: return QStringLiteral("%4");
    case Variable::PrintDateTime: return QStringLiteral("%3 %4");
    }
    return {};
}

Label* ItemContainer::addLabel(const QString& text, double left, double top, double width, double height,
                               const QString& name)
{
    auto* l = add<Label>(name);
    l->setText(text);
    l->setGeometry(left, top, width, height);
    return l;
}

DataField* ItemContainer::addField(const QString& field, double left, double top, double width, double height,
                                   const QString& name)
{
    auto* f = add<DataField>(name);
    f->setField(field);
    f->setGeometry(left, top, width, height);
    return f;
}

Line* ItemContainer::addLine(double left, double top, double width, double height, const QString& name)
{
    auto* l = add<Line>(name);
    l->setGeometry(left, top, width, height);
    return l;
}

Calc* ItemContainer::addSum(const QString& field, Group* reset, double left, double top, double width, double height,
                            const QString& name)
{
    auto* c = add<Calc>(name);
    c->setField(field);
    c->setResetGroup(reset);
    c->setGeometry(left, top, width, height);
    return c;
}

Item* ItemContainer::findItem(const QString& name) const
{
    for (const auto& i : items_) {
        if (i->name() == name)
            return i.get();
        if (i->kind() == ItemKind::Region)
            if (Item* found = static_cast<Region*>(i.get())->findItem(name))
                return found;
    }
    return nullptr;
}

SubReport::SubReport(QString name) : Item(ItemKind::SubReport, std::move(name)), report_(std::make_unique<Report>())
{
    setStretch(true);
}

SubReport::~SubReport() = default;

Report::Report() = default;
Report::~Report() = default;

Group& Report::addGroup(const QString& breakField)
{
    groups_.push_back(std::make_unique<Group>(breakField));
    return *groups_.back();
}

Item* Report::findItem(const QString& name) const
{
    for (const Band* b : {&title_, &pageHeader_, &detail_, &summary_, &pageFooter_})
        if (Item* i = b->findItem(name))
            return i;
    for (const auto& g : groups_) {
        if (Item* i = const_cast<Group&>(*g).header().findItem(name))
            return i;
        if (Item* i = const_cast<Group&>(*g).footer().findItem(name))
            return i;
    }
    return nullptr;
}

QVariant Report::fieldValue(const QString& field) const
{
    if (currentValue_)
        return currentValue_(field);
    return pipeline_ && !pipeline_->eof() ? pipeline_->value(field) : QVariant();
}

namespace {
PrintDialogProvider& dialogProvider()
{
    static PrintDialogProvider p;
    return p;
}
ScreenProvider& screenProvider()
{
    static ScreenProvider p;
    return p;
}
}  // namespace

void setPrintDialogProvider(PrintDialogProvider provider) { dialogProvider() = std::move(provider); }
void setScreenProvider(ScreenProvider provider) { screenProvider() = std::move(provider); }

bool runPrintDialog(QPrinter& printer, int pageCount, bool show)
{
    if (!show || !dialogProvider())
        return true;
    return dialogProvider()(printer, pageCount);
}

void Report::print()
{
    switch (deviceType_) {
    case DeviceType::Screen:
        if (!screenProvider())
            throw platform::Error(QStringLiteral("Não há visualização em tela disponível para o relatório."),
                                  QStringLiteral("No screen device is installed"));
        screenProvider()(*this);
        return;
    case DeviceType::PdfFile: {
        if (outputFileName_.isEmpty())
            throw platform::Error(QStringLiteral("Nenhum arquivo foi indicado para gravar o PDF."),
                                  QStringLiteral("No output file name for the PDF device"));
        writeReportPdf(*this, outputFileName_);
        return;
    }
    case DeviceType::Printer: {
        Generator gen(*this);
        gen.run();
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(documentName_);
        if (!runPrintDialog(printer, gen.document().pageCount(), showPrintDialog_))
            return;
        printDocument(gen.document(), printer);
        return;
    }
    }
}

}  // namespace platform::report
