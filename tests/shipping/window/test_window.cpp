// The shipping report window on the demo plant, opened through the module's exports:
// defaults, region and team modes, switching filters, the print type, the print-time
// checks, the code lookups and name displays, the product-line dialog and the print
// action up to the preview. Message boxes are recorded and answered with OK; modal
// dialogs are answered from timers armed before they open.

#include "window_fixture.h"

#include "forms/dateedit.h"
#include "forms/dbgrid.h"
#include "forms/pesquisa_instances.h"
#include "forms/pesquisaglobal5.h"
#include "platform/report/report.h"
#include "platform/report/viewer/report_viewer.h"
#include "printing/preview.h"
#include "shipping/report/shipping_report.h"
#include "shipping/window/controls.h"
#include "shipping/window/rexpedicao_linhas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <functional>

namespace {

using forms::TNumEdit;
using platform::ui::MessageKind;
using shipping::TF_RExpedicao;
using windowtest::column;
using windowtest::OpenWindow;
using windowtest::q;
using windowtest::scalar;
using windowtest::shown;
using windowtest::whenReady;

// The carriage return is part of the text, so the comparison is exact to the character. CheckTest
// also uses this message as proof that the checks passed, because it only appears once the print
// has gone on to look for rows.
const QString kSemDados = q("Não há nada para Imprimir ou Usuário sem permissões!\rPor favor verifique se seu usuário "
                            "pode visualizar todas as regiões de venda ou se tem permissão em pelo menos uma!");
// The same text serves both the load list and the order. Tests compare it in full, for a complaint
// on leaving the field as well as for one raised by the print itself.
const QString kSemItens = q("Atenção! O Romaneio ou Pedido não possui itens expedidos. Por favor, verifique!");

// Load lists and orders of a company that have shipped items (highest first).
QStringList shippedLoadLists(int empresa)
{
    // The joins drop an order unless at least one of its items has a row in ITEM_PEDIDO_LOTE,
    // which is what counts as shipped here. DISTINCT is needed because one load list can come back
    // once per lot of each item. The descending order makes value(0) the highest number.
    return column(q("SELECT DISTINCT P.SEQUENCIAL_ROMANEIO FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
                    "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO "
                    "AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND P.CODIGO_EMPRESA = %1 "
                    "ORDER BY P.SEQUENCIAL_ROMANEIO DESC")
                      .arg(empresa));
}

// Uses the same joins as shippedLoadLists but returns order numbers, which the order lookup needs
// so that it picks a code the window accepts without complaint.
QStringList shippedOrders(int empresa)
{
    return column(q("SELECT DISTINCT P.SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
                    "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO "
                    "AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND P.CODIGO_EMPRESA = %1 "
                    "ORDER BY P.SEQUENCIAL_PEDIDO DESC")
                      .arg(empresa));
}

// Format 'f' with no decimals keeps the code in full, so that it can be compared with the text of
// a grid cell. With the default format and its six significant digits, 1234567 would come out as
// 1.23457e+06.
QString code(double v) { return QString::number(v, 'f', 0); }

// Gives the focus to `w` and takes it away again, as a user leaving the field does.
void leave(QWidget* w)
{
    // The field must really hold the focus first, since clearFocus does nothing on a widget
    // without it and no leave handling would run. The events are processed after each step so that
    // whatever the focus change has queued is done before the caller checks labels or messages.
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    w->clearFocus();
    QCoreApplication::processEvents();
}

// Base of the tests here. A test calls open before it touches w, acts on the controls and then
// reads the result from the window or from recorded. The window is not opened in SetUp because the
// company, and in LanguageTest the language too, differs from case to case.
class WindowTest : public ::testing::Test {
protected:
    // The OpenWindow object owns the window and w is only a borrowed pointer into it, so w must
    // not be used once opened has been reset.
    void open(double empresa)
    {
        opened = std::make_unique<OpenWindow>(empresa);
        w = opened->window;
    }
    // Closes the window while the fixture is still whole, so a message raised during closing still
    // meets the recorder.
    void TearDown() override { opened.reset(); }

    // The texts of the messages shown so far.
    QStringList texts()
    {
        // Mostly feeds failure output: a test that expects silence joins these texts with a bar,
        // so that an unexpected message names itself in the log.
        QStringList out;
        for (const auto& m : recorded.messages())
            out << m.text;
        return out;
    }

    // Declared before opened, so it is in place before a window exists and is destroyed after it.
    // Message boxes are answered here, and without that a click that raises one would wait for a
    // user.
    testsupport::RecordMessages recorded;
    std::unique_ptr<OpenWindow> opened;
    TF_RExpedicao* w = nullptr;
};

// --- defaults ------------------------------------------------------------------------------

TEST_F(WindowTest, ShownWithTheDefaults)
{
    open(1);
    EXPECT_EQ(w->objectName(), q("F_RExpedicao"));
    EXPECT_EQ(w->windowTitle(), q("Relatório de Expedição"));
    EXPECT_EQ(w->width(), 547);
    // width() leaves the window frame out, while this height takes it in. outerHeight has to
    // report the same framed height.
    EXPECT_EQ(w->frameGeometry().height(), 630);
    EXPECT_EQ(w->outerHeight(), 630);

    // The companies the user may see, by name; the session's company selected.
    const QStringList companies = column(q("SELECT RAZAO_SOCIAL FROM (SELECT '('||TO_CHAR(CODIGO_EMPRESA,'09')||') '"
                                           "||RAZAO_SOCIAL RAZAO_SOCIAL FROM KORVO_FIS.EMPRESA "
                                           "WHERE KORVO.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1) ORDER BY RAZAO_SOCIAL"));
    // Guards the comparison below: if the query returned nothing, an empty list in the window
    // would match it and prove nothing. ModeTest relies on the same four companies.
    ASSERT_EQ(companies.size(), 4);
    QStringList listed;
    for (int i = 0; i < w->DBLookupComboBox1->count(); ++i)
        listed << w->DBLookupComboBox1->itemText(i);
    EXPECT_EQ(listed, companies);
    // The blank after the parenthesis comes from TO_CHAR with the mask '09', which reserves a
    // position for the sign: company 1 becomes ' 01' and the entry reads '( 01)'.
    EXPECT_EQ(w->DBLookupComboBox1->currentText(), q("( 01) FRIGORÍFICO BOI DOURADO LTDA"));
    EXPECT_EQ(w->empresaSelecionada(), 1);
    EXPECT_EQ(w->razaoSocialSelecionada(), q("( 01) FRIGORÍFICO BOI DOURADO LTDA"));

    // Only the load list is on; its row alone is usable and white.
    const std::pair<QCheckBox*, QWidget*> boxes[] = {{w->cbRegiao, w->nEdit6},
                                                     {w->cbRomaneio, w->nEdit1},
                                                     {w->cbPedido, w->nEdit2},
                                                     {w->cbAgente, w->nEdit5},
                                                     {w->cbCliente, w->nEdit4},
                                                     {w->cbProduto, w->nEdit3},
                                                     {w->cbLinhas, w->sEdit1},
                                                     {w->cbCaixa, w->sEdit4},
                                                     {w->cbOp, w->nEdit7},
                                                     {w->cbProducao, w->AdrockDateTimeEdit1},
                                                     {w->CbEtiqueta, w->cxDateEtiquetaFinal},
                                                     {w->cbMovimento, w->AdrockDateTimeEdit4},
                                                     {w->cbFaturamento, w->AdrockDateTimeEdit5},
                                                     {w->cbUnidadeFabril, w->sEdit2}};
    // The expected state follows from one rule: the box is the load list or it is not. A range
    // filter is represented by one of its two editors only, for example AdrockDateTimeEdit1 for
    // cbProducao.
    for (const auto& [box, field] : boxes) {
        const bool on = box == w->cbRomaneio;
        EXPECT_EQ(box->isChecked(), on) << box->objectName().toStdString();
        EXPECT_EQ(field->isEnabled(), on) << field->objectName().toStdString();
        EXPECT_EQ(field->palette().color(QPalette::Base), on ? QColor(Qt::white) : QColor(240, 240, 240))
            << field->objectName().toStdString();
    }
    EXPECT_TRUE(w->B_Romaneio->isEnabled());
    EXPECT_FALSE(w->B_Pedido->isEnabled());
    EXPECT_FALSE(w->B_Linhas->isEnabled());
    EXPECT_EQ(w->nEdit1->text(), q("0"));

    // Every date today at midnight, the movement's time included.
    const QDate today = QDate::currentDate();
    // These six editors hold a plain date, so both the value and the displayed text are checked
    // without a time part.
    for (forms::TDateEdit* e : {w->AdrockDateTimeEdit1, w->AdrockDateTimeEdit2, w->cxDateEtiquetaInicial,
                                w->cxDateEtiquetaFinal, w->AdrockDateTimeEdit5, w->AdrockDateTimeEdit6}) {
        EXPECT_EQ(e->date(), today) << e->objectName().toStdString();
        EXPECT_EQ(e->text(), today.toString(q("dd/MM/yyyy"))) << e->objectName().toStdString();
    }
    // The movement range carries a time, in the value as well as in the text. That matters at
    // print time, where two times on the same day can already make the range invalid.
    for (forms::TDateEdit* e : {w->AdrockDateTimeEdit3, w->AdrockDateTimeEdit4}) {
        EXPECT_EQ(e->dateTime(), QDateTime(today, QTime(0, 0))) << e->objectName().toStdString();
        EXPECT_EQ(e->text(), today.toString(q("dd/MM/yyyy 00:00:00"))) << e->objectName().toStdString();
    }

    EXPECT_EQ(w->rgTipoImpressaoNovo->title(), q("Tipo de Impressão"));
    EXPECT_EQ(w->rgTipoImpressaoNovo->button(0)->text(), q("Analítico"));
    EXPECT_EQ(w->rgTipoImpressaoNovo->button(1)->text(), q("Sintético"));
    EXPECT_EQ(w->rgTipoImpressaoNovo->itemIndex(), 0);
    EXPECT_EQ(w->rdgQuebra->title(), q("Quebra por"));
    EXPECT_EQ(w->rdgQuebra->button(0)->text(), q("Linha"));
    EXPECT_EQ(w->rdgQuebra->button(1)->text(), q("Pedido"));
    EXPECT_FALSE(w->rdgQuebra->isVisible());
    // The panel is sized from the break group even while the group is hidden, because a hidden
    // widget still reports its height.
    EXPECT_EQ(w->pnlBottom->height(), w->rdgQuebra->height() + 35);
    EXPECT_EQ(w->EdtNomeRelatorio->text(), q("Conferência de Expedição - Analítico"));
    EXPECT_EQ(w->cxColuna->count(), 2);
    EXPECT_EQ(w->cxColuna->itemText(0), q("Desossa/Embalagem"));
    EXPECT_EQ(w->cxColuna->itemText(1), q("Data Produção"));
    EXPECT_EQ(w->cxColuna->currentIndex(), 0);
    EXPECT_EQ(w->sEdit1->width(), 200);
    EXPECT_EQ(w->sEdit2->width(), 38);
    EXPECT_EQ(w->B_Romaneio->toolTip(), q("Pesquisa Romaneios"));
    EXPECT_EQ(w->B_Linhas->toolTip(), q("Busca Linhas"));
    EXPECT_EQ(w->b_Op->toolTip(), q("Pesquisa Produtos"));
    EXPECT_EQ(w->cbOp->text(), q("Ordem de Produção"));
    EXPECT_EQ(w->cbCaixa->text(), q("No. Caixa"));
    EXPECT_EQ(w->CheckBox1->text(), q("Imprimir Observação nos Pedidos"));
    EXPECT_EQ(w->cbCodRastreabilidade->text(), q("Imprimir Código de Rastreabilidade"));
    EXPECT_TRUE(recorded.messages().empty()) << texts().join(u'|').toStdString();
}

TEST_F(WindowTest, TabOrderFollowsTheRows)
{
    open(1);
    // Every control on so that each one can take the focus.
    for (QCheckBox* b : w->findChildren<QCheckBox*>())
        b->setChecked(true);
    // The production order filter is switched off again, as it locks the print type while it is
    // on. Its field nEdit7 is still expected below, because the focus chain also runs through
    // disabled widgets.
    w->cbOp->setChecked(false);
    const QStringList expected = {q("DBLookupComboBox1"),
                                  q("cbRegiao"),
                                  q("nEdit6"),
                                  q("cbRomaneio"),
                                  q("nEdit1"),
                                  q("cbPedido"),
                                  q("nEdit2"),
                                  q("cbAgente"),
                                  q("nEdit5"),
                                  q("cbCliente"),
                                  q("nEdit4"),
                                  q("cbProduto"),
                                  q("nEdit3"),
                                  q("cbLinhas"),
                                  q("sEdit1"),
                                  q("cbCaixa"),
                                  q("sEdit4"),
                                  q("cbOp"),
                                  q("nEdit7"),
                                  q("cbProducao"),
                                  q("AdrockDateTimeEdit1"),
                                  q("AdrockDateTimeEdit2"),
                                  q("CbEtiqueta"),
                                  q("cxDateEtiquetaInicial"),
                                  q("cxDateEtiquetaFinal"),
                                  q("cbMovimento"),
                                  q("AdrockDateTimeEdit3"),
                                  q("AdrockDateTimeEdit4"),
                                  q("cbFaturamento"),
                                  q("AdrockDateTimeEdit5"),
                                  q("AdrockDateTimeEdit6"),
                                  q("cbUnidadeFabril"),
                                  q("sEdit2"),
                                  q("CheckBox1"),
                                  q("cbCodRastreabilidade")};
    QStringList seen;
    QWidget* at = w->DBLookupComboBox1;
    // The focus chain is a ring that also passes through widgets the test does not care about, so
    // only expected names are collected, each at its first appearance. The limit of 400 steps ends
    // the walk when a name is missing, and the comparison then shows which one.
    for (int steps = 0; steps < 400 && seen.size() < expected.size(); ++steps, at = at->nextInFocusChain()) {
        if (expected.contains(at->objectName()) && !seen.contains(at->objectName()))
            seen << at->objectName();
    }
    EXPECT_EQ(seen, expected);
}

// --- company and order-entry mode ----------------------------------------------------------------

struct ModeCase {
    // The name becomes the suffix of the test name, so within a suite it must be unique and made
    // of letters, digits and underscores. The same holds for the other case tables here.
    const char* name;
    int empresa;
    const char* caption;
    const char* parameter;
    shipping::FilterMode mode;
};

// Each company is tested twice: once as the session's company when the window opens, and once
// chosen from the list in a window opened for another company.
class ModeTest : public WindowTest, public ::testing::WithParamInterface<ModeCase> {};

// Company 1 holds "R", 2 holds "E", 3 has no parameter row, 4 holds an empty value.
TEST_P(ModeTest, TheSessionCompanyDecidesTheModeWhenShown)
{
    open(GetParam().empresa);
    EXPECT_EQ(w->empresaSelecionada(), GetParam().empresa);
    EXPECT_EQ(w->cbRegiao->text(), q(GetParam().caption));
    // A missing row and an empty value are different cases. Company 3 has no row and is expected
    // to report R and Region, while company 4 has an empty value and is expected to report an
    // empty text and Team.
    EXPECT_EQ(w->filtroDigitacaoPedido(), q(GetParam().parameter));
    EXPECT_EQ(w->modo(), GetParam().mode);
}

TEST_P(ModeTest, ClosingTheCompanyListReloadsTheMode)
{
    // Starts on a company other than the one under test, so that choosing it is a real change:
    // company 1 is reached from 2, and 2, 3 and 4 are reached from 1.
    open(GetParam().empresa == 1 ? 2 : 1);
    w->cbRegiao->setChecked(true);
    w->nEdit6->setValue(3);
    QComboBox* combo = w->DBLookupComboBox1;
    // The code is turned into a list position through the item data, because the list is sorted by
    // name and the position says nothing about the code.
    combo->setCurrentIndex(combo->findData(double(GetParam().empresa)));
    // Closing the list is the event under test, so it is opened and closed again after the
    // selection has been set from code.
    combo->showPopup();
    combo->hidePopup();
    // Lets the event loop run for a moment, so that work queued by the closing list is done before
    // the checks.
    QTest::qWait(20);
    EXPECT_EQ(w->empresaSelecionada(), GetParam().empresa);
    EXPECT_EQ(w->cbRegiao->text(), q(GetParam().caption));
    EXPECT_EQ(w->modo(), GetParam().mode);
    // The number survives although it may now mean a team instead of a region: 3 was entered for
    // the first company and stays 3 after the change.
    EXPECT_EQ(w->nEdit6->value(), 3) << "the region / team code is kept";
    // Closing the list on the same company again reloads it just the same.
    combo->showPopup();
    combo->hidePopup();
    QTest::qWait(20);
    EXPECT_EQ(w->cbRegiao->text(), q(GetParam().caption));
}

INSTANTIATE_TEST_SUITE_P(Companies, ModeTest,
                         ::testing::Values(ModeCase{"region", 1, "Região", "R", shipping::FilterMode::Region},
                                           ModeCase{"team", 2, "Equipe", "E", shipping::FilterMode::Team},
                                           ModeCase{"no_parameter_row", 3, "Região", "R", shipping::FilterMode::Region},
                                           ModeCase{"empty_value", 4, "Equipe", "", shipping::FilterMode::Team}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- switching filters and the print type --------------------------------------------------------

TEST_F(WindowTest, UncheckingAFilterClearsCodesNamesAndTextsButKeepsDates)
{
    open(1);
    // One filter of each kind is taken: a code with a name label, a plain text and a date range.
    // The three react differently to being switched off.
    w->cbPedido->setChecked(true);
    w->cbLinhas->setChecked(true);
    w->CbEtiqueta->setChecked(true);
    EXPECT_TRUE(w->nEdit2->isEnabled());
    EXPECT_TRUE(w->B_Pedido->isEnabled());
    EXPECT_TRUE(w->cxDateEtiquetaInicial->isEnabled());
    EXPECT_EQ(w->nEdit2->palette().color(QPalette::Base), QColor(Qt::white));
    w->nEdit2->setValue(123);
    // The name is set directly instead of through a lookup, because only its clearing matters here
    // and no database row is needed.
    w->Label2->setText(q("SUL"));
    w->sEdit1->setText(q("1,3"));
    // Fixed dates instead of the defaults, so that a filter which put its dates back to today
    // would be noticed.
    const QDate start(2026, 11, 2), end(2026, 11, 30);
    w->cxDateEtiquetaInicial->setDate(start);
    w->cxDateEtiquetaFinal->setDate(end);

    w->cbPedido->setChecked(false);
    w->cbLinhas->setChecked(false);
    w->CbEtiqueta->setChecked(false);
    EXPECT_EQ(w->nEdit2->value(), 0);
    EXPECT_EQ(w->Label2->text(), QString());
    EXPECT_EQ(w->sEdit1->text(), QString());
    EXPECT_FALSE(w->nEdit2->isEnabled());
    EXPECT_FALSE(w->B_Pedido->isEnabled());
    EXPECT_FALSE(w->B_Linhas->isEnabled());
    EXPECT_FALSE(w->cxDateEtiquetaInicial->isEnabled());
    EXPECT_EQ(w->nEdit2->palette().color(QPalette::Base), QColor(240, 240, 240));
    EXPECT_EQ(w->cxDateEtiquetaInicial->palette().color(QPalette::Base), QColor(240, 240, 240));
    EXPECT_EQ(w->cxDateEtiquetaInicial->date(), start);
    EXPECT_EQ(w->cxDateEtiquetaFinal->date(), end);

    // Switched on again, the dates are where they were.
    w->CbEtiqueta->setChecked(true);
    EXPECT_EQ(w->cxDateEtiquetaInicial->date(), start);
    EXPECT_TRUE(w->cxDateEtiquetaFinal->isEnabled());
}

TEST_F(WindowTest, ThePrintTypeSetsHeightBreakAndTitle)
{
    open(1);
    // The box filter and a title of the user's own are filled in first, so the switch to the
    // summary has something to clear and something to overwrite.
    w->cbCaixa->setChecked(true);
    w->sEdit4->setText(q("123456789001"));
    w->EdtNomeRelatorio->setText(q("Meu título"));

    w->rgTipoImpressaoNovo->button(1)->click();
    EXPECT_EQ(w->rgTipoImpressaoNovo->itemIndex(), 1);
    EXPECT_TRUE(w->rdgQuebra->isVisible());
    // The frame is 42 pixels higher while the break group is visible, 672 against 630, and has to
    // return to exactly 630 when the analytic type is chosen again.
    EXPECT_EQ(w->frameGeometry().height(), 672);
    EXPECT_EQ(w->EdtNomeRelatorio->text(), q("Conferência de Expedição - Sintético"));
    EXPECT_FALSE(w->cbCaixa->isChecked()) << "the summary has no box filter";
    EXPECT_EQ(w->sEdit4->text(), QString());
    EXPECT_FALSE(w->sEdit4->isEnabled());
    EXPECT_EQ(w->escolha().layout, shipping::ReportLayout::Sintetico);
    EXPECT_EQ(w->escolha().templateId, shipping::TemplateId::Sintetico);

    // The traceability box changes the template but not the layout: the summary stays Sintetico as
    // a layout and its template becomes SinteticoRast.
    w->cbCodRastreabilidade->setChecked(true);
    w->rdgQuebra->button(1)->click();
    EXPECT_EQ(w->escolha().templateId, shipping::TemplateId::SinteticoRast);
    EXPECT_EQ(w->filtro().quebra, shipping::Quebra::Pedido);

    // A second title of the user's own shows that switching back replaces the text too, not just
    // the first change of type.
    w->EdtNomeRelatorio->setText(q("Outro título"));
    w->rgTipoImpressaoNovo->button(0)->click();
    EXPECT_FALSE(w->rdgQuebra->isVisible());
    EXPECT_EQ(w->frameGeometry().height(), 630);
    EXPECT_EQ(w->EdtNomeRelatorio->text(), q("Conferência de Expedição - Analítico"));
    // The test has not unchecked the traceability box, yet the analytic type is expected to give
    // plain Analitico. The box therefore has no say in the template of this layout.
    EXPECT_EQ(w->escolha().templateId, shipping::TemplateId::Analitico);
}

TEST_F(WindowTest, TheColumnChoiceRenamesTheProductionDateHeadingOfBothLayouts)
{
    open(1);
    // A missing label gives a marker text instead of a null pointer, so a renamed report item
    // fails the comparison with a readable message and does not crash the test.
    auto heading = [this](platform::report::Report& r, const char* name) {
        auto* label = r.item<platform::report::Label>(q(name));
        return label ? label->text() : q("<no such label>");
    };
    // Index 1 comes first because 0 is the default, and setting a combo box to the index it
    // already has emits no change. Going back to 0 afterwards then tests the other direction as a
    // real change.
    w->cxColuna->setCurrentIndex(1);
    EXPECT_EQ(heading(w->report().ppAnalitico(), "ppLabelProducaoA"), q("Data Produção"));
    EXPECT_EQ(heading(w->report().ppSintetico(), "ppLabelProducaoS"), q("Data Produção"));
    w->cxColuna->setCurrentIndex(0);
    EXPECT_EQ(heading(w->report().ppAnalitico(), "ppLabelProducaoA"), q("Desossa/Embalagem"));
    EXPECT_EQ(heading(w->report().ppSintetico(), "ppLabelProducaoS"), q("Desossa/Embalagem"));
}

TEST_F(WindowTest, TheProductionOrderFilterLocksTheAnalyticType)
{
    open(1);
    // Starts from the summary, because with the default type already analytic the switch forced by
    // the filter could not be seen.
    w->rgTipoImpressaoNovo->button(1)->click();
    ASSERT_EQ(w->rgTipoImpressaoNovo->itemIndex(), 1);

    // click() acts as a user does and emits clicked as well as toggled, while setChecked would
    // only emit toggled.
    w->cbOp->click();
    EXPECT_EQ(w->rgTipoImpressaoNovo->itemIndex(), 0);
    EXPECT_FALSE(w->rgTipoImpressaoNovo->isEnabled());
    EXPECT_FALSE(w->rdgQuebra->isVisible());
    EXPECT_EQ(w->EdtNomeRelatorio->text(), q("Conferência de Expedição - Analítico"));
    EXPECT_TRUE(w->nEdit7->isEnabled());

    w->cbOp->click();
    EXPECT_TRUE(w->rgTipoImpressaoNovo->isEnabled());
    EXPECT_EQ(w->rgTipoImpressaoNovo->itemIndex(), 0) << "unchecking does not switch back";
}

// --- print-time checks ---------------------------------------------------------------------------

struct CheckCase {
    const char* name;
    // Runs after the window has opened with its defaults, so a case only states what differs. The
    // load list filter stays on unless the case switches it off.
    std::function<void(TF_RExpedicao*)> setUp;
    const char* message;  // nullptr: the checks pass (the empty default load list then finds no rows)
    // Null together with message. The test returns before reading it in that case, so it is never
    // turned into a string.
    const char* focus;
};

class CheckTest : public WindowTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, ShowsItsMessageAndFocusesItsControl)
{
    open(1);
    GetParam().setUp(w);
    w->B_Visualiza->click();

    // Exactly one message is expected, so the checks have to stop at the first failure. A case
    // with two faults, such as production and invoicing both reversed, must not report both.
    ASSERT_EQ(recorded.messages().size(), 1u) << texts().join(u'|').toStdString();
    const auto& shown = recorded.messages().front();
    EXPECT_EQ(shown.kind, MessageKind::Information);
    // With the checks passed, the print goes on to the query, and the single message is then the
    // one about finding nothing. Focus and guard are not looked at in these cases.
    if (!GetParam().message) {
        EXPECT_EQ(shown.text, kSemDados);
        return;
    }
    EXPECT_EQ(shown.text, q(GetParam().message));
    // Must stop the test when nothing has the focus, as the next line dereferences the result.
    ASSERT_TRUE(w->focusWidget());
    EXPECT_EQ(w->focusWidget()->objectName(), q(GetParam().focus));
    EXPECT_FALSE(printing::F_Preview);
    EXPECT_FALSE(w->findChild<QProgressDialog*>(q("ProgressoImpressao")));
    EXPECT_FALSE(w->botaoClicado()) << "the guard is released after an aborted print";
}

// Sets both ends of a range in one call. The cases for reversed ranges pass the later day first,
// so that the start lies after the end.
void dates(forms::TDateEdit* a, QDate da, forms::TDateEdit* b, QDate db)
{
    a->setDate(da);
    b->setDate(db);
}

// Two neighbouring days give the smallest possible reversal for the filters that compare whole
// dates.
const QDate kD1(2026, 12, 1), kD2(2026, 12, 2);

INSTANTIATE_TEST_SUITE_P(
    Checks, CheckTest,
    ::testing::Values(
        CheckCase{"nothing_but_region_checked",
                  [](TF_RExpedicao* w) {
                      // The load list is on by default and would satisfy the check by itself, so
                      // it has to go before region can be shown not to count.
                      w->cbRomaneio->setChecked(false);
                      w->cbRegiao->setChecked(true);
                  },
                  "É Necessário escolher uma das opções!!!", "cbRomaneio"},
        CheckCase{"production_reversed",
                  [](TF_RExpedicao* w) {
                      // The load list is left on here, so the check for at least one filter passes
                      // and the date check is reached.
                      w->cbProducao->setChecked(true);
                      dates(w->AdrockDateTimeEdit1, kD2, w->AdrockDateTimeEdit2, kD1);
                  },
                  "Data de Produção Inválida!!!", "AdrockDateTimeEdit1"},
        CheckCase{"packaging_reversed",
                  [](TF_RExpedicao* w) {
                      // Packaging shares its message with production, so only the control that
                      // gets the focus tells the two checks apart.
                      w->CbEtiqueta->setChecked(true);
                      dates(w->cxDateEtiquetaInicial, kD2, w->cxDateEtiquetaFinal, kD1);
                  },
                  "Data de Produção Inválida!!!", "cxDateEtiquetaInicial"},
        CheckCase{"movement_reversed_by_the_time",
                  [](TF_RExpedicao* w) {
                      w->cbMovimento->setChecked(true);
                      // Both ends lie on the same day and differ by one minute, 10:00 against
                      // 9:59. A comparison of dates alone would take them as equal and let the
                      // range pass.
                      w->AdrockDateTimeEdit3->setDateTime(QDateTime(kD1, QTime(10, 0)));
                      w->AdrockDateTimeEdit4->setDateTime(QDateTime(kD1, QTime(9, 59)));
                  },
                  "Data de Movimentação Inválida!!!", "AdrockDateTimeEdit3"},
        CheckCase{"invoicing_reversed",
                  [](TF_RExpedicao* w) {
                      w->cbFaturamento->setChecked(true);
                      dates(w->AdrockDateTimeEdit5, kD2, w->AdrockDateTimeEdit6, kD1);
                  },
                  "Data de Faturamento Inválida!!!", "AdrockDateTimeEdit5"},
        CheckCase{"production_order_alone_without_number",
                  [](TF_RExpedicao* w) {
                      // With the load list off and nEdit7 left at its initial value, the
                      // production order filter stands alone without a number, which is not enough
                      // to print.
                      w->cbRomaneio->setChecked(false);
                      w->cbOp->setChecked(true);
                  },
                  "É Necessário escolher mais uma das opções ou informar um número de Ordem de Produção!!!", "cbOp"},
        CheckCase{"production_reversed_wins_over_invoicing",
                  [](TF_RExpedicao* w) {
                      // The invoicing range is spoiled before the production range, so the
                      // expected message follows from the order of the checks and not from the
                      // order in which the filters were switched on.
                      w->cbFaturamento->setChecked(true);
                      dates(w->AdrockDateTimeEdit5, kD2, w->AdrockDateTimeEdit6, kD1);
                      w->cbProducao->setChecked(true);
                      dates(w->AdrockDateTimeEdit1, kD2, w->AdrockDateTimeEdit2, kD1);
                  },
                  "Data de Produção Inválida!!!", "AdrockDateTimeEdit1"},
        CheckCase{"default_state_passes", [](TF_RExpedicao*) {}, nullptr, nullptr},
        CheckCase{"equal_dates_pass",
                  [](TF_RExpedicao* w) {
                      // All four range filters are on at once. Production, packaging and invoicing
                      // keep today at both ends, so a start equal to its end has to be accepted in
                      // each of them.
                      for (QCheckBox* b : {w->cbProducao, w->CbEtiqueta, w->cbMovimento, w->cbFaturamento})
                          b->setChecked(true);
                      const QDateTime at(kD1, QTime(8, 30));
                      // The movement ends share the time as well, 8:30 on the same day, which
                      // shows that its comparison accepts equal values down to the minute.
                      w->AdrockDateTimeEdit3->setDateTime(at);
                      w->AdrockDateTimeEdit4->setDateTime(at);
                  },
                  nullptr, nullptr},
        CheckCase{"region_does_not_count_but_another_filter_does",
                  [](TF_RExpedicao* w) {
                      w->cbRomaneio->setChecked(false);
                      w->cbRegiao->setChecked(true);
                      w->cbUnidadeFabril->setChecked(true);
                      // The case expects the message about no data, so this value has to stay one
                      // that matches nothing on the demo plant.
                      w->sEdit2->setText(q("999"));
                  },
                  nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnshippedCase {
    const char* name;
    bool focusedWhenPrinting;  // the print base takes the focus away first: the field's check runs
    bool leftBefore;           // the field was left (and complained) before the click
    // Number of error messages at the end of the case, counting both an earlier leave and the
    // print.
    std::size_t errors;
};

class UnshippedTest : public WindowTest, public ::testing::WithParamInterface<UnshippedCase> {};

// One complaint per action: when leaving the field fails as the print starts, the print ends
// with it; a complaint of an earlier leave does not stop a later print from checking again.
TEST_P(UnshippedTest, ALoadListWithoutShippedItemsStopsThePrint)
{
    open(1);
    // Setting the value from code does not move the focus, so by itself it triggers no check on
    // leaving. The number must not belong to a load list with shipped items.
    w->nEdit1->setValue(999999);
    if (GetParam().leftBefore)
        leave(w->nEdit1);
    if (GetParam().focusedWhenPrinting) {
        w->nEdit1->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Lets outstanding focus events finish, so that any message after this point belongs to the
    // click.
    QTest::qWait(10);
    w->B_Visualiza->click();
    // Typed and then printed gives one error, from the print. Printed from the field also gives
    // one, because the complaint on leaving ends the print. Left first and then printed gives two:
    // one for the leave and one for the new check.
    ASSERT_EQ(recorded.messages().size(), GetParam().errors) << texts().join(u'|').toStdString();
    for (const auto& m : recorded.messages()) {
        EXPECT_EQ(m.kind, MessageKind::Error);
        EXPECT_EQ(m.text, kSemItens);
        EXPECT_EQ(m.buttons, platform::ui::Ok);
    }
    EXPECT_FALSE(printing::F_Preview);
    EXPECT_FALSE(w->findChild<QProgressDialog*>(q("ProgressoImpressao")));
}

INSTANTIATE_TEST_SUITE_P(Ways, UnshippedTest,
                         ::testing::Values(UnshippedCase{"typed_then_printed", false, false, 1},
                                           UnshippedCase{"printed_from_the_field", true, false, 1},
                                           UnshippedCase{"left_then_printed", false, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- lookups and names ---------------------------------------------------------------------------

struct LookupCase {
    // The controls are given as pointers to members because the table is built before a window
    // exists. The test applies them to the window it has opened.
    const char* name;
    int empresa;
    QCheckBox* TF_RExpedicao::*box;
    TNumEdit* TF_RExpedicao::*edit;
    QToolButton* TF_RExpedicao::*button;
    QLabel* TF_RExpedicao::*label;
    // True opens the lookup with F3 in the field, false with the button beside it. The cases are
    // divided between the two ways instead of running each field twice.
    bool f3;
    const char* firstHeading;
    // Codes the test may pick (empty: the first row); the expected name of a code (%1).
    std::function<QStringList()> acceptable;
    // Fetches the expected name straight from the database, with the picked code in place of %1.
    // The product query puts it in quotes because it compares the code as text.
    const char* nameSql;
};

class LookupTest : public WindowTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTest, PickedCodeAndItsNameLandInTheRow)
{
    const LookupCase& c = GetParam();
    open(c.empresa);
    (w->*c.box)->setChecked(true);
    const QStringList acceptable = c.acceptable ? c.acceptable() : QStringList();
    QString picked, heading, sqlSeen;
    bool dialogShown = false;
    // Must be armed before the click or key press below, since that call only returns once the
    // modal dialog has closed. The callback runs inside it, which is why it can fill local
    // variables by reference.
    whenReady([] { return shown(forms::F_PesquisaGlobal5); },
              [&] {
                  forms::TF_PesquisaGlobal5* d = forms::F_PesquisaGlobal5;
                  dialogShown = d->isVisible();
                  forms::QueryModel* m = d->grid->queryModel();
                  // The model loads its rows in batches and rowCount only counts those already
                  // loaded, so without this loop an acceptable code further down would not be
                  // found.
                  while (m->canFetchMore({}))
                      m->fetchMore({});
                  heading = m->headerData(0, Qt::Horizontal).toString();
                  // Copied while the dialog is open, so that the failure message below can show
                  // the query without needing the dialog.
                  sqlSeen = d->Query.sqlText();
                  int row = 0;
                  if (!acceptable.isEmpty()) {
                      // The loop does its work in the condition and stops at the first acceptable
                      // code. If there is none, row ends up equal to rowCount, nothing is picked,
                      // and the assertion on picked reports it.
                      for (row = 0; row < m->rowCount() && !acceptable.contains(m->value(row, 0).asString()); ++row) {
                      }
                  }
                  if (row < m->rowCount()) {
                      d->grid->setCurrentRow(row);
                      picked = m->value(row, 0).asString();
                  }
                  // Pressed even when no row was found, because the dialog has to close for the
                  // calling click to return.
                  d->B_OK->click();
              });
    if (c.f3) {
        (w->*c.edit)->setFocus();
        QTest::keyClick(w->*c.edit, Qt::Key_F3);
    } else {
        (w->*c.button)->click();
    }
    ASSERT_TRUE(dialogShown);
    ASSERT_FALSE(picked.isEmpty()) << "no row to pick in " << sqlSeen.toStdString();
    EXPECT_EQ(heading, q(c.firstHeading));
    // Compares number with text: a picked 42 is stored as 42.0 and formatted back to '42'.
    EXPECT_EQ(code((w->*c.edit)->value()), picked);
    EXPECT_EQ((w->*c.label)->text(), scalar(q(c.nameSql).arg(picked)));
    // Needed besides the comparison above, which would also hold if the query and the label were
    // both empty.
    EXPECT_FALSE((w->*c.label)->text().isEmpty());
    EXPECT_TRUE(recorded.messages().empty()) << texts().join(u'|').toStdString();
}

// Load lists and orders are limited to shipped ones, because any other code raises an error
// message and the test demands silence. The remaining fields take the first row. For company 2 the
// region row is expected to offer teams, so its name comes from EQUIPE_VENDA.
INSTANTIATE_TEST_SUITE_P(
    Fields, LookupTest,
    ::testing::Values(LookupCase{"region_button",
                                 1,
                                 &TF_RExpedicao::cbRegiao,
                                 &TF_RExpedicao::nEdit6,
                                 &TF_RExpedicao::B_Regiao,
                                 &TF_RExpedicao::Label10,
                                 false,
                                 "Código",
                                 {},
                                 "SELECT NOME FROM KORVO_FIN.REGIAO_VENDA WHERE SEQUENCIAL_REGIAO_VENDA = %1"},
                      LookupCase{"region_team_f3",
                                 2,
                                 &TF_RExpedicao::cbRegiao,
                                 &TF_RExpedicao::nEdit6,
                                 &TF_RExpedicao::B_Regiao,
                                 &TF_RExpedicao::Label10,
                                 true,
                                 "Código",
                                 {},
                                 "SELECT DESCRICAO FROM KORVO_VEN.EQUIPE_VENDA WHERE ID_EQUIPE_VENDA = %1"},
                      LookupCase{"load_list_f3", 1, &TF_RExpedicao::cbRomaneio, &TF_RExpedicao::nEdit1,
                                 &TF_RExpedicao::B_Romaneio, &TF_RExpedicao::Label1, true, "Romaneio",
                                 [] { return shippedLoadLists(1); },
                                 "SELECT PLACA_VEICULO || ' - ' || TO_CHAR(DATA, 'DD/MM/YYYY') FROM KORVO_VEN.ROMANEIO "
                                 "WHERE SEQUENCIAL_ROMANEIO = %1"},
                      LookupCase{"load_list_team_button", 2, &TF_RExpedicao::cbRomaneio, &TF_RExpedicao::nEdit1,
                                 &TF_RExpedicao::B_Romaneio, &TF_RExpedicao::Label1, false, "Romaneio",
                                 [] { return shippedLoadLists(2); },
                                 "SELECT PLACA_VEICULO || ' - ' || TO_CHAR(DATA, 'DD/MM/YYYY') FROM KORVO_VEN.ROMANEIO "
                                 "WHERE SEQUENCIAL_ROMANEIO = %1"},
                      LookupCase{"order_button", 1, &TF_RExpedicao::cbPedido, &TF_RExpedicao::nEdit2,
                                 &TF_RExpedicao::B_Pedido, &TF_RExpedicao::Label2, false, "Pedido",
                                 [] { return shippedOrders(1); },
                                 "SELECT R.NOME FROM KORVO_VEN.PEDIDO P, KORVO_FIN.REGIAO_VENDA R WHERE "
                                 "P.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA AND P.SEQUENCIAL_PEDIDO = %1"},
                      LookupCase{"agent_f3",
                                 1,
                                 &TF_RExpedicao::cbAgente,
                                 &TF_RExpedicao::nEdit5,
                                 &TF_RExpedicao::B_Agente,
                                 &TF_RExpedicao::Label8,
                                 true,
                                 "Agente",
                                 {},
                                 "SELECT RAZAO_SOCIAL FROM KORVO_FIN.REPRESENTANTE WHERE CODIGO_REPRESENTANTE = %1"},
                      LookupCase{"customer_button",
                                 1,
                                 &TF_RExpedicao::cbCliente,
                                 &TF_RExpedicao::nEdit4,
                                 &TF_RExpedicao::B_Cliente,
                                 &TF_RExpedicao::Label6,
                                 false,
                                 "Código",
                                 {},
                                 "SELECT RAZAO_SOCIAL FROM KORVO_FIN.CLIENTE WHERE CODIGO_CLIENTE = %1"},
                      LookupCase{"product_f3",
                                 1,
                                 &TF_RExpedicao::cbProduto,
                                 &TF_RExpedicao::nEdit3,
                                 &TF_RExpedicao::B_Produto,
                                 &TF_RExpedicao::Label3,
                                 true,
                                 "Produto",
                                 {},
                                 "SELECT DESCRICAO FROM KORVO_VEN.PRODUTO WHERE CODIGO_PRODUTO = '%1'"},
                      LookupCase{"production_order_button",
                                 1,
                                 &TF_RExpedicao::cbOp,
                                 &TF_RExpedicao::nEdit7,
                                 &TF_RExpedicao::b_Op,
                                 &TF_RExpedicao::Label12,
                                 false,
                                 "Número",
                                 {},
                                 "SELECT DESCRICAO FROM KORVO_PCP.TABELA_PCP WHERE ID_TABELA_PCP = %1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ACancelledLookupChangesNothing)
{
    open(1);
    w->cbCliente->setChecked(true);
    w->nEdit4->setValue(7);
    // A made-up name that the database would not give for code 7, so a name looked up again after
    // the cancel would be noticed.
    w->Label6->setText(q("ANTES"));
    whenReady([] { return shown(forms::F_PesquisaGlobal5); }, [] { forms::F_PesquisaGlobal5->B_Cancela->click(); });
    w->B_Cliente->click();
    EXPECT_EQ(w->nEdit4->value(), 7);
    EXPECT_EQ(w->Label6->text(), q("ANTES"));
    EXPECT_TRUE(recorded.messages().empty());
}

TEST_F(WindowTest, OtherKeysDoNotOpenTheLookup)
{
    open(1);
    w->cbCliente->setChecked(true);
    // Should a key open the lookup after all, its loop is ended instead of hanging the test.
    bool opened = false;
    QTimer watch;
    // A repeating timer also fires inside the loop of a modal dialog, so a lookup opened by
    // mistake is recorded and cancelled within about 20 milliseconds.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (shown(forms::F_PesquisaGlobal5)) {
            opened = true;
            forms::F_PesquisaGlobal5->B_Cancela->click();
        }
    });
    watch.start(20);
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F4, Qt::Key_5})
        QTest::keyClick(w->nEdit4, key);
    // Gives the timer time for several ticks after the last key, so that a lookup opened with a
    // delay is still caught before the verdict.
    QTest::qWait(60);
    EXPECT_FALSE(opened);
    // Only the ending is compared, so it does not matter whether the typed digit replaces the
    // initial 0 or is added after it.
    EXPECT_TRUE(w->nEdit4->text().endsWith(u'5')) << "other keys reach the field";
}

TEST_F(WindowTest, LeavingACodeFieldShowsItsNameOrTheZeroText)
{
    open(1);
    w->cbRegiao->setChecked(true);
    w->cbOp->setChecked(true);
    // Company 1 works with regions, so code 2 has to be resolved as a region and not as a team.
    w->nEdit6->setValue(2);
    leave(w->nEdit6);
    EXPECT_EQ(w->Label10->text(), q("SUDESTE"));
    w->nEdit6->setValue(0);
    leave(w->nEdit6);
    EXPECT_EQ(w->Label10->text(), q("<Todas>"));
    w->nEdit7->setValue(0);
    leave(w->nEdit7);
    // The text for zero differs from field to field: the region shows '<Todas>', while the
    // production order shows a single blank, which is not the same as an empty label.
    EXPECT_EQ(w->Label12->text(), q(" "));
    w->cbCliente->setChecked(true);
    // An unknown customer is not an error. The name is emptied without a message, whereas a load
    // list or order without shipped items complains and keeps its old name.
    w->nEdit4->setValue(987654);
    leave(w->nEdit4);
    EXPECT_EQ(w->Label6->text(), QString()) << "a code that matches nothing shows no name";
    EXPECT_EQ(w->nEdit4->value(), 987654);
    EXPECT_TRUE(recorded.messages().empty()) << texts().join(u'|').toStdString();
}

TEST_F(WindowTest, LeavingALoadListOrOrderWithoutShippedItemsKeepsTheOldName)
{
    open(1);
    // value(0) gives an empty string when the list is empty, so missing demo data stops the test
    // at the next line instead of reading past the end.
    const QString shipped = shippedLoadLists(1).value(0);
    ASSERT_FALSE(shipped.isEmpty());
    w->nEdit1->setValue(shipped.toDouble());
    leave(w->nEdit1);
    const QString name = w->Label1->text();
    EXPECT_FALSE(name.isEmpty());
    // The recorder keeps its messages for the whole test, so the positions used below are only
    // right if nothing has been recorded up to here.
    ASSERT_TRUE(recorded.messages().empty()) << texts().join(u'|').toStdString();

    w->nEdit1->setValue(999999);
    leave(w->nEdit1);
    ASSERT_EQ(recorded.messages().size(), 1u);
    EXPECT_EQ(recorded.messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(recorded.messages()[0].text, kSemItens);
    EXPECT_EQ(recorded.messages()[0].buttons, platform::ui::Ok);
    EXPECT_EQ(w->Label1->text(), name);
    EXPECT_EQ(w->nEdit1->value(), 999999) << "the code stays in the field";

    // The order row is off by default, and a disabled field cannot take the focus, so leaving it
    // would check nothing.
    w->cbPedido->setChecked(true);
    w->Label2->setText(q("ANTERIOR"));
    w->nEdit2->setValue(999999);
    leave(w->nEdit2);
    // Counts the load list's message as well, which is why the complaint about the order is at
    // position 1.
    ASSERT_EQ(recorded.messages().size(), 2u);
    EXPECT_EQ(recorded.messages()[1].text, kSemItens);
    EXPECT_EQ(w->Label2->text(), q("ANTERIOR"));
}

// --- the product-line dialog ---------------------------------------------------------------------

class LinesTest : public WindowTest {
protected:
    // Opens the dialog from the window; `inside` runs while it is shown.
    void runDialog(const std::function<void(shipping::TF_RExpedicaoLinhas*)>& inside)
    {
        // Shows that the callback really ran. Without it, a button that opened nothing would let
        // the remaining checks pass.
        bool ran = false;
        whenReady([] { return shown(shipping::F_RExpedicaoLinhas); },
                  [&] {
                      ran = true;
                      inside(shipping::F_RExpedicaoLinhas);
                  });
        // Returns only after the dialog has closed, so whatever is passed as inside has to close
        // it, with OK, Sair or Esc.
        w->B_Linhas->click();
        EXPECT_TRUE(ran);
        EXPECT_EQ(shipping::F_RExpedicaoLinhas, nullptr) << "released after it closes";
        // The global pointer being null does not prove that the dialog was destroyed, so the
        // window's children are searched as well.
        EXPECT_TRUE(w->findChildren<shipping::TF_RExpedicaoLinhas*>().isEmpty());
    }
    // Finds a line by the text in the first column, the code, and gives -1 when no row has it.
    static int rowOf(shipping::TF_RExpedicaoLinhas* d, const QString& code)
    {
        forms::QueryModel* m = d->DBGrid1->queryModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->value(r, 0).asString() == code)
                return r;
        return -1;
    }
    // A key pressed as a person presses it: in the dialog once it is the active window. Its
    // shortcuts (Esc) work only then, and a busy machine delivers the window activations
    // late: the dialog may be shown while the report window is still the active one.
    static void pressInDialog(shipping::TF_RExpedicaoLinhas* d, Qt::Key key)
    {
        // Polls for up to 20000 milliseconds but goes on as soon as the dialog is active, so the
        // long limit costs nothing on a fast machine.
        ASSERT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }, 20000))
            << "the dialog never became the active window";
        QTest::keyClick(d->DBGrid1, key);
    }
    static void ctrlClick(shipping::TF_RExpedicaoLinhas* d, int row)
    {
        // visualRect is given in viewport coordinates, so the click goes to the viewport and not
        // to the grid. Ctrl toggles the clicked row and leaves the other marks in place, which a
        // plain click would not do.
        const QRect cell = d->DBGrid1->visualRect(d->DBGrid1->queryModel()->index(row, 1));
        QTest::mouseClick(d->DBGrid1->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    }
};

TEST_F(LinesTest, ListsEveryLineByDescription)
{
    open(1);
    w->cbLinhas->setChecked(true);
    QStringList codes, headings;
    std::vector<int> widths;
    QString title;
    int height = 0;
    int inkFrom = -1;
    // The values are copied into local variables because the dialog is released when it closes,
    // and the comparisons follow after that.
    runDialog([&](shipping::TF_RExpedicaoLinhas* d) {
        title = d->windowTitle();
        height = d->height();
        forms::QueryModel* m = d->DBGrid1->queryModel();
        for (int r = 0; r < m->rowCount(); ++r)
            codes << m->value(r, 0).asString();
        for (int c = 0; c < m->columnCount(); ++c) {
            headings << m->headerData(c, Qt::Horizontal).toString();
            widths.push_back(d->DBGrid1->columnWidth(c));
        }
        // Where the first code's ink starts inside its 40-pixel cell.
        const QImage picture = d->DBGrid1->viewport()->grab().toImage();
        // Three pixels are cut off on each side so that the grid lines do not count as ink.
        const QRect cell = d->DBGrid1->visualRect(m->index(0, 0)).adjusted(3, 3, -3, -3);
        // Scans column by column from the left. The break only leaves the inner loop, and the test
        // on inkFrom then ends the outer one.
        for (int x = cell.left(); x <= cell.right() && inkFrom < 0; ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (qGray(picture.pixel(x, y)) < 128) {
                    // The 3 puts back the margin cut off above, so the distance counts from the
                    // real edge of the cell. Ink 25 pixels inside the trimmed area gives 28.
                    inkFrom = x - cell.left() + 3;
                    break;
                }
        EXPECT_TRUE(d->DBGrid1->selectionModel()->selectedRows().isEmpty()) << "nothing marked at first";
        d->B_Sair->click();
    });
    EXPECT_EQ(title, q("Linhas de Produtos"));
    EXPECT_EQ(height, 324);
    EXPECT_EQ(codes, column(q("SELECT CODIGO_LINHA FROM KORVO_VEN.LINHA ORDER BY DESCRICAO")));
    EXPECT_EQ(headings, (QStringList{q("Código"), q("Descrição"), q("Sigla")}));
    EXPECT_EQ(widths, (std::vector<int>{40, 200, 40}));
    // Ink that starts beyond the middle of the 40-pixel column means right alignment. The initial
    // -1, for no ink at all, fails here too.
    EXPECT_GT(inkFrom, 20) << "codes are right-aligned";
}

TEST_F(LinesTest, MarkedLinesArriveInGridOrder)
{
    open(1);
    w->cbLinhas->setChecked(true);
    runDialog([&](shipping::TF_RExpedicaoLinhas* d) {
        const int three = rowOf(d, q("3")), one = rowOf(d, q("1"));
        ASSERT_GT(three, one) << "line 1 comes before line 3 by description";
        ctrlClick(d, three);
        ctrlClick(d, one);
        d->SpeedButton2->click();
    });
    EXPECT_EQ(w->sEdit1->text(), q("1,3"));
}

TEST_F(LinesTest, SelectAllGivesEveryCodeWithoutSpaces)
{
    open(1);
    w->cbLinhas->setChecked(true);
    runDialog([&](shipping::TF_RExpedicaoLinhas* d) {
        d->SpeedButton1->click();
        d->SpeedButton2->click();
    });
    // An exact comparison, so a blank after a comma or a different order of the lines would fail.
    EXPECT_EQ(w->sEdit1->text(), column(q("SELECT CODIGO_LINHA FROM KORVO_VEN.LINHA ORDER BY DESCRICAO")).join(u','));
}

TEST_F(LinesTest, OkWithoutSelectionEmptiesAndOtherExitsKeep)
{
    open(1);
    w->cbLinhas->setChecked(true);
    // A value already in the field, which none of the actions in the dialog would produce by
    // chance, tells a kept text from a rewritten one.
    w->sEdit1->setText(q("7"));
    runDialog([&](shipping::TF_RExpedicaoLinhas* d) {
        // A row is marked before Esc, so the test covers marks that must be dropped and not just
        // an untouched dialog.
        ctrlClick(d, 0);
        pressInDialog(d, Qt::Key_Escape);
    });
    EXPECT_EQ(w->sEdit1->text(), q("7")) << "Esc leaves the field alone";
    runDialog([&](shipping::TF_RExpedicaoLinhas* d) {
        d->SpeedButton1->click();
        d->B_Sair->click();
    });
    EXPECT_EQ(w->sEdit1->text(), q("7")) << "Sair leaves the field alone";
    // OK with nothing marked is a valid answer, meaning no lines, so it has to overwrite the 7
    // that the other two exits left alone.
    runDialog([&](shipping::TF_RExpedicaoLinhas* d) { d->SpeedButton2->click(); });
    EXPECT_EQ(w->sEdit1->text(), QString());
}

TEST_F(LinesTest, F3InTheLineFieldOpensTheDialog)
{
    open(1);
    w->cbLinhas->setChecked(true);
    w->sEdit1->setFocus();
    bool opened = false;
    // Armed directly instead of through runDialog, because that helper opens the dialog with the
    // button and the key is what matters here.
    whenReady([] { return shown(shipping::F_RExpedicaoLinhas); },
              [&] {
                  opened = true;
                  shipping::F_RExpedicaoLinhas->B_Sair->click();
              });
    QTest::keyClick(w->sEdit1, Qt::Key_F3);
    EXPECT_TRUE(opened);
}

// --- the print action ----------------------------------------------------------------------------

TEST_F(WindowTest, CancelInTheProgressDialogEndsThePrintQuietly)
{
    open(1);
    const QString shipped = shippedLoadLists(1).value(0);
    w->nEdit1->setValue(shipped.toDouble());
    bool progressSeen = false;
    // No events are processed between this line and the click, so the timer fires during the
    // print, the first time the print lets events through. If the progress dialog were not up by
    // then, progressSeen would stay false and the test would fail.
    QTimer::singleShot(0, w, [&] {
        auto* p = w->findChild<QProgressDialog*>(q("ProgressoImpressao"));
        progressSeen = p && p->isVisible();
        if (p)
            p->cancel();
    });
    w->B_Visualiza->click();
    EXPECT_TRUE(progressSeen);
    EXPECT_TRUE(recorded.messages().empty()) << texts().join(u'|').toStdString();
    EXPECT_FALSE(printing::F_Preview);
    EXPECT_FALSE(w->findChild<QProgressDialog*>(q("ProgressoImpressao")));
    EXPECT_FALSE(w->botaoClicado());
}

TEST_F(WindowTest, ThePrintButtonGoesToThePrinterNotThePreview)
{
    open(1);
    const QString shipped = shippedLoadLists(1).value(0);
    w->nEdit1->setValue(shipped.toDouble());
    bool asked = false, progressUp = false;
    int lastPage = 0;
    // The printer dialog is recognised by its type as the active modal widget, since the window
    // offers no pointer to it as it does for its own dialogs.
    whenReady([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [&] {
                  auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                  asked = true;
                  // The pages must have been laid out before the dialog opens, or there would be
                  // no upper limit to offer.
                  lastPage = d->maxPage();
                  progressUp = w->findChild<QProgressDialog*>(q("ProgressoImpressao")) != nullptr;
                  // Declining ends the print without a printer being used. The checks below expect
                  // the same quiet ending as for a cancelled progress dialog.
                  d->reject();
              });
    w->B_Imprime->click();
    EXPECT_TRUE(asked) << "the printer's dialog comes first";
    EXPECT_GE(lastPage, 1) << "offered the pages laid out";
    EXPECT_TRUE(progressUp);
    EXPECT_FALSE(printing::F_Preview);
    EXPECT_FALSE(w->findChild<QProgressDialog*>(q("ProgressoImpressao")));
    EXPECT_TRUE(recorded.messages().empty()) << texts().join(u'|').toStdString();
}

struct PreviewCase {
    const char* name;
    // Index of the print type button: 0 for the analytic layout, 1 for the summary.
    int tipo;
    std::function<void(TF_RExpedicao*)> setUp;
};

class PreviewTest : public WindowTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewTest, TheChosenLayoutReachesThePreview)
{
    open(1);
    const QString shipped = shippedLoadLists(1).value(0);
    ASSERT_FALSE(shipped.isEmpty());
    w->nEdit1->setValue(shipped.toDouble());
    leave(w->nEdit1);
    w->rgTipoImpressaoNovo->button(GetParam().tipo)->click();
    // Runs after the type has been chosen, because the break option used by the summary case
    // belongs to that type and its group is hidden until then.
    GetParam().setUp(w);
    QString shownTitle;
    platform::report::Report* shownReport = nullptr;
    QWidget* previewParent = nullptr;
    int pages = 0;
    whenReady([] { return shown(printing::F_Preview); },
              [&] {
                  // The report is kept as a pointer and later compared by address with the
                  // window's two reports, so a copy of the right layout would not pass.
                  shownReport = printing::F_Preview->ppViewer1->report();
                  previewParent = printing::F_Preview->parentWidget();
                  EXPECT_FALSE(w->findChild<QProgressDialog*>(q("ProgressoImpressao")))
                      << "the progress dialog is gone once the preview shows";
                  // Gives the viewer time to build its pages before they are counted.
                  QTest::qWait(300);
                  pages = printing::F_Preview->ppViewer1->pageCount();
                  // Closing the preview lets the click that opened it return, so the checks after
                  // that click see the state once printing is over.
                  printing::F_Preview->close();
              });
    w->B_Visualiza->click();
    EXPECT_TRUE(recorded.messages().empty()) << texts().join(u'|').toStdString();
    ASSERT_TRUE(shownReport);
    const bool sintetico = GetParam().tipo == 1;
    EXPECT_EQ(shownReport, sintetico ? &w->report().ppSintetico() : &w->report().ppAnalitico());
    EXPECT_EQ(previewParent, w) << "the preview belongs to the report window";
    EXPECT_GE(pages, 1);
    EXPECT_FALSE(printing::F_Preview) << "released after it closes";
    // The guard must be free and the window enabled again, otherwise the user could not start a
    // second print after looking at the first.
    EXPECT_FALSE(w->botaoClicado());
    EXPECT_TRUE(w->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PreviewTest,
                         ::testing::Values(PreviewCase{"analitico", 0, [](TF_RExpedicao*) {}},
                                           PreviewCase{"sintetico_by_order", 1,
                                                       [](TF_RExpedicao* w) {
                                                           // Sets the break to order and switches on the order
                                                           // remarks, so the summary is also laid out with
                                                           // options that are off by default.
                                                           w->rdgQuebra->button(1)->click();
                                                           w->CheckBox1->setChecked(true);
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- language ------------------------------------------------------------------------------

struct LanguageCase {
    const char* name;
    // The number handed to the host session: 1 for Portuguese, 2 for Spanish and 3 for English in
    // the cases below.
    int language;
    const char16_t* texts[6];  // B_Visualiza, its hint, B_Imprime, B_Sair, its hint, Qt's Yes
};

class LanguageTest : public WindowTest, public ::testing::WithParamInterface<LanguageCase> {};

// The host's language reaches the report window's toolbar and Qt's own buttons; the window's
// own caption and the preview stay Portuguese.
TEST_P(LanguageTest, TheToolbarAndQtsTextsFollowTheHostsLanguage)
{
    const LanguageCase& c = GetParam();
    // Fills the same members as open(), which has no language argument, so TearDown closes this
    // window like the others.
    opened = std::make_unique<OpenWindow>(1, c.language);
    w = opened->window;
    EXPECT_EQ(w->B_Visualiza->text(), QString::fromUtf16(c.texts[0]));
    EXPECT_EQ(w->B_Visualiza->toolTip(), QString::fromUtf16(c.texts[1]));
    EXPECT_EQ(w->B_Imprime->text(), QString::fromUtf16(c.texts[2]));
    EXPECT_EQ(w->B_Sair->text(), QString::fromUtf16(c.texts[3]));
    EXPECT_EQ(w->B_Sair->toolTip(), QString::fromUtf16(c.texts[4]));
    EXPECT_EQ(w->windowTitle(), q("Relatório de Expedição"));
    // The box is never shown. Setting its standard buttons is enough to create them, and their
    // texts reveal the translation in force for Qt.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf16(c.texts[5]));

    const QString shipped = shippedLoadLists(1).value(0);
    w->nEdit1->setValue(shipped.toDouble());
    leave(w->nEdit1);
    QString previewExit;
    whenReady([] { return shown(printing::F_Preview); },
              [&] {
                  previewExit = printing::F_Preview->B_Sair->text();
                  printing::F_Preview->close();
              });
    w->B_Visualiza->click();
    // The same text is expected in all three languages. In the Spanish case the window's own
    // button reads '&Salir' while the one in the preview stays '&Sair'.
    EXPECT_EQ(previewExit, q("&Sair"));
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest,
                         ::testing::Values(LanguageCase{"portuguese",
                                                        1,
                                                        {u"&Visualiza", u"Exibir o relatório em vídeo", u"&Imprime",
                                                         u"&Sair", u"Fechar a janela", u"&Sim"}},
                                           LanguageCase{"spanish",
                                                        2,
                                                        {u"&Ver", u"Vea el informe en video", u"&Imprime", u"&Salir",
                                                         u"Cierre la ventana", u"&Sí"}},
                                           LanguageCase{"english",
                                                        3,
                                                        {u"&View", u"View the report on video", u"&Print", u"E&xit",
                                                         u"Close the window", u"&Yes"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ClosingTheWindowClosesTheShippingQuery)
{
    open(1);
    const QString shipped = shippedLoadLists(1).value(0);
    w->nEdit1->setValue(shipped.toDouble());
    // The preview is closed as soon as it appears. The print is only needed to open the query with
    // real rows.
    whenReady([] { return shown(printing::F_Preview); }, [] { printing::F_Preview->close(); });
    w->B_Visualiza->click();
    // Establishes that the query outlives the preview. If it were already closed here, the check
    // after closing the window would prove nothing.
    ASSERT_TRUE(w->report().Q_Expedicao().active());
    // Only closes the window. The object still belongs to opened until TearDown, so its report can
    // be asked afterwards.
    w->close();
    EXPECT_FALSE(w->report().Q_Expedicao().active());
}

}  // namespace
