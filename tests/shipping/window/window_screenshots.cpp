// Saves pictures of the report window (region and team mode, analytic and summary type),
// a lookup opened from it, the product-line dialog, the progress dialog and the preview of
// each layout, for a person to look at. Not a test: it asserts nothing. Run under a real X
// server: KORVO_SCREENSHOTS=<folder> xvfb-run -s "-screen 0 1280x1024x24" bin/shipping_window_screenshots

#include "window_fixture.h"

#include "forms/dateedit.h"
#include "forms/pesquisa_instances.h"
#include "forms/pesquisaglobal5.h"
#include "platform/report/viewer/report_viewer.h"
#include "printing/preview.h"
#include "shipping/window/controls.h"
#include "shipping/window/rexpedicao_linhas.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QToolButton>

#include <cstdio>

using namespace windowtest;

namespace {

// Set once in main before the first picture, since save builds each path from it.
QString outDir;

void save(QWidget* w, const QString& name)
{
    // The wait turns the event loop, so pending layout and painting are done before the widget is
    // grabbed.
    QTest::qWait(200);
    const QString path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

QString firstShippedLoadList(int empresa)
{
    // The joins keep only load lists with at least one lot row under an order of this company; MAX
    // then takes the highest number among them.
    return scalar(QStringLiteral("SELECT MAX(P.SEQUENCIAL_ROMANEIO) FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
                                 "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE IPL.SEQUENCIAL_ITEM_PEDIDO = "
                                 "IP.SEQUENCIAL_ITEM_PEDIDO AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                                 "AND P.CODIGO_EMPRESA = %1")
                      .arg(empresa));
}

// Preview of the window's current filter: the progress dialog as it shows, then the preview.
void shootPrint(shipping::TF_RExpedicao* w, const QString& progressName, const QString& previewName)
{
    // Queued before the click, so it fires at the first turn of an event loop, which the print
    // itself has to run while its progress dialog is up. When no dialog of that name exists at
    // that moment, the picture is skipped and the print goes on.
    QTimer::singleShot(0, w, [w, progressName] {
        if (auto* p = w->findChild<QProgressDialog*>(QStringLiteral("ProgressoImpressao")))
            save(p, progressName);
    });
    // Armed before the click: a modal preview keeps click() from returning, so the step that takes
    // the picture and closes the preview has to run from the preview's own loop.
    whenReady([] { return shown(printing::F_Preview); },
              [previewName] {
                  // The viewer lays its pages out as the event loop turns. This is a fixed time
                  // for it to do so, not a check that it has finished.
                  QTest::qWait(1200);
                  save(printing::F_Preview, previewName);
                  printing::F_Preview->close();
              });
    w->B_Visualiza->click();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    outDir = qEnvironmentVariable("KORVO_SCREENSHOTS", QDir::currentPath());
    QDir().mkpath(outDir);
    // Outlives both windows, so the messages recorded from either of them can be listed at the
    // end.
    testsupport::RecordMessages answered;

    {
        // Each window has a block of its own: the destructor closes it and unloads the module
        // before the next block loads the module again for another company.
        OpenWindow region(1);
        shipping::TF_RExpedicao* w = region.window;
        save(w, QStringLiteral("F_RExpedicao_regiao_analitico"));

        w->cbRegiao->setChecked(true);
        w->nEdit6->setValue(2);
        // Setting the value from code moves no focus, so the field's exit handler is called by
        // hand, here and after the other number fields.
        w->nEdit6Exit();
        w->nEdit1->setValue(firstShippedLoadList(1).toDouble());
        w->nEdit1Exit();
        w->cbLinhas->setChecked(true);
        w->cbProducao->setChecked(true);
        w->cbMovimento->setChecked(true);
        w->CheckBox1->setChecked(true);
        save(w, QStringLiteral("F_RExpedicao_regiao_filtros"));

        // As with the preview, the watcher goes first and its step cancels the dialog; otherwise
        // the click below could wait on a modal dialog that nobody closes.
        whenReady([] { return shown(forms::F_PesquisaGlobal5); },
                  [] {
                      save(forms::F_PesquisaGlobal5, QStringLiteral("F_PesquisaGlobal5_romaneio"));
                      forms::F_PesquisaGlobal5->B_Cancela->click();
                  });
        w->B_Romaneio->click();

        whenReady([] { return shown(shipping::F_RExpedicaoLinhas); },
                  [] {
                      shipping::TF_RExpedicaoLinhas* d = shipping::F_RExpedicaoLinhas;
                      d->DBGrid1->selectRow(1);
                      save(d, QStringLiteral("F_RExpedicaoLinhas"));
                      d->B_Sair->click();
                  });
        w->B_Linhas->click();

        // Date ranges typed as a person types them: Tab into the field, the digits, Tab on; the
        // last one impossible (31/02), shown red while the focus is still in it.
        QApplication::setActiveWindow(w);
        auto typeRange = [](QCheckBox* box, const QString& start, const QString& end) {
            box->setChecked(true);
            box->setFocus(Qt::OtherFocusReason);
            // The focus starts on the check box, so the first Tab reaches the start field and the
            // second the end field. This relies on the window's tab order, and it leaves the focus
            // in the end field when the range is typed.
            for (const QString& text : {start, end}) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClicks(QApplication::focusWidget(), text);
            }
        };
        // The start is typed with its separators and the end as bare digits; 29/02 is a real date
        // here because 2024 is a leap year.
        typeRange(w->cbProducao, QStringLiteral("01/02/2024"), QStringLiteral("29022024"));
        typeRange(w->CbEtiqueta, QStringLiteral("1/2/2024"), QStringLiteral("15/2/2024"));
        // This range carries times as well, the end one typed without seconds.
        typeRange(w->cbMovimento, QStringLiteral("04/03/2024 10:00:00"), QStringLiteral("04/03/2024 18:30"));
        typeRange(w->cbFaturamento, QStringLiteral("01/03/2024"), QStringLiteral("31/02/2024"));
        save(w, QStringLiteral("F_RExpedicao_datas_digitadas"));
        // Moving the focus on makes the window deal with the impossible date; the next picture
        // shows what it did with it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        save(w, QStringLiteral("F_RExpedicao_datas_recusada"));
        w->AdrockDateTimeEdit1->showCalendar();
        // The calendar is looked up by object name once it is open; if there is none, its picture
        // is left out.
        if (auto* calendar = w->AdrockDateTimeEdit1->findChild<QWidget*>(QStringLiteral("Calendario"))) {
            save(calendar, QStringLiteral("F_RExpedicao_calendario"));
            calendar->close();
        }
        for (QCheckBox* box : {w->CbEtiqueta, w->cbFaturamento})
            box->setChecked(false);

        // With these and the two boxes above unticked, no date range, product line or region
        // narrows the print; the load list typed in nEdit1 stays as the filter.
        w->cbLinhas->setChecked(false);
        w->cbProducao->setChecked(false);
        w->cbMovimento->setChecked(false);
        w->cbRegiao->setChecked(false);
        shootPrint(w, QStringLiteral("ProgressoImpressao"), QStringLiteral("F_Preview_analitico"));
        // The second button is the summary type; the pictures before this click show the analytic
        // one.
        w->rgTipoImpressaoNovo->button(1)->click();
        save(w, QStringLiteral("F_RExpedicao_regiao_sintetico"));
    }
    {
        OpenWindow team(2);
        shipping::TF_RExpedicao* w = team.window;
        save(w, QStringLiteral("F_RExpedicao_equipe_analitico"));
        w->rgTipoImpressaoNovo->button(1)->click();
        save(w, QStringLiteral("F_RExpedicao_equipe_sintetico"));
        w->nEdit1->setValue(firstShippedLoadList(2).toDouble());
        w->nEdit1Exit();
        w->CheckBox1->setChecked(true);
        shootPrint(w, QStringLiteral("ProgressoImpressao_sintetico"), QStringLiteral("F_Preview_sintetico"));
        w->cbPedido->setChecked(true);
        // Takes the highest order number on the load list still typed in nEdit1, so the two
        // filters agree and the preview has an order to show.
        w->nEdit2->setValue(scalar(QStringLiteral("SELECT MAX(P.SEQUENCIAL_PEDIDO) FROM KORVO_VEN.PEDIDO P WHERE "
                                                  "P.SEQUENCIAL_ROMANEIO = %1")
                                       .arg(w->nEdit1->text()))
                                .toDouble());
        w->nEdit2Exit();
        w->rdgQuebra->button(1)->click();
        shootPrint(w, QStringLiteral("ProgressoImpressao_pedido"), QStringLiteral("F_Preview_sintetico_pedido"));
    }
    for (const auto& m : answered.messages())
        std::printf("message: %s\n", qPrintable(m.text));
    // The status does not depend on the pictures: save reports a failed write on stderr and the
    // run goes on.
    return 0;
}
