// The whole road on a database server: the host's connection to the PostgreSQL plant handed
// to the module through DBSync, the report window opened on it, a load list previewed. The
// same plant copied to the server gives the same report as the embedded one.
#include "tests/shipping/window/server_plant.h"

#include "platform/report/report.h"
#include "platform/report/viewer/report_viewer.h"
#include "printing/preview.h"
#include "shipping/report/print_action.h"
#include "shipping/report/shipping_report.h"

#include "shipping/window/controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

using namespace windowtest;
using shipping::TF_RExpedicao;

namespace {

void leave(QWidget* w)
{
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    w->clearFocus();
    QCoreApplication::processEvents();
}

struct Previewed {
    QString messages;  // what the window said instead, if anything
    QString romaneioName;
    int pages = 0;
    shipping::ShippingReport::Totals totals;
};

// Opens the window on `plant`, picks the company's first shipped load list and previews
// the chosen layout.
Previewed preview(const platform::db::ParamList& plant, int tipo)
{
    testsupport::RecordMessages recorded;
    OpenWindow opened(plant, 1);
    TF_RExpedicao* w = opened.window;
    const QString romaneio = scalar(
        q("SELECT MIN(P.SEQUENCIAL_ROMANEIO) FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ITEM_PEDIDO IP, "
          "KORVO_VEN.ITEM_PEDIDO_LOTE IPL WHERE IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO "
          "AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND P.CODIGO_EMPRESA = 1"));
    Previewed out;
    if (romaneio.isEmpty()) {
        out.messages = q("no shipped load list");
        return out;
    }
    w->nEdit1->setValue(romaneio.toDouble());
    leave(w->nEdit1);
    out.romaneioName = w->Label1->text();
    w->rgTipoImpressaoNovo->button(tipo)->click();
    whenReady([] { return shown(printing::F_Preview); },
              [&] {
                  // The viewer lays the pages out as the event loop turns; the count and the totals
                  // are the report's once it has laid out the last one.
                  EXPECT_TRUE(QTest::qWaitFor(
                      [] { return printing::F_Preview->executed() && !printing::F_Preview->ppViewer1->generating(); },
                      60000));
                  out.pages = printing::F_Preview->ppViewer1->pageCount();
                  printing::F_Preview->close();
              });
    w->B_Visualiza->click();
    out.totals = w->report().totalGeral();
    for (const auto& m : recorded.messages())
        out.messages += m.text + u'|';
    return out;
}

class WindowOnServer : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { server_ = demoPlantOnServer(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { KORVO_REQUIRE_POSTGRES(); }

    static std::unique_ptr<korvo_test::PostgresDatabase> server_;
};

std::unique_ptr<korvo_test::PostgresDatabase> WindowOnServer::server_;

TEST_P(WindowOnServer, PreviewsTheSameReportAsTheEmbeddedPlant)
{
    const Previewed embedded = preview(demoPlant().params(), GetParam());
    const Previewed server = preview(server_->paramsAs(q("KORVO"), server_->runPassword()), GetParam());
    ASSERT_TRUE(embedded.messages.isEmpty()) << embedded.messages.toStdString();
    ASSERT_TRUE(server.messages.isEmpty()) << server.messages.toStdString();
    EXPECT_FALSE(server.romaneioName.isEmpty()) << "the load list's name comes from the server";
    EXPECT_EQ(server.romaneioName, embedded.romaneioName);
    EXPECT_GE(server.pages, 1);
    EXPECT_EQ(server.pages, embedded.pages);
    EXPECT_GT(server.totals.peso, 0);
    EXPECT_NEAR(server.totals.peso, embedded.totals.peso, 1e-6);
    EXPECT_NEAR(server.totals.pesoBruto, embedded.totals.pesoBruto, 1e-6);
    EXPECT_EQ(server.totals.qtdeLote, embedded.totals.qtdeLote);
    EXPECT_EQ(server.totals.quantidade, embedded.totals.quantidade);
}

// A code typed into its field and left with Tab, as a person does: the name beside it,
// and the name the window hands to the report's header.
struct TypedCode {
    QCheckBox* TF_RExpedicao::*option;
    forms::TNumEdit* TF_RExpedicao::*edit;
    QLabel* TF_RExpedicao::*label;
    QString shipping::NameDisplays::*headerName;
    int code;
    const char* name;  // empty: the login may not see the code
};

struct LoginCodes {
    const char* login;
    int empresa;  // 1: region mode, 2: team mode
    std::vector<TypedCode> codes;
};

TypedCode customer(int code, const char* name)
{
    return {&TF_RExpedicao::cbCliente,
            &TF_RExpedicao::nEdit4,
            &TF_RExpedicao::Label6,
            &shipping::NameDisplays::cliente,
            code,
            name};
}
TypedCode agent(int code, const char* name)
{
    return {&TF_RExpedicao::cbAgente,
            &TF_RExpedicao::nEdit5,
            &TF_RExpedicao::Label8,
            &shipping::NameDisplays::agente,
            code,
            name};
}
TypedCode regionOrTeam(int code, const char* name)
{
    return {&TF_RExpedicao::cbRegiao,
            &TF_RExpedicao::nEdit6,
            &TF_RExpedicao::Label10,
            &shipping::NameDisplays::regiao,
            code,
            name};
}

// Demo plant: VENDEDOR sees regions 1 and 3, EQUIPE_SP team 1, KORVO everything.
const LoginCodes kTypedCodes[] = {
    {"VENDEDOR",
     1,
     {customer(34, ""), customer(15, "HIPERMERCADO SANTA LÚCIA S.A."), agent(16, ""), regionOrTeam(2, ""),
      regionOrTeam(3, "NORDESTE")}},
    {"EQUIPE_SP", 2, {customer(17, ""), customer(49, "RESTAURANTE DOIS IRMÃOS S.A."), regionOrTeam(2, "")}},
    {"KORVO", 1, {customer(34, "AÇOUGUE ESTRELA S.A."), regionOrTeam(2, "SUDESTE")}},
};

void expectTypedNames(const char* engine, const std::function<platform::db::ParamList(const QString&)>& plantAs)
{
    for (const LoginCodes& l : kTypedCodes) {
        testsupport::RecordMessages recorded;
        OpenWindow opened(plantAs(QString::fromLatin1(l.login)), l.empresa);
        TF_RExpedicao* w = opened.window;
        for (const TypedCode& c : l.codes) {
            SCOPED_TRACE(std::string(engine) + " " + l.login + " code " + std::to_string(c.code));
            forms::TNumEdit* edit = w->*c.edit;
            if (!(w->*c.option)->isChecked())
                (w->*c.option)->click();
            ASSERT_TRUE(edit->isEnabled());
            edit->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            edit->selectAll();
            QTest::keyClicks(edit, QString::number(c.code));
            QTest::keyClick(edit, Qt::Key_Tab);
            QCoreApplication::processEvents();
            ASSERT_FALSE(edit->hasFocus());
            ASSERT_EQ(edit->value(), c.code);
            EXPECT_EQ((w->*c.label)->text().toStdString(), c.name);
            const shipping::PrintInput printed = w->printInput();
            ASSERT_TRUE(printed.names.has_value());
            EXPECT_EQ(((*printed.names).*c.headerName).toStdString(), c.name);
        }
        for (const auto& m : recorded.messages())
            ADD_FAILURE() << m.text.toStdString();
    }
}

TEST(TypedCodeNames, FollowTheLoginsPermissionOnTheEmbeddedPlant)
{
    expectTypedNames("embedded", [](const QString& login) { return demoPlant().params(login); });
}

class TypedCodeNamesOnServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = demoPlantOnServer(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { KORVO_REQUIRE_POSTGRES(); }

    static std::unique_ptr<korvo_test::PostgresDatabase> server_;
};

std::unique_ptr<korvo_test::PostgresDatabase> TypedCodeNamesOnServer::server_;

TEST_F(TypedCodeNamesOnServer, FollowTheLoginsPermission)
{
    expectTypedNames("server", [](const QString& login) { return server_->paramsAs(login, server_->runPassword()); });
}

INSTANTIATE_TEST_SUITE_P(Layouts, WindowOnServer, ::testing::Values(0, 1), [](const auto& info) {
    return info.param == 0 ? std::string("analitico") : std::string("sintetico");
});

}  // namespace
