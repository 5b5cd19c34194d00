#include "platform/report/devices.h"

#include "platform/report/units.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <stdexcept>

namespace platform::report {

namespace {

QPageSize pageSizeOf(const Document& doc)
{
    return QPageSize(QSizeF(toMm(doc.pageSize.width()), toMm(doc.pageSize.height())), QPageSize::Millimeter,
                     QString(), QPageSize::FuzzyMatch);
}

}  // namespace

void writePdf(const Document& doc, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()).toStdString());
    QPdfWriter writer(&file);
    writer.setResolution(static_cast<int>(kDotsPerInch));
    writer.setPageSize(pageSizeOf(doc));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Korvo"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error(QStringLiteral("Cannot start the PDF file %1").arg(fileName).toStdString());
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(painter, doc, i);
    }
    painter.end();
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()).toStdString());
}

void printDocument(const Document& doc, QPrinter& printer)
{
    if (doc.pageCount() == 0)
        return;
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(doc));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    int from = 1, to = doc.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(doc.pageCount(), printer.toPage() > 0 ? printer.toPage() : doc.pageCount());
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("Cannot start the printer");
    const double scale = printer.resolution() / kDotsPerInch;
    for (int i = from - 1; i < to; ++i) {
        if (i > from - 1)
            printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, doc, i);
        painter.restore();
    }
    painter.end();
}

}  // namespace platform::report
