// Title benchmark: a one-page report whose title label is cut to its box, for titles of
// growing length (a user may paste anything into the report's title field).
//
//   bench_title_cut [length ...]      (default: 1000 10000 50000)
//
// Prints one line per length: "length=... align=... seconds=... pages=...", the best of three
// runs of the whole layout.

#include "platform/report/generator.h"
#include "platform/report/report.h"
#include "platform/report/units.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace platform::report;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<int> lengths;
    for (int i = 1; i < argc; ++i)
        lengths.push_back(std::atoi(argv[i]));
    if (lengths.empty())
        lengths = {1000, 10000, 50000};
    const struct {
        const char* name;
        Qt::Alignment align;
    } aligns[] = {{"left", Qt::AlignLeft}, {"centre", Qt::AlignHCenter}};
    for (int length : lengths) {
        QString title;
        while (title.size() < length)
            title += QStringLiteral("Conferência de Expedição - Analítico ");
        title.truncate(length);
        for (const auto& a : aligns) {
            double best = 1e300;
            QString pages;
            for (int run = 0; run < 3; ++run) {
                Report r;
                r.title().setHeight(mm(10));
                Label* l = r.title().addLabel(title, mm(10), 0, mm(120), mm(6));
                l->setFont(12);
                l->setAlignment(a.align);
                l->setShrinkToFit(false);
                l->setCutToFit(true);
                QElapsedTimer t;
                t.start();
                Generator gen(r);
                gen.run();
                best = std::min(best, t.nsecsElapsed() / 1e9);
                pages = QString::number(gen.document().pageCount());
            }
            std::printf("length=%d align=%s seconds=%.4f pages=%s\n", length, a.name, best, pages.toUtf8().constData());
        }
    }
    return 0;
}
