// Generation time of a demo plant (default: scale 250, about one million shipped boxes).
//
//   bench_plantdb_generate [--scale N] [--seed S] [--db FILE] [--limit SECONDS]
//
// Without --db the plant goes to a temporary folder and is removed afterwards. Exits 1
// when the generation takes longer than the limit (default 60 s).

#include "plantdb/generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int scale = 250;
    std::uint64_t seed = 1;
    double limit = 60;
    QString path;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--scale"))
            scale = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toULongLong();
        else if (args[i] == QLatin1String("--db"))
            path = args[i + 1];
        else if (args[i] == QLatin1String("--limit"))
            limit = args[i + 1].toDouble();
    }
    QTemporaryDir dir;
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("bench-plant.db"));

    QElapsedTimer timer;
    timer.start();
    const plantdb::DemoSummary s = plantdb::createDemoDatabase(path, {scale, seed});
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("plant scale %d: %lld load lists, %lld orders, %lld shipped boxes, %lld entry lots\n", scale,
                s.loadLists, s.orders, s.boxes, s.entryLots);
    std::printf("generation: %.2f s (%.0f boxes/s), file %.1f MiB, limit %.0f s: %s\n", seconds,
                double(s.boxes) / seconds, double(QFileInfo(path).size()) / (1024.0 * 1024.0), limit,
                seconds <= limit ? "ok" : "TOO SLOW");
    return seconds <= limit ? 0 : 1;
}
