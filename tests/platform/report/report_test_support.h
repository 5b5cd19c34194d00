#pragma once
// Small helpers for layout tests: the texts of laid-out pages as lines, and PDF files
// read back with pdftotext.

#include "platform/report/document.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace reporttest {

struct TextOp {
    double x, y;
    QString text;
};

// Text items of one page (page variables filled in), top to bottom, left to right.
std::vector<TextOp> pageTexts(const platform::report::Document& doc, int page);
// The same joined into lines: items whose tops are within half a millimetre share a line.
QStringList pageLines(const platform::report::Document& doc, int page);
// Every page's lines, in order.
QStringList allLines(const platform::report::Document& doc);
// Top (in dots) of the first text item equal to `text` on `page`; -1 when absent.
double topOf(const platform::report::Document& doc, int page, const QString& text);

// pdftotext -layout, one entry per page, each page split into lines with blanks squeezed.
std::vector<QStringList> pdfPages(const QString& pdfFile);
// A line of a page Qt drew (the printer's, the preview's) against the same line of our PDF
// writer's file: the same words, except that Qt's file lets two fields that touch run
// together ("RE16/04/2024") where ours marks the gap between them for text extraction.
bool sameLineAsWritten(const QString& drawnByQt, const QString& written);
// pdffonts output.
QString pdfFonts(const QString& pdfFile);

// A command's output, for tools whose warnings matter as much as their answer.
struct ToolOutput {
    int exitCode = -1;
    QString out, err;
};
ToolOutput runTool(const QString& program, const QStringList& args);

}  // namespace reporttest
