// The window's preview road over and over, as a user previewing one load list all day: the
// module loaded as the host loads it, the report window's view button pressed, the preview
// closed once its first page is up. Memory that stays behind after each preview shows as a
// resident size that keeps growing.
//
//   bench_preview_cycles [cycles] [load list]      (default: 3000 cycles of load list 1)
//
// Prints "cycles=... rss_kb=..." every tenth of the run, then the growth per preview over
// the second half (after caches have filled): "kb_per_preview=...".

#include "platform/report/viewer/report_viewer.h"
#include "printing/preview.h"
#include "tests/shipping/window/window_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int romaneio = argc > 2 ? std::atoi(argv[2]) : 1;
    windowtest::OpenWindow open(1);
    shipping::TF_RExpedicao* w = open.window;
    w->nEdit1->setValue(romaneio);

    // Closes each preview as soon as it is up (its first page is drawn when it is shown).
    QTimer closer;
    int previews = 0;
    QObject::connect(&closer, &QTimer::timeout, [&previews] {
        if (printing::F_Preview && printing::F_Preview->isVisible() && printing::F_Preview->executed()) {
            // What the user sees: the first page painted.
            printing::F_Preview->ppViewer1->grab();
            printing::F_Preview->close();
            ++previews;
        }
    });
    closer.start(0);

    const int step = std::max(1, cycles / 10);
    long half = 0;
    for (int i = 1; i <= cycles; ++i) {
        w->B_Visualiza->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (i == cycles / 2)
            half = residentKb();
        if (i % step == 0)
            std::printf("cycles=%d previews=%d rss_kb=%ld\n", i, previews, residentKb());
    }
    const long end = residentKb();
    std::printf("kb_per_preview=%.3f\n", cycles >= 2 ? double(end - half) / (cycles - cycles / 2) : 0.0);
    return 0;
}
