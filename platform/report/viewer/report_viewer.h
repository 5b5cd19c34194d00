#pragma once
// The screen device: shows one laid-out page at a time, generating the pages while the
// user already looks at the first one. Pages are painted from their display lists, only
// the visible one.

#include "platform/report/document.h"
#include "platform/report/generator.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <memory>

namespace platform::report {

class Report;

class ReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    Report* report() const { return report_; }
    void setReport(Report* report);

    // Lays the report out afresh: page 1 is shown as soon as it is complete, the remaining
    // pages follow in the background (each laid out once).
    void generate();
    int generationCount() const { return generations_; }
    bool generating() const { return generator_ && !generator_->finished(); }
    // Finishes the layout now (used before printing or jumping to the last page).
    void finishGeneration();

    const Document* document() const { return generator_ ? &generator_->document() : nullptr; }
    int pageCount() const;                            // pages ready so far
    int absolutePageNo() const { return page_ + 1; }  // 1-based
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int absolutePageNo);

    ZoomSetting zoomSetting() const { return zoomSetting_; }
    void setZoomSetting(ZoomSetting z);
    int zoomPercentage() const { return zoomPercentage_; }
    void setZoomPercentage(int percent);  // also selects ZoomSetting::Percentage
    double scale() const;                 // screen pixels per dot at the current zoom
    int deadSpace() const { return deadSpace_; }
    void setDeadSpace(int px) { deadSpace_ = px; }

    // Prints on the printer (print dialog first when the report asks for one).
    void print();

    QString statusText() const { return status_; }

signals:
    void pageChanged();
    void statusChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void continueGeneration();
    void showPage(int index);
    void updateScrollBars();
    void setStatus(const QString& s);
    void updatePageStatus();

    Report* report_ = nullptr;
    std::unique_ptr<Generator> generator_;
    QTimer timer_;
    int generations_ = 0;
    int page_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int zoomPercentage_ = 100;
    int deadSpace_ = 30;
    QString status_;
};

}  // namespace platform::report
