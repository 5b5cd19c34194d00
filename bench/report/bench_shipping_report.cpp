// The shipping report end to end on a large plant, through the same ShippingReport the
// window and korvo-report use.
//
//   bench_shipping_report --db FILE|postgresql://... --mode MODE [--romaneio N] [--runs N] [--out FILE]
//
// Modes (one per process, so each peak memory figure is its own):
//   first-page  print action to the first laid-out page of one load list (what the preview
//               shows first), median of N runs
//   pdf         print action to a finished PDF of one load list, median of N runs
//   query       the whole plant's analytic report's own two statements (company 1, every
//               movement date), one after the other, each read whole: the shipping query
//               forward-only, then the slaughter-lot summary; every column read, once. The
//               floor the whole-pdf figure is measured against.
//   whole-pdf   the same report laid out and written to PDF, once
//   whole-first-page  the same report's print action to its first laid-out page, once
// Each line printed: mode, milliseconds (wall), CPU milliseconds of this process (on a server
// most of the query's work is the server's, not ours), pages, rows (the shipping query's,
// and in query mode the summary's after a '+') and the process's peak resident memory in MB.
// --out FILE keeps the PDF of the pdf and whole-pdf modes there (to compare two builds' files).

#include "plantdb/server_objects.h"
#include "shipping/report/shipping_report.h"
#include "shipping/shipping_composition.h"

#include "platform/db/connection_target.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/format/day_count.h"
#include "platform/format/format.h"
#include "platform/report/generator.h"

#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace shipping;

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

PrintRequest loadListRequest(double romaneio)
{
    PrintRequest r;
    r.filter.empresa = 1;
    r.filter.mode = FilterMode::Region;
    r.filter.romaneio = {true, romaneio};
    r.names = nameDisplays(r.filter);
    r.empresaRazaoSocial = QStringLiteral("(01) EMPRESA");
    r.titulo = defaultTitle(PrintType::Analitico);
    return r;
}

PrintRequest wholePlantRequest()
{
    PrintRequest r;
    r.filter.empresa = 1;
    r.filter.mode = FilterMode::Region;
    r.filter.romaneio = {};
    r.filter.movimento = {true, platform::format::daysOf(QDate(1990, 1, 1)),
                          platform::format::daysOf(QDate(2100, 1, 1))};
    r.empresaRazaoSocial = QStringLiteral("(01) EMPRESA");
    r.titulo = defaultTitle(PrintType::Analitico);
    return r;
}

struct Result {
    double wall = 0, cpu = 0;
    int pages = 0;
    long long rows = 0;
    long long summaryRows = -1;  // the slaughter-lot summary's, when read apart
};

template <typename Fn>
Result timed(Fn&& fn)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    Result r = fn();
    r.wall = double(t.nsecsElapsed()) / 1e6;
    r.cpu = cpuMs() - cpu0;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::format::moduleSettings() = platform::format::FormatSettings::brazil();
    QString db, mode, out;
    double romaneio = 0;
    int runs = 5;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--db"))
            db = args[i + 1];
        else if (args[i] == QLatin1String("--mode"))
            mode = args[i + 1];
        else if (args[i] == QLatin1String("--romaneio"))
            romaneio = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
    }
    if (db.isEmpty() || mode.isEmpty()) {
        std::fprintf(
            stderr,
            "usage: bench_shipping_report --db FILE|postgresql://... --mode first-page|pdf|query|whole-pdf|whole-first-page "
            "[--romaneio N] [--runs N] [--out FILE]\n");
        return 2;
    }

    plantdb::registerServerObjects();
    platform::db::Database database(QStringLiteral("Data_Base"));
    database.setParams(platform::db::targetParams(db, {QStringLiteral("KORVO"), true}));
    database.afterConnect = [](platform::db::Database&) {
        platform::db::Query q;
        q.setSql(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;"));
        q.execSql();
        q.setSql(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(1); END;"));
        q.execSql();
    };
    database.open();

    if (romaneio == 0) {
        // A load list of typical size: the median one of company 1.
        platform::db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral(
            "SELECT P.SEQUENCIAL_ROMANEIO, COUNT(*) N FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
            "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE P.CODIGO_EMPRESA = 1 AND IP.SEQUENCIAL_PEDIDO = "
            "P.SEQUENCIAL_PEDIDO AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO GROUP BY "
            "P.SEQUENCIAL_ROMANEIO ORDER BY 2, 1"));
        q.open();
        std::vector<double> lists;
        for (; !q.eof(); q.next())
            lists.push_back(q.field(0).asFloat());
        romaneio = lists.empty() ? 1 : lists[lists.size() / 2];
    }

    QTemporaryDir dir;
    const QString pdf = out.isEmpty() ? dir.filePath(QStringLiteral("bench.pdf")) : out;
    std::vector<Result> results;
    auto once = [&]() -> Result {
        if (mode == QLatin1String("first-page")) {
            ShippingReport report;
            report.open(loadListRequest(romaneio));
            platform::report::Generator gen(report.report());
            gen.runUntil(1);
            return {0, 0, gen.completedPages(), 0};
        }
        if (mode == QLatin1String("pdf")) {
            ShippingReport report;
            report.open(loadListRequest(romaneio));
            return {0, 0, report.writePdf(pdf), 0};
        }
        if (mode == QLatin1String("query")) {
            // The statements as the report reads them: forward-only, every cell read as the
            // engine hands it over (no conversion for display).
            const ShippingFilter f = normalizedForPrint(wholePlantRequest().filter);
            auto readWhole = [](const Statement& st) {
                platform::db::Query q(QStringLiteral("Data_Base"));
                q.setUniDirectional(true);
                st.applyTo(q);
                q.open();
                long long rows = 0;
                const int n = q.fieldCount();
                for (; !q.eof(); q.next(), ++rows)
                    for (int i = 0; i < n; ++i)
                        (void)q.field(i).value();
                return rows;
            };
            const long long rows = readWhole(composeExpedicao(f).statement);
            return {0, 0, 0, rows, readWhole(composeResumoAbate(f))};
        }
        if (mode == QLatin1String("whole-first-page")) {
            ShippingReport report;
            report.open(wholePlantRequest());
            platform::report::Generator gen(report.report());
            gen.runUntil(1);
            return {0, 0, gen.completedPages(), 0};
        }
        if (mode == QLatin1String("whole-pdf")) {
            ShippingReport report;
            report.open(wholePlantRequest());
            long long rows = 0;
            report.setProgress([&](PrintStage, long long r, int) {
                rows = std::max(rows, r);
                return true;
            });
            const int pages = report.writePdf(pdf);
            return {0, 0, pages, rows};
        }
        std::fprintf(stderr, "unknown mode\n");
        std::exit(2);
    };
    const bool whole = mode.startsWith(QLatin1String("whole")) || mode == QLatin1String("query");
    if (!whole)
        once();  // warms the translation cache and the file pages, as a second print would
    for (int i = 0; i < (whole ? 1 : runs); ++i)
        results.push_back(timed(once));
    std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.wall < b.wall; });
    const Result& m = results[results.size() / 2];
    const QString rows = m.summaryRows < 0 ? QString::number(m.rows)
                                           : QStringLiteral("%1+%2").arg(m.rows).arg(m.summaryRows);
    std::printf("%-10s romaneio %-6.0f %9.1f ms wall %9.1f ms cpu %6d pages %14s rows %7.1f MB peak\n",
                qPrintable(mode), whole ? 0.0 : romaneio, m.wall, m.cpu, m.pages, qPrintable(rows), peakMb());
    return 0;
}
