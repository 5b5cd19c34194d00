#pragma once
// The devices a laid-out document is drawn on. The screen is the viewer, which paints
// pages itself with paintPage().

#include "platform/report/document.h"

#include <vector>

class QPrinter;

namespace platform::report {

class Report;

// Writes every page to a PDF file; throws std::runtime_error when the file cannot be written.
void writePdf(const Document& doc, const QString& fileName);
// Lays the report out and writes each page to a PDF file as soon as it is complete, then
// drops its display list: memory stays flat however many pages the report has. Returns
// the page count; throws std::runtime_error when the file cannot be written.
int writeReportPdf(Report& report, const QString& fileName);
// Prints on a printer set up by the caller; honours its page range (fromPage/toPage), its
// copies and collation (when the printer does not make copies itself) and, printing to a
// file, its page order.
// Printing to a file writes only a regular file: a device, FIFO or folder there is refused
// (platform::files::WriteError) before anything is written.
void printDocument(const Document& doc, QPrinter& printer);
// The pages (1-based) a print of pages from..to sends, in order: each copy whole when
// collated, each page `copies` times in a row otherwise; last page first when asked.
std::vector<int> printedPages(int from, int to, int copies, bool collate, bool lastPageFirst);
// The file that printing to a file proposes for a document: the user's documents folder,
// the document's name made fit for a file name ("Report" when it has none), ".pdf".
QString printToFileProposal(const QString& documentName);
// Runs the installed print dialog provider when `show` (true without one); false = cancelled.
bool runPrintDialog(QPrinter& printer, int pageCount, bool show);

}  // namespace platform::report
