// Binding many parameters: the report's "Linhas" filter with N product-line codes, each
// one a parameter (:LINHA_1 ... :LINHA_N).
//
// usage: bench_param_binding [--codes N[,N...]] [--runs R] [--plant FILE]
// For each N (default 1000,5000,10000,20000,30000): composes the shipping statement
// (analytic layout, region mode, load list 1 and N line codes), hands it to a Query
// (statement text, one parameter list, a value bound by name for each code: "apply"),
// then opens it on the plant: translation for those parameters and every value looked up
// by name when the statement runs ("1st open" translates, "open" finds the translation in
// the cache; the rows are few, the load list filters them).
// Without --plant a scale-1 demo plant is built in a temporary folder. Prints the best of
// R runs (default 3) in CPU time of the running thread, and microseconds per code: a
// column that stays flat as N grows is a linear cost.

#include "platform/db/database.h"
#include "platform/db/query.h"

#include "plantdb/generator.h"
#include "plantdb/server_objects.h"
#include "shipping/shipping_composition.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>

using namespace platform::db;

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double best(int runs, const std::function<void()>& f)
{
    double b = std::numeric_limits<double>::max();
    for (int r = 0; r < runs; ++r) {
        const double t0 = cpuSeconds();
        f();
        b = std::min(b, cpuSeconds() - t0);
    }
    return b;
}

shipping::ShippingFilter filterWithLines(int codes)
{
    shipping::ShippingFilter f;
    f.empresa = 1;
    f.mode = shipping::FilterMode::Region;
    f.romaneio = {true, 1};
    QStringList list;
    list.reserve(codes);
    for (int i = 1; i <= codes; ++i)
        list << QString::number(i);
    f.linhas = {true, list.join(QLatin1Char(','))};
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes{1000, 5000, 10000, 20000, 30000};
    int runs = 3;
    QString plant;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--codes")) {
            sizes.clear();
            for (const QString& n : args[i + 1].split(QLatin1Char(',')))
                sizes.push_back(n.toInt());
        } else if (args[i] == QLatin1String("--runs")) {
            runs = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QLatin1String("--plant")) {
            plant = args[i + 1];
        } else {
            std::fprintf(stderr, "usage: bench_param_binding [--codes N[,N...]] [--runs R] [--plant FILE]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    if (plant.isEmpty()) {
        plant = dir.filePath(QStringLiteral("plant.db"));
        plantdb::createDemoDatabase(plant);
    }
    plantdb::registerServerObjects();
    Database db(QStringLiteral("BENCH"));
    db.setParams(ParamList::fromText(QStringLiteral("DRIVER=SQLITE\nDATABASE NAME=%1\nUSER NAME=KORVO").arg(plant)));

    std::printf("%8s %12s %12s %12s %12s %14s %14s\n", "codes", "compose ms", "apply ms", "1st open ms", "open ms",
                "apply us/code", "1st us/code");
    for (const int n : sizes) {
        const shipping::ShippingFilter f = filterWithLines(n);
        shipping::ComposedExpedicao composed;
        const double compose = best(runs, [&] { composed = shipping::composeExpedicao(f); });
        const double apply = best(runs, [&] {
            Query q(QStringLiteral("BENCH"));
            composed.statement.applyTo(q);
        });
        Query q(QStringLiteral("BENCH"));
        composed.statement.applyTo(q);
        long long rows = 0;
        const auto openOnce = [&] {
            q.open();
            rows = q.recordCount();
            q.close();
        };
        // The first open translates the text; later ones find the translation in the cache
        // (same text, same kinds bound) and only bind and run.
        const double first = best(1, openOnce);
        const double open = best(runs, openOnce);
        std::printf("%8d %12.1f %12.1f %12.1f %12.1f %14.2f %14.2f   (%lld rows)\n", n, compose * 1e3, apply * 1e3,
                    first * 1e3, open * 1e3, apply * 1e6 / n, first * 1e6 / n, rows);
        std::fflush(stdout);
    }
    return 0;
}
