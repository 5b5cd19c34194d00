// The shipping statements on one plant, SQLite or PostgreSQL, for the scaling figures:
// whether one load list's report costs the same on a small and on a large plant.
//
//   bench_shipping_scale --db FILE|postgresql://...|odbc://... --mode MODE [options]
//
// Modes:
//   templates  the six templates and the slaughter-lot summary, each filtered by one load
//              list (a load list of median size of company 1, region mode, and of company 2,
//              team mode), composed as the report window composes them; opened once to warm
//              the translation and the caches, then opened and read to the end --runs times.
//              One line per statement: rows, median and minimum wall time, median CPU time
//              of this thread (on PostgreSQL most of the work is the server's, not ours), and
//              the wall time of the first open (the translation, and on PostgreSQL the first
//              plan; the server plans each of the first five runs of a statement afresh).
//   explain    the same statements: the module's text, its translation and the database's plan of each
//              (PostgreSQL: EXPLAIN ANALYZE).
//   whole      the whole plant's analytic statement (company 1, every movement date), read
//              forward-only to the end, once.
//   sessions   --sessions N report sessions at once (N processes of this program, each
//              with its own connection and one report object, as a report window keeps
//              one), each printing one load list's analytic report in a loop for --seconds:
//              the print action (query, summary, layout set-up) and the layout of every
//              page, as the preview would lay them out. Prints the
//              reports per second of all sessions together and the latency percentiles.
//   worker     one such session (used by `sessions`); prints one latency in ms per line.
//   pgbench    writes to --out a pgbench script of the same report's two statements as the
//              server receives them (the lot summary, then the shipping query, each read
//              whole), on a load list of company 1 drawn at random: the server's own
//              throughput on them, without anything of ours (run_scale_bench.sh runs it).
//
// Options: --runs N (templates, default 15), --sessions N (8), --seconds S (60), --out FILE,
// --romaneio N (the load list of company 1; default the median-size one).
// The load average of the machine is printed beside the figures.

#include "plantdb/server_objects.h"
#include "shipping/report/shipping_report.h"
#include "shipping/shipping_composition.h"

#include "platform/db/connection_target.h"
#include "platform/db/database.h"
#include "platform/db/explain.h"
#include "platform/db/query.h"
#include "platform/format/day_count.h"
#include "platform/format/format.h"
#include "platform/report/generator.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace shipping;

namespace {

const QString kAlias = QStringLiteral("Data_Base");

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QString loadAverage()
{
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3)
        return QStringLiteral("?");
    return QStringLiteral("%1 %2 %3").arg(l[0], 0, 'f', 2).arg(l[1], 0, 'f', 2).arg(l[2], 0, 'f', 2);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p / 100.0 * double(v.size())));
    return v[i];
}

// The load list of median size (shipped boxes) of a company; ties by number.
double medianLoadList(double empresa)
{
    platform::db::Query q(kAlias);
    q.setSql(
        QStringLiteral("SELECT P.SEQUENCIAL_ROMANEIO, COUNT(*) N FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
                       "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE P.CODIGO_EMPRESA = :EMPRESA AND IP.SEQUENCIAL_PEDIDO = "
                       "P.SEQUENCIAL_PEDIDO AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO GROUP BY "
                       "P.SEQUENCIAL_ROMANEIO ORDER BY 2, 1"));
    q.paramByName(QStringLiteral("EMPRESA")).setFloat(empresa);
    q.open();
    std::vector<double> lists;
    for (; !q.eof(); q.next())
        lists.push_back(q.field(0).asFloat());
    if (lists.empty())
        throw std::runtime_error("the plant has no shipped box");
    return lists[lists.size() / 2];
}

// Every load list of a company that has shipped boxes, for the sessions to go round.
std::vector<double> loadListsWithBoxes(double empresa)
{
    platform::db::Query q(kAlias);
    q.setSql(
        QStringLiteral("SELECT DISTINCT P.SEQUENCIAL_ROMANEIO FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
                       "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE P.CODIGO_EMPRESA = :EMPRESA AND IP.SEQUENCIAL_PEDIDO = "
                       "P.SEQUENCIAL_PEDIDO AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO ORDER BY 1"));
    q.paramByName(QStringLiteral("EMPRESA")).setFloat(empresa);
    q.open();
    std::vector<double> lists;
    for (; !q.eof(); q.next())
        lists.push_back(q.field(0).asFloat());
    return lists;
}

struct Case {
    const char* name;
    PrintType type;
    FilterMode mode;
    bool rast;
    bool resumo;  // the slaughter-lot summary of the same filter
};

const Case kCases[] = {
    {"Q_ExpedicaoAnalitico", PrintType::Analitico, FilterMode::Region, false, false},
    {"Q_ExpedicaoAnalitico (rastreab.)", PrintType::Analitico, FilterMode::Region, true, false},
    {"Q_ExpedicaoAnaliticoEquipe", PrintType::Analitico, FilterMode::Team, false, false},
    {"Q_ExpedicaoSintetico", PrintType::Sintetico, FilterMode::Region, false, false},
    {"Q_ExpedicaoSinteticoEquipe", PrintType::Sintetico, FilterMode::Team, false, false},
    {"Q_ExpedicaoSinteticoRast", PrintType::Sintetico, FilterMode::Region, true, false},
    {"Q_ExpedicaoSinteticoEquipeRast", PrintType::Sintetico, FilterMode::Team, true, false},
    {"Q_ResumoAbate", PrintType::Analitico, FilterMode::Region, false, true},
};

Statement statementOf(const Case& c, double romaneioRegiao, double romaneioEquipe)
{
    ShippingFilter f;
    const bool team = c.mode == FilterMode::Team;
    f.empresa = team ? 2 : 1;  // company 1 is in region mode, company 2 in team mode
    f.mode = c.mode;
    f.printType = c.type;
    f.rastreabilidade = c.rast;
    f.romaneio = {true, team ? romaneioEquipe : romaneioRegiao};
    return c.resumo ? composeResumoAbate(f) : composeExpedicao(f).statement;
}

long long openAndRead(platform::db::Query& q, const Statement& st)
{
    st.applyTo(q);
    q.open();
    long long rows = 0;
    const int n = q.fieldCount();
    for (; !q.eof(); q.next(), ++rows)
        for (int i = 0; i < n; ++i)
            (void)q.field(i).value();
    q.close();
    return rows;
}

int templates(int runs, double romaneio, bool explain, bool postgres)
{
    const double romaneioEquipe = medianLoadList(2);
    std::printf("load lists: %.0f (company 1, region mode), %.0f (company 2, team mode)\n", romaneio, romaneioEquipe);
    platform::db::Query q(kAlias);
    for (const Case& c : kCases) {
        const Statement st = statementOf(c, romaneio, romaneioEquipe);
        if (explain) {
            st.applyTo(q);
            const auto target = q.targetStatement();
            std::printf("==== %s\n%s\n---- translation\n%s\n---- plan\n%s\n", c.name, qPrintable(st.text()),
                        qPrintable(target.translation->sql),
                        qPrintable(platform::db::explainQuery(q, postgres ? platform::db::ExplainMode::Analyze
                                                                          : platform::db::ExplainMode::Plan)));
            continue;
        }
        QElapsedTimer first;
        first.start();
        long long rows = openAndRead(q, st);
        const double firstMs = double(first.nsecsElapsed()) / 1e6;
        std::vector<double> wall, cpu;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = threadCpuMs();
            rows = openAndRead(q, st);
            cpu.push_back(threadCpuMs() - cpu0);
            wall.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("%-34s %6lld rows  median %8.2f ms  min %8.2f ms  cpu median %8.2f ms  first %8.2f ms\n", c.name,
                    rows, percentile(wall, 50), *std::min_element(wall.begin(), wall.end()), percentile(cpu, 50),
                    firstMs);
        std::fflush(stdout);
    }
    return 0;
}

int whole()
{
    ShippingFilter f;
    f.empresa = 1;
    f.mode = FilterMode::Region;
    f.romaneio = {};
    f.movimento = {true, platform::format::daysOf(QDate(1990, 1, 1)), platform::format::daysOf(QDate(2100, 1, 1))};
    const Statement st = composeExpedicao(f).statement;
    platform::db::Query q(kAlias);
    q.setUniDirectional(true);
    QElapsedTimer t;
    t.start();
    const double cpu0 = threadCpuMs();
    st.applyTo(q);
    q.open();
    const double firstRow = double(t.nsecsElapsed()) / 1e6;
    long long rows = 0;
    const int n = q.fieldCount();
    for (; !q.eof(); q.next(), ++rows)
        for (int i = 0; i < n; ++i)
            (void)q.field(i).value();
    std::printf("whole plant analytic (company 1): %lld rows  %.0f ms wall (first row %.0f ms)  %.0f ms cpu\n", rows,
                double(t.nsecsElapsed()) / 1e6, firstRow, threadCpuMs() - cpu0);
    return 0;
}

PrintRequest loadListRequest(double romaneio)
{
    PrintRequest r;
    r.filter.empresa = 1;
    r.filter.mode = FilterMode::Region;
    r.filter.romaneio = {true, romaneio};
    r.empresaRazaoSocial = QStringLiteral("(01) EMPRESA");
    r.titulo = defaultTitle(PrintType::Analitico);
    return r;
}

// One report session: the print action and the layout of every page of a load list's
// analytic report, over and over; the load lists of company 1 in turn, each session
// starting at another one.
int worker(int index, double seconds)
{
    const std::vector<double> lists = loadListsWithBoxes(1);
    if (lists.empty())
        return 1;
    std::size_t next = (static_cast<std::size_t>(index) * 7919u) % lists.size();
    // One report object for the session, as the report window keeps one for all its prints.
    ShippingReport report;
    report.setLogoSource([] { return std::optional<QImage>(); });
    QElapsedTimer total;
    total.start();
    while (double(total.elapsed()) < seconds * 1000.0) {
        QElapsedTimer t;
        t.start();
        if (!report.open(loadListRequest(lists[next])))
            return 1;
        platform::report::Generator gen(report.report());
        gen.run();
        std::printf("%.3f %d\n", double(t.nsecsElapsed()) / 1e6, gen.completedPages());
        next = (next + 1) % lists.size();
    }
    std::fflush(stdout);
    return 0;
}

// One statement as the driver sends it, its markers turned into pgbench variables: the load
// list's into :romaneio, every other one into a variable of its own set to the bound value.
// Each marker keeps the type the driver gives a number (double precision), so that the
// server chooses the same functions and plans.
QString pgbenchStatement(const Statement& st, QString& sets)
{
    platform::db::Query q(kAlias);
    st.applyTo(q);
    const auto target = q.targetStatement();
    const auto& names = target.translation->parameters;
    QString text = target.translation->sql;
    static const QRegularExpression marker(QStringLiteral("\\$(\\d+)"));
    QString out;
    qsizetype at = 0;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const auto i = static_cast<std::size_t>(m.captured(1).toInt() - 1);
        if (i >= names.size() || !target.values[i].isFloat())
            throw std::runtime_error("pgbench: a marker that is not a number");
        const QString var = names[i] == QLatin1String("SEQ_ROM") ? QStringLiteral("romaneio")
                                                                 : QStringLiteral("p_") + names[i];
        if (var != QLatin1String("romaneio") && !sets.contains(u'\\' + QStringLiteral("set ") + var + u' '))
            sets += QStringLiteral("\\set %1 %2\n").arg(var, QString::number(target.values[i].asFloat(), 'g', 17));
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += QStringLiteral("CAST(:%1 AS float8)").arg(var);  // pgbench reads "::" as a variable
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    // pgbench takes a colon before a letter for a variable, in a literal too ('HH24:MI:SS'):
    // such a colon is concatenated in, which the planner folds back into one constant.
    static const QRegularExpression literal(QStringLiteral("'[^']*'"));
    QString sent;
    at = 0;
    for (auto it = literal.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        sent += QStringView(out).mid(at, m.capturedStart() - at);
        sent += m.captured().replace(QStringLiteral(":"), QStringLiteral("' || ':' || '"));
        at = m.capturedEnd();
    }
    sent += QStringView(out).mid(at);
    return sent + QStringLiteral(";\n");
}

int pgbenchScript(const QString& path)
{
    const std::vector<double> lists = loadListsWithBoxes(1);
    if (lists.empty() || path.isEmpty())
        return 1;
    const PrintRequest r = loadListRequest(lists.front());
    QString sets, statements;
    statements += pgbenchStatement(composeResumoAbate(r.filter), sets);
    statements += pgbenchStatement(composeExpedicao(r.filter).statement, sets);
    // pgbench has no lists: the load list is picked by its place among those with boxes.
    QString pick = QStringLiteral("\\set i random(0, %1)\n\\set romaneio CASE").arg(lists.size() - 1);
    for (std::size_t i = 0; i < lists.size(); ++i)
        pick += QStringLiteral(" \\\n  WHEN :i = %1 THEN %2").arg(i).arg(QString::number(lists[i], 'g', 17));
    pick += QStringLiteral(" \\\n  END\n");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    f.write((pick + sets + statements).toUtf8());
    return f.error() == QFileDevice::NoError ? 0 : 1;
}

int sessions(const QString& db, int count, double seconds)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    const QString self = QCoreApplication::applicationFilePath();
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(self, {QStringLiteral("--db"), db, QStringLiteral("--mode"), QStringLiteral("worker"),
                        QStringLiteral("--worker"), QString::number(i), QStringLiteral("--seconds"),
                        QString::number(seconds)});
        procs.push_back(std::move(p));
    }
    std::vector<double> latencies;
    long long pages = 0;
    bool ok = true;
    for (auto& p : procs) {
        p->waitForFinished(int((seconds + 600) * 1000));
        ok = ok && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2)
                continue;
            latencies.push_back(parts[0].toDouble());
            pages += parts[1].toLongLong();
        }
    }
    if (!ok) {
        std::fprintf(stderr, "bench_shipping_scale: a session failed\n");
        return 1;
    }
    std::printf("%d sessions, %.0f s: %zu reports (%lld pages), %.1f reports/s, latency p50 %.1f ms, p90 %.1f ms, "
                "p99 %.1f ms, max %.1f ms\n",
                count, seconds, latencies.size(), pages, double(latencies.size()) / seconds, percentile(latencies, 50),
                percentile(latencies, 90), percentile(latencies, 99), percentile(latencies, 100));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::format::moduleSettings() = platform::format::FormatSettings::brazil();
    QString db, mode = QStringLiteral("templates"), out;
    int runs = 15, count = 8, index = 0;
    double seconds = 60, romaneio = 0;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString& a = args[i];
        const QString& v = args[i + 1];
        if (a == QLatin1String("--db"))
            db = v;
        else if (a == QLatin1String("--mode"))
            mode = v;
        else if (a == QLatin1String("--runs"))
            runs = std::max(1, v.toInt());
        else if (a == QLatin1String("--sessions"))
            count = std::max(1, v.toInt());
        else if (a == QLatin1String("--seconds"))
            seconds = v.toDouble();
        else if (a == QLatin1String("--romaneio"))
            romaneio = v.toDouble();
        else if (a == QLatin1String("--worker"))
            index = v.toInt();
        else if (a == QLatin1String("--out"))
            out = v;
    }
    if (db.isEmpty()) {
        std::fprintf(stderr,
                     "usage: bench_shipping_scale --db FILE|postgresql://...|odbc://... --mode "
                     "templates|explain|whole|sessions|pgbench [--runs N] [--sessions N] [--seconds S] [--out FILE] "
                     "[--romaneio N]\n");
        return 2;
    }
    try {
        plantdb::registerServerObjects();
        platform::db::Database database(kAlias);
        database.setParams(platform::db::targetParams(db, {QStringLiteral("KORVO"), true}));
        database.afterConnect = [](platform::db::Database&) {
            platform::db::Query q(kAlias);
            q.setSql(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;"));
            q.execSql();
            q.setSql(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(1); END;"));
            q.execSql();
        };
        database.open();
        const platform::db::sql::Dialect dialect = database.connection().dialect();
        const bool postgres = dialect == platform::db::sql::Dialect::PostgreSQL;
        const char* engine = postgres                                        ? "PostgreSQL"
                             : dialect == platform::db::sql::Dialect::SQLite ? "SQLite"
                                                                             : "Oracle (ODBC)";
        if (mode == QLatin1String("worker"))
            return worker(index, seconds);
        if (mode == QLatin1String("pgbench"))
            return pgbenchScript(out);
        if (mode != QLatin1String("sessions"))
            std::printf("%s on %s, load average %s\n", qPrintable(mode), engine, qPrintable(loadAverage()));
        if (mode == QLatin1String("templates") || mode == QLatin1String("explain"))
            return templates(runs, romaneio > 0 ? romaneio : medianLoadList(1), mode == QLatin1String("explain"),
                             postgres);
        if (mode == QLatin1String("whole"))
            return whole();
        if (mode == QLatin1String("sessions")) {
            database.close();
            std::printf("sessions on %s, load average before %s\n", engine, qPrintable(loadAverage()));
            const int rc = sessions(db, count, seconds);
            std::printf("load average after %s\n", qPrintable(loadAverage()));
            return rc;
        }
        std::fprintf(stderr, "bench_shipping_scale: unknown mode %s\n", qPrintable(mode));
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_shipping_scale: %s\n", e.what());
        return 1;
    }
}
