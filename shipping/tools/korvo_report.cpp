// korvo-report: the shipping report without a window. The filters come from the command
// line and go through the same filter object, checks, composition and layouts as the
// report window; the report goes to a PDF file or its rows to an xlsx workbook.
#include "shipping/report/shipping_report.h"
#include "shipping/shipping_composition.h"
#include "shipping/shipping_lookups.h"
#include "shipping/statement.h"
#include "shipping/tools/report_options.h"

#include "platform/db/database.h"
#include "platform/db/connection_target.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/format/format.h"
#include "plantdb/server_objects.h"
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
    db.afterConnect = [&](platform::db::Database&) {
        platform::db::Query q;
        q.setSql(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;"));
        q.execSessionSetup();
        q.setSql(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:empresa); END;"));
        q.paramByName(QStringLiteral("empresa")).setFloat(empresaPedida);
        q.execSessionSetup();
    };
    db.open();

    // The company list of the window: only companies the user may see.
    const double empresa = o.empresa ? *o.empresa : EmpresaAtual().toDouble();
    QString razaoSocial;
    {
        platform::db::Query q(QStringLiteral("Data_Base"));
        q.setSql(empresaSql());
        q.open();
        for (; !q.eof(); q.next())
            if (q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat() == empresa)
                razaoSocial = q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString();
        if (razaoSocial.isEmpty())
            throw Refused{QStringLiteral("Empresa %1 não encontrada ou sem permissão para o usuário %2.")
                              .arg(plainNumber(empresa), o.userName)};
    }

    ShippingFilter filter = o.filter;
    filter.empresa = empresa;
    {
        platform::db::Query q(QStringLiteral("Data_Base"));
        filtroDigitacaoStatement(empresa).applyTo(q);
        q.open();
        filter.mode = filterModeFromParameter(q.eof() ? QStringLiteral("R") : q.field(0).asString());
    }
    if (filter.op.checked)
        filter.printType = PrintType::Analitico;

    if (const auto failure = checkFilter(filter))
        throw Refused{failure->message};
    if ((filter.romaneio.checked && filter.romaneio.code != 0) || (filter.pedido.checked && filter.pedido.code != 0)) {
        if (!itensExpedidos(filter.pedido.checked ? filter.pedido.code : 0, filter.romaneio.checked ? filter.romaneio.code : 0))
            throw Refused{itensNaoExpedidosMessage()};
    }

    PrintRequest request;
    request.filter = filter;
    request.names = nameDisplays(filter);
    request.empresaRazaoSocial = razaoSocial;
    request.titulo = o.titulo.isEmpty() ? defaultTitle(filter.printType) : o.titulo;
    request.coluna = o.colunaDataProducao ? ColumnCaption::DataProducao : ColumnCaption::DesossaEmbalagem;
    request.imprimirObservacao = o.imprimirObservacao;

    ShippingReport report;
    report.setProgress([](PrintStage, long long, int) { return !g_interrupted.load(); });
    if (!report.open(request))
        throw Refused{semDadosMessage()};

    if (!o.pdfPath.isEmpty()) {
        const int pages = report.writePdf(o.pdfPath);
        const ShippingReport::Totals t = report.totalGeral();
        const QString weight = QStringLiteral("#,0.000;-#,0.000");
        print(stdout, QStringLiteral("Relatório gravado em %1 (%2 %3).\n")
                          .arg(QFileInfo(o.pdfPath).absoluteFilePath())
                          .arg(pages)
                          .arg(pages == 1 ? QStringLiteral("página") : QStringLiteral("páginas")));
        print(stdout, QStringLiteral("Total Geral: Peso %1  Peso Bruto %2  Qtde. %3  Nº Peças %4\n")
                          .arg(number(t.peso, weight), number(t.pesoBruto, weight), number(t.qtdeLote, QStringLiteral("0")),
                               number(t.quantidade, QStringLiteral("0"))));
    } else {
        const long long rows = report.writeXlsx(o.xlsxPath);
        print(stdout, QStringLiteral("Planilha gravada em %1 (%2 linhas).\n").arg(QFileInfo(o.xlsxPath).absoluteFilePath()).arg(rows));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A password on the command line leaves the process list at once.
    const batch::ParseResult parsed = batch::parseReportOptions(platform::db::argumentsHidingPasswords(argc, argv).mid(1));
    if (!parsed.options) {
        print(parsed.exitCode ? stderr : stdout, parsed.output);
        return parsed.exitCode;
    }
    // Nothing is shown: fonts are all the report needs, with or without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::format::moduleSettings() = platform::format::FormatSettings::brazil();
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
