#pragma once
// Command line of korvo-report: the window's filters as options, one output file.

#include "shipping/shipping_filter.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace shipping::batch {

struct ReportOptions {
    QString databasePath;
    QString userName = QStringLiteral("KORVO");
    std::optional<double> empresa;  // empty: the session's current company
    ShippingFilter filter;          // mode and company are filled in from the database
    QString titulo;                 // empty: the print type's default title
    bool imprimirObservacao = false;
    bool colunaDataProducao = false;
    QString pdfPath;
    QString xlsxPath;
    bool explain = false;  // the statement trace on stderr
};

struct ParseResult {
    std::optional<ReportOptions> options;  // empty when the run stops here (help or an error)
    int exitCode = 0;
    QString output;  // help text, or the error
};

// `arguments` without the program name.
ParseResult parseReportOptions(const QStringList& arguments);

QString usageText();

}  // namespace shipping::batch
