// The names beside the window's code fields, and the names the report prints in its
// header, show a customer, agent, region, team, order or load list only to a login whose
// lookup of that field would offer the code: on the embedded plant and on the server.

#include "shipping/report/print_action.h"
#include "shipping/report/shipping_layouts.h"
#include "shipping/report/shipping_report.h"

#include "plantdb/generator.h"
#include "plantdb/postgres_plant.h"
#include "platform/db/database.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/query.h"
#include "session/server_helpers.h"
#include "tests/shipping/demo_plant.h"
#include "tests/support/postgres_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <variant>

namespace {

using namespace shipping;
using platform::db::Database;
using platform::db::ParamList;
using platform::db::Query;
using shipping::test::demoPlantPath;

// The module's session on a plant as `login`, on company `empresa`.
std::unique_ptr<Database> sessionAs(const ParamList& params, int empresa)
{
    auto db = std::make_unique<Database>(QStringLiteral("Data_Base"));
    db->setParams(params);
    db->afterConnect = [empresa](Database& connected) { session::prepareSession(connected, empresa); };
    db->open();
    return db;
}

ParamList embeddedAs(const QString& login)
{
    ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    p.set(QStringLiteral("DATABASE NAME"), demoPlantPath());
    p.set(QStringLiteral("USER NAME"), login);
    return p;
}

// Demo plant: VENDEDOR sees regions 1 and 3 (flag 0), EQUIPE_SP team 1, KORVO everything.
struct NameCase {
    const char* login;
    FilterMode mode;
    LookupField field;
    double code;
    const char* name;  // empty: no name; a load list shows its plate, " - " and its date
};

constexpr FilterMode R = FilterMode::Region;
constexpr FilterMode T = FilterMode::Team;

const NameCase kNames[] = {
    // Customer 15 has orders in regions 1 and 2, customer 34 only in region 2.
    {"VENDEDOR", R, LookupField::Cliente, 15, "HIPERMERCADO SANTA LÚCIA S.A."},
    {"VENDEDOR", R, LookupField::Cliente, 34, ""},
    {"KORVO", R, LookupField::Cliente, 34, "AÇOUGUE ESTRELA S.A."},
    {"VENDEDOR", R, LookupField::Agente, 20, "ANTÔNIO SOUZA REPRESENTAÇÕES LTDA"},
    {"VENDEDOR", R, LookupField::Agente, 16, ""},
    {"KORVO", R, LookupField::Agente, 16, "MÁRCIA OLIVEIRA REPRESENTAÇÕES LTDA"},
    {"VENDEDOR", R, LookupField::Regiao, 1, "SUL"},
    {"VENDEDOR", R, LookupField::Regiao, 2, ""},
    {"KORVO", R, LookupField::Regiao, 2, "SUDESTE"},
    {"VENDEDOR", R, LookupField::Pedido, 1, "SUL"},
    {"VENDEDOR", R, LookupField::Pedido, 2, ""},
    {"KORVO", R, LookupField::Pedido, 2, "SUDESTE"},
    {"VENDEDOR", R, LookupField::Romaneio, 8, "ZDG6W89 - "},
    {"VENDEDOR", R, LookupField::Romaneio, 1, ""},
    {"KORVO", R, LookupField::Romaneio, 1, "ING7M08 - "},
    // Products have no permission rule.
    {"VENDEDOR", R, LookupField::Produto, 1001, "PICANHA BOVINA RESFRIADA"},
    // Customer 49 has an order of team 1; customer 17 only of teams 3 and 5.
    {"EQUIPE_SP", T, LookupField::Cliente, 49, "RESTAURANTE DOIS IRMÃOS S.A."},
    {"EQUIPE_SP", T, LookupField::Cliente, 17, ""},
    {"KORVO", T, LookupField::Cliente, 17, "COMERCIAL GAÚCHO ME"},
    {"EQUIPE_SP", T, LookupField::Agente, 17, "RAFAEL RIBEIRO REPRESENTAÇÕES LTDA"},
    {"EQUIPE_SP", T, LookupField::Agente, 13, ""},
    {"EQUIPE_SP", T, LookupField::Regiao, 1, "EQUIPE SÃO PAULO CAPITAL"},
    {"EQUIPE_SP", T, LookupField::Regiao, 2, ""},
    {"KORVO", T, LookupField::Regiao, 2, "EQUIPE GOIÂNIA"},
    // The order's name is its sales region in either mode.
    {"EQUIPE_SP", T, LookupField::Pedido, 10, "EXPORTAÇÃO"},
    {"EQUIPE_SP", T, LookupField::Pedido, 11, ""},
    // Load list 3 carries orders of team 1, load list 10 none.
    {"EQUIPE_SP", T, LookupField::Romaneio, 3, "VVB9S62 - "},
    {"EQUIPE_SP", T, LookupField::Romaneio, 10, ""},
    {"KORVO", T, LookupField::Romaneio, 10, "IJN4R20 - "},
    // No employee row, team mode: only the teams and orders of the user's own teams.
    {"VENDEDOR", T, LookupField::Regiao, 1, ""},
};

void expectNames(const char* engine, const std::function<ParamList(const QString&)>& paramsAs)
{
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(std::string(engine) + " " + c.login + " code " + std::to_string(c.code));
        auto db = sessionAs(paramsAs(QString::fromLatin1(c.login)), 1);
        const QString want = QString::fromUtf8(c.name);
        const QString got = nameDisplay(c.field, c.mode, c.code);
        if (want.endsWith(QStringLiteral(" - ")))
            EXPECT_TRUE(got.startsWith(want)) << got.toStdString();
        else
            EXPECT_EQ(got.toStdString(), c.name);
    }
}

// The page header of a report printed without the window (the batch tool) prints the
// names the print action looks up for the filter's codes.
void expectHeaderNames(const char* engine, const std::function<ParamList(const QString&)>& paramsAs)
{
    SCOPED_TRACE(engine);
    PrintInput in;
    in.filter.empresa = plantdb::demo::kEmpresaRegiao;
    in.filter.mode = FilterMode::Region;
    in.filter.regiao = {true, 2};
    in.filter.cliente = {true, 34};
    in.filter.agente = {true, 16};
    in.filter.produto = {true, 1001};
    for (const char* login : {"VENDEDOR", "KORVO"}) {
        SCOPED_TRACE(login);
        auto db = sessionAs(paramsAs(QString::fromLatin1(login)), in.filter.empresa);
        const auto prepared = preparePrint(in);
        ASSERT_TRUE(std::holds_alternative<PrintRequest>(prepared));
        const HeaderTexts header = headerTexts(std::get<PrintRequest>(prepared));
        const bool all = QLatin1String(login) == QLatin1String("KORVO");
        EXPECT_EQ(header.regiao, all ? QStringLiteral("SUDESTE") : QString());
        EXPECT_EQ(header.cliente, all ? QStringLiteral("AÇOUGUE ESTRELA S.A.") : QString());
        EXPECT_EQ(header.agente, all ? QStringLiteral("MÁRCIA OLIVEIRA REPRESENTAÇÕES LTDA") : QString());
        EXPECT_EQ(header.produto, QStringLiteral("PICANHA BOVINA RESFRIADA"));
    }
}

class NamePermissions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (korvo_test::postgresServerUri().isEmpty())
            return;
        server_ = new korvo_test::PostgresDatabase();
        platform::db::postgres::PostgresConnection admin(server_->params());
        plantdb::copyPlantToPostgres(demoPlantPath(), admin, server_->runPassword());
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    static ParamList onServer(const QString& login) { return server_->paramsAs(login, server_->runPassword()); }

    static korvo_test::PostgresDatabase* server_;
};

korvo_test::PostgresDatabase* NamePermissions::server_ = nullptr;

TEST_F(NamePermissions, OnTheEmbeddedEngine)
{
    expectNames("embedded", embeddedAs);
    expectHeaderNames("embedded", embeddedAs);
}

TEST_F(NamePermissions, OnTheServer)
{
    KORVO_REQUIRE_POSTGRES();
    expectNames("server", onServer);
    expectHeaderNames("server", onServer);
}

}  // namespace
