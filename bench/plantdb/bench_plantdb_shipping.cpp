// The six shipping templates and the slaughter-lot summary, filtered by one load list,
// through the engine on a plant of about one million shipped boxes.
//
//   bench_plantdb_shipping [--db FILE] [--runs N] [--limit MS]
//
// Without --db a scale-250 plant is generated in a temporary folder first. Each statement
// is composed as the report window composes it, opened once to warm the translation
// cache, then opened and read to the end N times; the median is reported. Exits 1 when a
// median is above the limit (default 100 ms).

#include "plantdb/generator.h"
#include "plantdb/server_objects.h"

#include "shipping/shipping_composition.h"

#include "platform/db/database.h"
#include "platform/db/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace shipping;

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Timing {
    double wallMs;
    double cpuMs;  // this thread's CPU time: tells a busy machine from a slow statement
};

Timing timedRun(platform::db::Query& q, const Statement& st, long long* rows)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = threadCpuMs();
    st.applyTo(q);
    q.open();
    *rows = q.recordCount();
    q.close();
    return {double(t.nsecsElapsed()) / 1e6, threadCpuMs() - cpu0};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString path;
    int runs = 7;
    double limit = 100;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--db"))
            path = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--limit"))
            limit = args[i + 1].toDouble();
    }
    QTemporaryDir dir;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("bench-plant.db"));
        std::printf("generating a scale-250 plant...\n");
        plantdb::createDemoDatabase(path, {250, 1});
    }

    plantdb::registerServerObjects();
    const QString alias = QStringLiteral("Data_Base");
    platform::db::Database db(alias);
    db.setParams(platform::db::ParamList::fromText(
        QStringLiteral("DRIVER=SQLITE\nDATABASE NAME=%1\nUSER NAME=KORVO").arg(path)));

    struct Case {
        const char* name;
        PrintType type;
        FilterMode mode;
        bool rast;
        double empresa;
        double romaneio;  // load list 1001 belongs to company 1, 1003 to company 2
    };
    const Case cases[] = {
        {"Q_ExpedicaoAnalitico", PrintType::Analitico, FilterMode::Region, false, 1, 1001},
        {"Q_ExpedicaoAnalitico + rastreabilidade", PrintType::Analitico, FilterMode::Region, true, 1, 1001},
        {"Q_ExpedicaoAnaliticoEquipe", PrintType::Analitico, FilterMode::Team, false, 2, 1003},
        {"Q_ExpedicaoSintetico", PrintType::Sintetico, FilterMode::Region, false, 1, 1001},
        {"Q_ExpedicaoSinteticoEquipe", PrintType::Sintetico, FilterMode::Team, false, 2, 1003},
        {"Q_ExpedicaoSinteticoRast", PrintType::Sintetico, FilterMode::Region, true, 1, 1001},
        {"Q_ExpedicaoSinteticoEquipeRast", PrintType::Sintetico, FilterMode::Team, true, 2, 1003},
    };
    bool ok = true;
    platform::db::Query q(alias);
    auto report = [&](const char* name, const Statement& st) {
        long long rows = 0;
        timedRun(q, st, &rows);  // translation and first plan
        std::vector<double> times, cpu;
        for (int r = 0; r < runs; ++r) {
            const Timing t = timedRun(q, st, &rows);
            times.push_back(t.wallMs);
            cpu.push_back(t.cpuMs);
        }
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        const double median = times[times.size() / 2];
        const bool fast = median <= limit;
        ok = ok && fast;
        std::printf("%-40s %6lld rows  median %7.1f ms  min %7.1f ms  cpu median %7.1f ms  %s\n", name, rows, median,
                    times.front(), cpu[cpu.size() / 2], fast ? "ok" : "TOO SLOW");
    };
    try {
        for (const Case& c : cases) {
            ShippingFilter f;
            f.empresa = c.empresa;
            f.mode = c.mode;
            f.printType = c.type;
            f.rastreabilidade = c.rast;
            f.romaneio = {true, c.romaneio};
            report(c.name, composeExpedicao(f).statement);
            if (c.type == PrintType::Analitico && !c.rast && c.mode == FilterMode::Region)
                report("Q_ResumoAbate", composeResumoAbate(f));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_plantdb_shipping: %s\n", e.what());
        return 2;
    }
    std::printf("limit %.0f ms per statement: %s\n", limit, ok ? "ok" : "TOO SLOW");
    return ok ? 0 : 1;
}
