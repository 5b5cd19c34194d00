#include "platform/report/viewer/report_viewer.h"

#include "platform/report/devices.h"
#include "platform/report/report.h"
#include "platform/report/units.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

namespace platform::report {

ReportViewer::ReportViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ppViewer1"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &ReportViewer::continueGeneration);
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::setReport(Report* report)
{
    timer_.stop();
    generator_.reset();
    report_ = report;
    page_ = 0;
    viewport()->update();
}

int ReportViewer::pageCount() const { return generator_ ? generator_->completedPages() : 0; }

void ReportViewer::generate()
{
    timer_.stop();
    generator_.reset();
    page_ = 0;
    if (!report_)
        return;
    ++generations_;
    generator_ = std::make_unique<Generator>(*report_);
    generator_->runUntil(1);
    showPage(0);
    emit pageChanged();
    if (!generator_->finished())
        timer_.start();
    updatePageStatus();
}

void ReportViewer::continueGeneration()
{
    if (!generator_ || generator_->finished()) {
        timer_.stop();
        return;
    }
    // Work in slices short enough to keep the window responsive.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 25 && generator_->step()) {
    }
    if (generator_->finished()) {
        timer_.stop();
        viewport()->update();  // "page N of M" is known now
    }
    updatePageStatus();
}

void ReportViewer::finishGeneration()
{
    if (!generator_)
        return;
    generator_->run();
    timer_.stop();
    updatePageStatus();
    viewport()->update();
}

void ReportViewer::showPage(int index)
{
    if (!generator_)
        return;
    if (index >= generator_->completedPages() && !generator_->finished())
        generator_->runUntil(index + 1);
    index = std::clamp(index, 0, std::max(0, generator_->completedPages() - 1));
    const bool changed = index != page_;
    page_ = index;
    updateScrollBars();
    // Another page starts at its top, whatever the scroll position of the one before.
    if (changed)
        verticalScrollBar()->setValue(0);
    viewport()->update();
    if (changed)
        emit pageChanged();
    updatePageStatus();
}

void ReportViewer::firstPage() { showPage(0); }
void ReportViewer::priorPage() { showPage(page_ - 1); }
void ReportViewer::nextPage() { showPage(page_ + 1); }

void ReportViewer::lastPage()
{
    finishGeneration();
    showPage(pageCount() - 1);
}

void ReportViewer::gotoPage(int absolutePageNo) { showPage(absolutePageNo - 1); }

void ReportViewer::setZoomSetting(ZoomSetting z)
{
    zoomSetting_ = z;
    updateScrollBars();
    viewport()->update();
}

void ReportViewer::setZoomPercentage(int percent)
{
    zoomPercentage_ = std::max(1, percent);
    setZoomSetting(ZoomSetting::Percentage);
}

double ReportViewer::scale() const
{
    const double dpi = logicalDpiX();
    const double natural = dpi / kDotsPerInch;  // 100 %: the page at its real size
    const Document* doc = document();
    const QSizeF page = doc ? doc->pageSize : QSizeF(mm(210), mm(297));
    const double availW = std::max(10, viewport()->width() - 2 * deadSpace_);
    const double availH = std::max(10, viewport()->height() - 2 * deadSpace_);
    switch (zoomSetting_) {
    case ZoomSetting::PageWidth: return availW / page.width();
    case ZoomSetting::WholePage: return std::min(availW / page.width(), availH / page.height());
    case ZoomSetting::Percentage: break;
    }
    return natural * zoomPercentage_ / 100.0;
}

void ReportViewer::updateScrollBars()
{
    const Document* doc = document();
    const QSizeF page = doc ? doc->pageSize : QSizeF(mm(210), mm(297));
    const double s = scale();
    const int w = static_cast<int>(page.width() * s) + 2 * deadSpace_;
    const int h = static_cast<int>(page.height() * s) + 2 * deadSpace_;
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void ReportViewer::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void ReportViewer::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const Document* doc = document();
    if (!doc || doc->pageCount() == 0)
        return;
    const double s = scale();
    const QSizeF size = doc->pageSize * s;
    double x = deadSpace_ - horizontalScrollBar()->value();
    if (size.width() + 2 * deadSpace_ < viewport()->width())
        x = (viewport()->width() - size.width()) / 2;
    const double y = deadSpace_ - verticalScrollBar()->value();
    const QRectF pageRect(QPointF(x, y), size);
    p.fillRect(pageRect.translated(3, 3), palette().shadow());
    p.fillRect(pageRect, palette().base());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(x, y);
    p.scale(s, s);
    paintPage(p, *doc, page_);
}

void ReportViewer::print()
{
    if (!report_)
        return;
    if (!generator_)
        generate();
    finishGeneration();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report_->documentName());
    if (!runPrintDialog(printer, pageCount(), report_->showPrintDialog()))
        return;
    printDocument(generator_->document(), printer);
}

void ReportViewer::setStatus(const QString& s)
{
    if (s == status_)
        return;
    status_ = s;
    emit statusChanged();
}

void ReportViewer::updatePageStatus()
{
    if (!generator_) {
        setStatus(QString());
        return;
    }
    if (!generator_->finished())
        setStatus(
            QStringLiteral("Página %1 - gerando página %2...").arg(page_ + 1).arg(generator_->completedPages() + 1));
    else
        setStatus(QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(generator_->completedPages()));
}

}  // namespace platform::report
