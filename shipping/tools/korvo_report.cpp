// korvo-report: the shipping report without a window. The filters come from the command
// line and go through the report window's print action (checks, composition, layouts) with
// the module's number settings; the report goes to a PDF file or its rows to an xlsx workbook.
#include "shipping/report/print_action.h"
#include "shipping/report/shipping_report.h"
#include "shipping/tools/report_options.h"

#include "plantdb/server_objects.h"
#include "platform/db/connection_target.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/trace.h"
#include "platform/format/format.h"
#include "session/server_helpers.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

using namespace shipping;

std::atomic<bool> g_interrupted{false};

void print(FILE* to, const QString& text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

// User-facing refusals (the window's checks, nothing to print): exit status 2.
struct Refused {
    QString message;
};

QString number(double v, const QString& format) { return platform::format::formatFloat(format, v); }

int run(const batch::ReportOptions& o)
{
    if (!platform::db::namesServer(o.databasePath) && !QFileInfo::exists(o.databasePath)) {
        print(stderr, QStringLiteral("korvo-report: a base %1 não existe.\n").arg(o.databasePath));
        return 1;
    }
    plantdb::registerServerObjects();
    platform::db::Database db(QStringLiteral("Data_Base"));
    // The report only reads the plant: a file is opened read-only.
    db.setParams(platform::db::targetParams(o.databasePath, {o.userName, true}));
    const double empresaPedida = o.empresa.value_or(1);
    db.afterConnect = [&](platform::db::Database& connected) { session::prepareSession(connected, empresaPedida); };
    db.open();

    // The window's company is the session's unless the user picks another.
    PrintInput input;
    input.filter = o.filter;
    input.filter.empresa = o.empresa ? *o.empresa : EmpresaAtual().toDouble();
    input.filter.mode = filterModeFromParameter(filtroDigitacaoPedido(input.filter.empresa));
    if (!o.titulo.isEmpty())
        input.titulo = o.titulo;
    input.coluna = o.colunaDataProducao ? ColumnCaption::DataProducao : ColumnCaption::DesossaEmbalagem;
    input.imprimirObservacao = o.imprimirObservacao;
    const std::variant<PrintRefusal, PrintRequest> prepared = preparePrint(input);
    if (const auto* refusal = std::get_if<PrintRefusal>(&prepared))
        throw Refused{refusal->message};

    ShippingReport report;
    report.setProgress([](PrintStage, long long, int) { return !g_interrupted.load(); });
    if (const std::optional<PrintRefusal> refusal = openPrint(report, std::get<PrintRequest>(prepared)))
        throw Refused{refusal->message};

    if (!o.pdfPath.isEmpty()) {
        const int pages = report.writePdf(o.pdfPath);
        const ShippingReport::Totals t = report.totalGeral();
        const QString weight = QStringLiteral("#,0.000;-#,0.000");
        print(stdout, QStringLiteral("Relatório gravado em %1 (%2 %3).\n")
                          .arg(QFileInfo(o.pdfPath).absoluteFilePath())
                          .arg(pages)
                          .arg(pages == 1 ? QStringLiteral("página") : QStringLiteral("páginas")));
        print(stdout, QStringLiteral("Total Geral: Peso %1  Peso Bruto %2  Qtde. %3  Nº Peças %4\n")
                          .arg(number(t.peso, weight), number(t.pesoBruto, weight),
                               number(t.qtdeLote, QStringLiteral("0")), number(t.quantidade, QStringLiteral("0"))));
    } else {
        const long long rows = report.writeXlsx(o.xlsxPath);
        print(stdout, QStringLiteral("Planilha gravada em %1 (%2 linhas).\n")
                          .arg(QFileInfo(o.xlsxPath).absoluteFilePath())
                          .arg(rows));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A password on the command line leaves the process list at once.
    const batch::ParseResult parsed = batch::parseReportOptions(
        platform::db::argumentsHidingPasswords(argc, argv).mid(1));
    if (!parsed.options) {
        print(parsed.exitCode ? stderr : stdout, parsed.output);
        return parsed.exitCode;
    }
    // Nothing is shown: fonts are all the report needs, with or without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (parsed.options->explain)
        platform::db::setStatementTrace(stderr);
    platform::format::useSystemModuleSettings();
    std::signal(SIGINT, [](int) { g_interrupted = true; });
    std::signal(SIGTERM, [](int) { g_interrupted = true; });
    try {
        return run(*parsed.options);
    } catch (const Refused& r) {
        QString m = r.message;
        m.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        print(stderr, m + QLatin1Char('\n'));
        return 2;
    } catch (const ShippingError& e) {
        print(stderr, e.message() + QLatin1Char('\n'));
        return 2;
    } catch (const PrintCancelled&) {
        print(stderr, QStringLiteral("korvo-report: interrompido; nenhum arquivo gravado.\n"));
        return 130;
    } catch (const platform::db::Error& e) {
        print(stderr, QStringLiteral("korvo-report: erro no banco de dados: %1\n").arg(platform::toolTextOf(e)));
        return 1;
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("korvo-report: %1\n").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}
