// Shows the preview window with a sample report and saves a screenshot of it:
//   preview_screenshot <output.png> [page] [zoom item]
// Run under a display (xvfb-run) to see the window as the user does.

#include "printing_fixture.h"

#include "platform/format/format.h"
#include "platform/report/viewer/report_viewer.h"
#include "printing/preview.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int page = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1;
    const QString zoom = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    printingtest::SampleReport sample(300);
    printing::TF_Preview preview;
    QTimer::singleShot(800, &preview, [&] {
        if (!zoom.isEmpty()) {
            preview.AdrockComboBox1->setCurrentText(zoom);
            emit preview.AdrockComboBox1->activated(preview.AdrockComboBox1->currentIndex());
        }
        preview.ppViewer1->gotoPage(page);
        QTimer::singleShot(500, &preview, [&] {
            preview.grab().save(out);
            preview.close();
        });
    });
    preview.Execute(&sample.report);
    return 0;
}
