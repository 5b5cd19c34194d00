// Saves pictures of what changes with the host's language, for a person to look at: the
// report window and its toolbar, the preview's toolbar, a Yes/No question of the module and
// Qt's save dialog, in Portuguese, Spanish and English. Not a test: it asserts nothing. Run
// under a real X server:
//   KORVO_SCREENSHOTS=<folder> xvfb-run -s "-screen 0 1280x1024x24" bin/language_screenshots

#include "window_fixture.h"

#include "platform/ui/messages.h"
#include "printing/preview.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QToolButton>

#include <cstdio>

using namespace windowtest;

namespace {

QString outDir;

void save(const QPixmap& picture, const QString& name)
{
    const QString path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (!picture.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

QString firstShippedLoadList()
{
    return scalar(QStringLiteral("SELECT MAX(P.SEQUENCIAL_ROMANEIO) FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
                                 "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE IPL.SEQUENCIAL_ITEM_PEDIDO = "
                                 "IP.SEQUENCIAL_ITEM_PEDIDO AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                                 "AND P.CODIGO_EMPRESA = 1"));
}

// Grabs the modal window that `open` shows, then closes it.
void shootModal(const QString& name, const std::function<void()>& open)
{
    QTimer::singleShot(700, [name] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            save(modal->grab(), name);
            modal->close();
        } else {
            std::fprintf(stderr, "no window to grab for %s\n", qPrintable(name));
        }
    });
    open();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    outDir = qEnvironmentVariable("KORVO_SCREENSHOTS", QDir::currentPath());
    QDir().mkpath(outDir);
    const char* names[] = {"pt", "es", "en"};

    for (int language = 1; language <= 3; ++language) {
        const QString suffix = QString::fromLatin1(names[language - 1]);
        OpenWindow opened(1, language);
        shipping::TF_RExpedicao* w = opened.window;
        QTest::qWait(300);
        save(w->grab(), QStringLiteral("F_RExpedicao_") + suffix);
        save(w->grab(QRect(QPoint(0, 0), QSize(w->width(), w->Panel_ToolBar->height()))),
             QStringLiteral("F_RExpedicao_toolbar_") + suffix);

        w->nEdit1->setValue(firstShippedLoadList().toDouble());
        w->nEdit1Exit();
        {
            testsupport::RecordMessages answered;  // anything unexpected on the print road
            whenReady([] { return shown(printing::F_Preview); },
                      [suffix] {
                          QTest::qWait(800);
                          save(printing::F_Preview->ToolBar1->grab(), QStringLiteral("F_Preview_toolbar_") + suffix);
                          printing::F_Preview->close();
                      });
            w->B_Visualiza->click();
        }

        shootModal(QStringLiteral("pergunta_sim_nao_") + suffix, [w] {
            platform::ui::showMessage(platform::ui::MessageKind::Confirmation,
                                      QStringLiteral(".:: Processo Concluído ::."),
                                      QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                                      platform::ui::Yes | platform::ui::No, w);
        });
        shootModal(QStringLiteral("dialogo_salvar_") + suffix, [w] {
            QFileDialog dialog(w);
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDirectory(QDir::tempPath());
            dialog.resize(640, 400);
            dialog.exec();
        });
    }
    return 0;
}
