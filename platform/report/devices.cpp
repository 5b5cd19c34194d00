#include "platform/report/devices.h"

#include "platform/error/error.h"
#include "platform/files/replace_file.h"
#include "platform/report/generator.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/units.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <stdexcept>

namespace platform::report {

namespace {

QPageSize pageSizeOf(const Document& doc)
{
    return QPageSize(QSizeF(toMm(doc.pageSize.width()), toMm(doc.pageSize.height())), QPageSize::Millimeter, QString(),
                     QPageSize::FuzzyMatch);
}

// A print system takes a job for a stopped queue and keeps it, and Qt drops one for a
// printer that is gone, both without a word: the user is told before anything is drawn.
void checkPrinter(const QPrinter& printer)
{
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return;
    const QString name = printer.printerName();
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        throw platform::Error(name.isEmpty()
                                  ? QStringLiteral("Nenhuma impressora está instalada. Instale uma impressora ou "
                                                   "imprima em arquivo (PDF).")
                                  : QStringLiteral("A impressora \"%1\" não foi encontrada. Escolha outra "
                                                   "impressora ou imprima em arquivo (PDF).")
                                        .arg(name),
                              QStringLiteral("No printer named \"%1\"").arg(name));
    if (info.state() == QPrinter::Error)
        throw platform::Error(QStringLiteral("A impressora \"%1\" está parada e não imprime agora. Verifique a "
                                             "impressora ou escolha outra.")
                                  .arg(name),
                              QStringLiteral("The printer \"%1\" is stopped").arg(name));
}

}  // namespace

void writePdf(const Document& doc, const QString& fileName)
{
    PdfWriter pdf(fileName);
    for (int i = 0; i < doc.pageCount(); ++i)
        pdf.writePage(doc, i);
    pdf.finish(doc);
}

int writeReportPdf(Report& report, const QString& fileName)
{
    PdfWriter pdf(fileName);  // fails before any layout work when the file cannot be written
    Generator gen(report);
    Document& doc = gen.document();
    int written = 0;
    gen.runPipelined(
        [&](int page) {
            pdf.writePage(doc, page);
            doc.releasePage(page);
            written = page + 1;
        },
        {});
    pdf.finish(doc);
    return written;
}

void printDocument(const Document& doc, QPrinter& printer)
{
    if (doc.pageCount() == 0)
        return;
    // The printer's PDF engine writes into whatever the name opens, a device node included.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        platform::files::checkOutputTarget(printer.outputFileName());
    checkPrinter(printer);
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(doc));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    int from = 1, to = doc.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(doc.pageCount(), printer.toPage() > 0 ? printer.toPage() : doc.pageCount());
    }
    // A printer that makes its own copies (a CUPS queue) gets the pages once, in their own
    // order, which its print system arranges. Printing to a file does neither, so there
    // the copies and the reversed order are ours to print.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    const std::vector<int> pages = printedPages(from, to, copies, printer.collateCopies(),
                                                toFile && printer.pageOrder() == QPrinter::LastPageFirst);
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::Error(QStringLiteral("Não foi possível iniciar a impressão na impressora escolhida."),
                              QStringLiteral("Cannot start the printer"));
    const double scale = printer.resolution() / kDotsPerInch;
    bool first = true;
    for (int page : pages) {
        if (!first)
            printer.newPage();
        first = false;
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, doc, page - 1);
        painter.restore();
    }
    painter.end();
}

std::vector<int> printedPages(int from, int to, int copies, bool collate, bool lastPageFirst)
{
    std::vector<int> range;
    for (int page = from; page <= to; ++page)
        range.push_back(page);
    if (lastPageFirst)
        std::reverse(range.begin(), range.end());
    copies = std::max(1, copies);
    std::vector<int> pages;
    pages.reserve(range.size() * static_cast<std::size_t>(copies));
    if (collate) {
        for (int copy = 0; copy < copies; ++copy)
            pages.insert(pages.end(), range.begin(), range.end());
    } else {
        for (int page : range)
            pages.insert(pages.end(), static_cast<std::size_t>(copies), page);
    }
    return pages;
}

QString printToFileProposal(const QString& documentName)
{
    QString name = documentName;
    if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        name.chop(4);
    return platform::files::documentsFolder() + QLatin1Char('/')
           + platform::files::safeFileName(name, QStringLiteral("Report")) + QStringLiteral(".pdf");
}

}  // namespace platform::report
