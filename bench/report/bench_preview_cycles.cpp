// The window's preview road over and over, as a user previewing all day: the module loaded
// as the host loads it, the report window's view button pressed, the preview closed once
// its first page is up. Memory that stays behind after each print shows as a resident
// size that keeps growing.
//
//   bench_preview_cycles [cycles] [load list] [option...]   (default: 3000 cycles of load list 1)
//
// Options, each a road a user takes in the preview or around it:
//   --pages       in the preview, to the last page and back to the first
//   --zoom        in the preview, the zoom list: page width, whole page, 150%, back to the first item
//   --print-preview  the preview's own print button, the print dialog sent to a PDF file
//   --print       the window's print button instead of the view button (dialog to a PDF file)
//   --vary        another load list and another movement date range for each print (of
//                 company 1's load lists only the first has shipped items: the others are
//                 refused with their message, answered)
//   --sintetico   the summary layout
//   --rastreabilidade  the traceability code printed
//   --error       one refused print (a load list that does not exist) before the run
//   --pg          the plant copied to the PostgreSQL server of KORVO_TEST_PG
//
// Prints "cycles=... rss_kb=... widgets=..." (the widgets alive) every tenth of the run, then the growth per print over
// the second half (after caches have filled): "kb_per_preview=...".

#include "forms/dateedit.h"
#include "plantdb/postgres_plant.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/translation_cache.h"
#include "platform/report/viewer/report_viewer.h"
#include "printing/preview.h"
#include "shipping/window/controls.h"
#include "tests/shipping/window/window_fixture.h"
#include "tests/support/postgres_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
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

// Answers the print dialog as a user printing to a file: Qt's last printer entry, "Print to
// File (PDF)", and the file name given.
bool answerPrintDialog(const QString& file)
{
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return false;
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!printers || !fileName || !buttons) {
        dialog->reject();
        return true;
    }
    printers->setCurrentIndex(printers->count() - 1);
    fileName->setText(file);
    buttons->button(QDialogButtonBox::Ok)->click();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the figures show while a long run goes on
    std::vector<int> numbers;
    std::set<std::string> options;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0)
            options.insert(argv[i] + 2);
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    const auto has = [&](const char* o) { return options.count(o) > 0; };
    const int cycles = numbers.size() > 0 ? numbers[0] : 3000;
    const int romaneio = numbers.size() > 1 ? numbers[1] : 1;

    std::unique_ptr<korvo_test::PostgresDatabase> server;
    platform::db::ParamList plant = windowtest::demoPlant().params();
    if (has("pg")) {
        if (korvo_test::postgresServerUri().isEmpty()) {
            std::fprintf(stderr, "--pg needs KORVO_TEST_PG (scripts/pg_cluster.sh)\n");
            return 2;
        }
        server = std::make_unique<korvo_test::PostgresDatabase>();
        platform::db::postgres::PostgresConnection admin(server->params());
        plantdb::copyPlantToPostgres(windowtest::demoPlant().path(), admin, server->runPassword());
        plant = server->paramsAs(QStringLiteral("KORVO"), server->runPassword());
    }
    testsupport::RecordMessages recorded;  // the refused print's message box, answered
    windowtest::OpenWindow open(plant, 1);
    shipping::TF_RExpedicao* w = open.window;
    w->nEdit1->setValue(romaneio);
    if (has("sintetico"))
        w->rgTipoImpressaoNovo->button(1)->click();
    if (has("rastreabilidade"))
        w->cbCodRastreabilidade->setChecked(true);

    QTemporaryDir dir;

    // Closes each preview as soon as it is up (its first page is drawn when it is shown),
    // after the roads asked for; answers each print dialog.
    // A timer of its own for the dialog: the preview's print button opens it from inside the
    // closer's turn, and a timer is never run again inside its own turn.
    QTimer answerer;
    int printed = 0;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        // A new file each time: Qt asks before it writes over one.
        if (answerPrintDialog(dir.filePath(QStringLiteral("impressora%1.pdf").arg(printed)))) {
            QFile::remove(dir.filePath(QStringLiteral("impressora%1.pdf").arg(printed - 1)));
            ++printed;
        }
    });
    answerer.start(0);
    QTimer closer;
    int previews = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        printing::TF_Preview* p = printing::F_Preview;
        if (!p || !p->isVisible() || !p->executed() || QApplication::activeModalWidget() != p)
            return;
        p->grab();  // what the user sees: the window painted, its first page too
        if (has("pages")) {
            p->SpeedButton6->click();
            p->ppViewer1->grab();
            p->SpeedButton3->click();
        }
        if (has("zoom")) {
            for (int item : {0, 1, 8, 0}) {
                p->AdrockComboBox1->setCurrentIndex(item);
                emit p->AdrockComboBox1->activated(item);
                p->ppViewer1->grab();
            }
        }
        if (has("print-preview"))
            p->B_Imprime->click();
        p->close();
        ++previews;
    });
    closer.start(0);

    if (has("error")) {
        w->nEdit1->setValue(9999);
        w->B_Visualiza->click();
        w->nEdit1->setValue(romaneio);
        std::printf("refused: %zu message(s)\n", recorded.messages().size());
        recorded.messages().clear();
    }

    constexpr int kRomaneios[] = {1, 2, 4, 8};
    std::size_t refusals = 0;
    QString firstMessage;
    QToolButton* button = has("print") ? w->B_Imprime : w->B_Visualiza;
    const int step = std::max(1, cycles / 10);
    long half = 0;
    for (int i = 1; i <= cycles; ++i) {
        if (has("vary")) {
            w->nEdit1->setValue(kRomaneios[i % 4]);
            w->cbMovimento->setChecked(true);
            const QDate from = QDate(2024, 1, 1).addDays(i % 400);
            w->AdrockDateTimeEdit3->setDate(from);
            w->AdrockDateTimeEdit4->setDate(from.addDays(400 + i % 7));
        }
        button->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!recorded.messages().empty()) {  // counted, not kept: the record would grow itself
            if (firstMessage.isEmpty())
                firstMessage = recorded.messages().front().text;
            refusals += recorded.messages().size();
            recorded.messages().clear();
        }
        if (i == cycles / 2)
            half = residentKb();
        if (i % step == 0)
            std::printf("cycles=%d previews=%d printed=%d rss_kb=%ld widgets=%lld\n", i, previews, printed,
                        residentKb(), static_cast<long long>(QApplication::allWidgets().size()));
    }
    const long end = residentKb();
    const platform::db::TranslationCacheStats translations = platform::db::translationCacheStats();
    std::printf("translations cached=%zu of %zu, translated=%zu\n", translations.size, translations.capacity,
                translations.misses);
    if (refusals > 0)
        std::printf("messages=%zu first=\"%s\"\n", refusals, qPrintable(firstMessage));
    std::printf("kb_per_preview=%.3f\n", cycles >= 2 ? double(end - half) / (cycles - cycles / 2) : 0.0);
    return 0;
}
