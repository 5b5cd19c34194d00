// Saves pictures of the error window (one per host language), of the accounting
// inconsistency listing, and its printed list as a PDF, for a person to look at. Not a
// test: it asserts nothing. Run under a real X server:
//   KORVO_SCREENSHOTS=<folder> xvfb-run -s "-screen 0 1280x1024x24" bin/error_window_screenshots

#include "tests/shipping/window/window_fixture.h"

#include "forms/erro.h"
#include "platform/db/session.h"
#include "platform/db/sqlite/sqlite_driver.h"
#include "platform/ui/guard.h"
#include "printing/processar_contabilizacao_inconsistencia.h"
#include "session/datamodule_library.h"

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include <cstdio>

using namespace windowtest;

namespace {

// Drives the report window into one error situation after another and photographs whatever window
// the error opens. Each scenario runs inside withModule, which sets up a host session, loads the
// module and tears both down again. An error window holds up the code that raised it until it is
// closed, so the callback that takes the picture and presses the closing button is armed before
// the error is provoked. Pictures and the PDF go to outDir, which main fills in before the first
// scenario.
QString outDir;

void save(QWidget* w, const QString& name)
{
    // Runs the event loop rather than sleeping, so the window can finish laying out and painting
    // before it is grabbed.
    QTest::qWait(300);
    const QString path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void rawExec(const testsupport::HostConnection& host, const char* sql)
{
    // The cast is to a reference, so a connection that is not SQLite throws std::bad_cast instead
    // of yielding null.
    auto& c = dynamic_cast<platform::db::sqlite::SqliteConnection&>(
        platform::db::Session::defaultSession().connectionOf(host.handle()));
    sqlite3_exec(c.raw(), sql, nullptr, nullptr, nullptr);
    // The statement bypassed the connection class, which must therefore be told that the schema
    // may have changed.
    c.invalidateCatalog();
}

// The module synchronised in `language`, the report window open; `inside` runs with it.
void withModule(int language, double empresa,
                const std::function<void(testsupport::HostConnection&, shipping::TF_RExpedicao*)>& inside)
{
    testsupport::HostConnection host(demoPlant());
    host.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QString::number(language), 1}});
    host.exec(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;"));
    host.exec(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(%1); END;").arg(empresa));
    hostapp::ModuleLibrary module(hostapp::defaultModulePath());
    module.dbSync(nullptr, host.handle(), nullptr);
    // Opened non-modally, so the call returns and `inside` can work with the window.
    module.exRExpedicao(nullptr, false);
    shipping::TF_RExpedicao* w = shipping::F_RExpedicao;
    // Qt gives keyboard focus only within the active window, and the look-up depends on focus
    // changes.
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowExposed(w);
    inside(host, w);
    w->close();
    module.libExit();
}

void lookUpProduct(shipping::TF_RExpedicao* w)
{
    w->cbProduto->setChecked(true);
    w->nEdit3->setValue(88);
    // Leaving the field triggers the look-up, so it must gain the focus first; events are
    // processed after each change.
    w->nEdit3->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    w->nEdit3->clearFocus();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    outDir = qEnvironmentVariable("KORVO_SCREENSHOTS", QStringLiteral("."));
    QDir().mkpath(outDir);

    // Languages count from 1, so index 0 is a filler: language 2 gives "erro_2_es".
    const char* names[] = {"", "pt", "es", "en"};
    for (int language = 1; language <= 3; ++language) {
        withModule(language, 1, [&](testsupport::HostConnection& host, shipping::TF_RExpedicao* w) {
            whenReady([] { return shown(forms::F_Erro); },
                      [language, &names] {
                          save(forms::F_Erro,
                               QStringLiteral("erro_%1_%2").arg(language).arg(QString::fromLatin1(names[language])));
                          // Closing the window lets the blocked look-up return, after which the
                          // table gets its name back.
                          forms::F_Erro->SpeedButton1->click();
                      });
            rawExec(host, "ALTER TABLE \"KORVO_VEN__PRODUTO\" RENAME TO \"KORVO_VEN__PRODUTO_GUARDADO\"");
            lookUpProduct(w);
            // The next language renames the same table again, which needs the original name to be
            // back.
            rawExec(host, "ALTER TABLE \"KORVO_VEN__PRODUTO_GUARDADO\" RENAME TO \"KORVO_VEN__PRODUTO\"");
        });
    }

    // A failure the server cannot word, with the look-up of its text failing too.
    withModule(1, 1, [&](testsupport::HostConnection&, shipping::TF_RExpedicao*) {
        whenReady([] { return shown(forms::F_Erro); },
                  [] {
                      save(forms::F_Erro, QStringLiteral("erro_consulta_falhou"));
                      forms::F_Erro->SpeedButton1->click();
                  });
        DataModule_Library->Database1.close();
        platform::ui::guarded([] { throw std::runtime_error("ORA-03113: fim de arquivo no canal de comunicação"); });
    });

    // A second error raised while the first is on the screen: it comes after, on its own.
    withModule(1, 1, [&](testsupport::HostConnection&, shipping::TF_RExpedicao*) {
        int turn = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!shown(forms::F_Erro))
                return;
            // save() runs the event loop for 300 ms, and a 15 ms timer left running would re-enter
            // this handler during that wait.
            user.stop();
            // The first tick that finds the window raises the second error and still photographs
            // the first, as erro_fila_1; the next display makes turn 2 and gives erro_fila_2.
            if (++turn == 1)
                platform::ui::guarded([] { throw std::runtime_error("ORA-20002: Pedido sem itens."); });
            save(forms::F_Erro, QStringLiteral("erro_fila_%1").arg(turn));
            forms::F_Erro->SpeedButton1->click();
            user.start(15);
        });
        user.start(15);
        platform::ui::guarded([] { throw std::runtime_error("ORA-20001: Cliente bloqueado para faturamento."); });
    });

    // The accounting path: the listing of company 1's inconsistencies and its printed list.
    withModule(1, 1, [&](testsupport::HostConnection&, shipping::TF_RExpedicao*) {
        whenReady([] { return shown(printing::F_ProcessarContabilizacaoInconsistencia); },
                  [] {
                      auto* l = printing::F_ProcessarContabilizacaoInconsistencia;
                      save(l, QStringLiteral("inconsistencias_listagem"));
                      const QString pdf = QDir(outDir).filePath(QStringLiteral("inconsistencias_relatorio.pdf"));
                      // Device and file name have to be set before print(), which then writes the
                      // PDF while the listing is still open.
                      l->Relatorio.setDeviceType(platform::report::DeviceType::PdfFile);
                      l->Relatorio.setOutputFileName(pdf);
                      l->Relatorio.print();
                      std::printf("%s\n", qPrintable(pdf));
                      l->B_Sair->click();
                  });
        // The CTB_ONLINE marker in the text is what leads to the listing instead of the error
        // window.
        platform::ui::guarded(
            [] { throw std::runtime_error("ORA-20999: Lançamento recusado pela contabilização CTB_ONLINE."); });
    });
    return 0;
}
