// Every shipping template, with a table of filters and several users, returns the same
// multiset of rows on the embedded engine and on a PostgreSQL server holding the same
// plant: the demo plant, and a plant of a seed drawn for the run (printed on failure;
// KORVO_DIFF_SEED fixes it). On the server the statements run twice, through libpq and
// through ODBC (the server's ODBC driver, "postgresql" dialect): the same rows, values and
// column types.
// The slaughter-lot summary, on both engines, lists the lots of its company's boxes that
// the user may see, and exactly those of the orders the shipping statement lists for him.

#include "tests/shipping/demo_plant.h"
#include "tests/support/postgres_server.h"

#include "plantdb/generator.h"
#include "plantdb/postgres_plant.h"
#include "platform/db/error.h"
#include "platform/db/postgres/postgres_driver.h"
#include "session/server_helpers.h"
#include "shipping/shipping_composition.h"
#include "shipping/shipping_lookups.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace shipping;
using namespace shipping::test;
using platform::db::Database;
using platform::db::ParamList;
using platform::db::Query;
using platform::db::Value;

namespace {

// One plant on both engines.
struct TwinPlant {
    QString file;
    std::unique_ptr<korvo_test::PostgresDatabase> server;
    std::uint64_t seed = 1;
};

std::vector<std::vector<Value>> rowsOn(const ParamList& params, double empresa, const Statement& st,
                                       std::vector<platform::db::FieldType>* types = nullptr)
{
    Database db(QStringLiteral("Data_Base"));
    db.setParams(params);
    db.afterConnect = [empresa](Database& connected) { session::prepareSession(connected, empresa); };
    db.open();
    Query q;
    st.applyTo(q);
    q.open();
    if (types) {
        types->clear();
        for (int i = 0; i < q.fieldCount(); ++i)
            types->push_back(q.field(i).dataType());
    }
    return readAll(q);
}

ParamList sqliteParams(const QString& path, const QString& user)
{
    ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    p.set(QStringLiteral("DATABASE NAME"), path);
    p.set(QStringLiteral("USER NAME"), user);
    return p;
}

// A shipped box of the company, to build filters around (read on the embedded plant).
struct Sample {
    double romaneio = 0, pedido = 0, cliente = 0, agente = 0, regiao = 0, equipe = 0, etiqueta = 0, movimento = 0;
    QString codigoProduto, codigoLinha, caixa;
};

Sample sampleOf(const QString& path, int empresa)
{
    RawPlant raw(QStringLiteral("KORVO"), path);
    const auto r = raw.rows(
        QStringLiteral(
            "SELECT PED.SEQUENCIAL_ROMANEIO, PED.SEQUENCIAL_PEDIDO, PED.CODIGO_CLIENTE, PED.CODIGO_REPRESENTANTE,"
            " coalesce(PED.SEQUENCIAL_REGIAO_VENDA, 0), coalesce(PED.ID_EQUIPE_VENDA, 0), PRD.CODIGO_PRODUTO, LIN.CODIGO_LINHA,"
            " IPL.NUMERO_CAIXA, LE.DATA_ETIQUETA, IPL.DATA_MOVIMENTACAO"
            " FROM \"KORVO_VEN__PEDIDO\" PED JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO"
            " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.SEQUENCIAL_ITEM_PEDIDO = ITP.SEQUENCIAL_ITEM_PEDIDO"
            " JOIN \"KORVO_PCP__LOTE_ENTRADA\" LE ON LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE"
            " JOIN \"KORVO_VEN__PRODUTO\" PRD ON PRD.SEQUENCIAL_PRODUTO = ITP.SEQUENCIAL_PRODUTO"
            " JOIN \"KORVO_VEN__LINHA\" LIN ON LIN.SEQUENCIAL_LINHA = PRD.SEQUENCIAL_LINHA"
            " WHERE PED.CODIGO_EMPRESA = :e AND LE.DATA_ETIQUETA IS NOT NULL AND IPL.DATA_MOVIMENTACAO IS NOT NULL"
            " ORDER BY PED.SEQUENCIAL_PEDIDO DESC, IPL.ID_ITEM_PEDIDO_LOTE LIMIT 1"),
        {{QStringLiteral("e"), Value::number(empresa)}});
    Sample s;
    if (r.empty())
        return s;
    const QStringList& x = r.front();
    s.romaneio = x[0].toDouble();
    s.pedido = x[1].toDouble();
    s.cliente = x[2].toDouble();
    s.agente = x[3].toDouble();
    s.regiao = x[4].toDouble();
    s.equipe = x[5].toDouble();
    s.codigoProduto = x[6];
    s.codigoLinha = x[7];
    s.caixa = x[8];
    s.etiqueta = x[9].toDouble();
    s.movimento = x[10].toDouble();
    return s;
}

void expectSameRows(const char* leftName, const std::vector<QStringList>& left, const char* rightName,
                    const std::vector<QStringList>& right)
{
    EXPECT_EQ(left.size(), right.size()) << leftName << " / " << rightName;
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i)
        if (left[i] != right[i]) {
            ADD_FAILURE() << "first difference at sorted row " << i << "\n " << leftName << ": "
                          << left[i].join(QStringLiteral(" | ")).toStdString() << "\n " << rightName << ": "
                          << right[i].join(QStringLiteral(" | ")).toStdString();
            break;
        }
}

struct FilterSet {
    const char* name;
    void (*apply)(const Sample&, ShippingFilter&);
};

const FilterSet kFilterSets[] = {
    {"load list",
     [](const Sample& s, ShippingFilter& f) {
         f.romaneio = {true, s.romaneio};
     }},
    {"whole company", [](const Sample&, ShippingFilter& f) { f.romaneio.checked = false; }},
    {"order, customer and agent",
     [](const Sample& s, ShippingFilter& f) {
         f.romaneio.checked = false;
         f.pedido = {true, s.pedido};
         f.cliente = {true, s.cliente};
         f.agente = {true, s.agente};
     }},
    {"region or team, lines and packaging dates",
     [](const Sample& s, ShippingFilter& f) {
         f.romaneio.checked = false;
         f.regiao = {true, f.mode == FilterMode::Team ? s.equipe : s.regiao};
         f.linhas = {true, s.codigoLinha + QStringLiteral(", 99")};
         f.embalagem = {true, std::floor(s.etiqueta) - 20, std::floor(s.etiqueta)};
     }},
    {"product, box, plant unit and movement",
     [](const Sample& s, ShippingFilter& f) {
         f.romaneio.checked = false;
         f.produto = {true, s.codigoProduto.toDouble()};
         f.caixa = {true, s.caixa};
         f.unidadeFabril = {true, s.caixa.right(3)};
         f.movimento = {true, s.movimento - 15.5, s.movimento + 3.25};
     }},
    {"invoicing in a range",
     [](const Sample&, ShippingFilter& f) {
         f.romaneio.checked = false;
         f.faturamento = {true, days(2000, 1, 1), days(2100, 1, 1)};
     }},
};

struct Case {
    TemplateId id;
    const char* user;
};

class EnginesDifferential : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        if (korvo_test::postgresServerUri().isEmpty())
            return;
        demo_ = new TwinPlant;
        demo_->file = demoPlantPath();
        demo_->server = std::make_unique<korvo_test::PostgresDatabase>();
        copy(*demo_);

        random_ = new TwinPlant;
        bool ok = false;
        random_->seed = qEnvironmentVariable("KORVO_DIFF_SEED").toULongLong(&ok);
        if (!ok)
            random_->seed = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()) % 1000000007ULL;
        dir_ = new QTemporaryDir;
        random_->file = dir_->filePath(QStringLiteral("random.db"));
        plantdb::createDemoDatabase(random_->file, {1, random_->seed});
        random_->server = std::make_unique<korvo_test::PostgresDatabase>();
        copy(*random_);
    }
    static void TearDownTestSuite()
    {
        delete demo_;
        delete random_;
        delete dir_;
        demo_ = random_ = nullptr;
        dir_ = nullptr;
    }
    static void copy(TwinPlant& p)
    {
        platform::db::postgres::PostgresConnection admin(p.server->params());
        plantdb::copyPlantToPostgres(p.file, admin, p.server->runPassword());
    }
    void SetUp() override { KORVO_REQUIRE_POSTGRES(); }

    void compare(const TwinPlant& plant)
    {
        const Case& c = GetParam();
        const bool team = c.id == TemplateId::AnaliticoEquipe || c.id == TemplateId::SinteticoEquipe
                          || c.id == TemplateId::SinteticoEquipeRast;
        const int empresa = team ? plantdb::demo::kEmpresaEquipe : plantdb::demo::kEmpresaRegiao;
        const Sample sample = sampleOf(plant.file, empresa);
        ASSERT_GT(sample.pedido, 0);
        const QString user = QString::fromLatin1(c.user);
        long long total = 0;
        int index = 0;
        for (const FilterSet& set : kFilterSets) {
            SCOPED_TRACE(set.name);
            ShippingFilter f;
            f.empresa = empresa;
            f.mode = team ? FilterMode::Team : FilterMode::Region;
            f.printType = isAnalytic(c.id) ? PrintType::Analitico : PrintType::Sintetico;
            f.rastreabilidade = isAnalytic(c.id) ? (index % 2 == 1) : hasTraceability(c.id);
            f.quebra = index % 2 ? Quebra::Pedido : Quebra::Linha;
            set.apply(sample, f);
            ++index;
            const auto composed = composeExpedicao(f);
            ASSERT_EQ(composed.choice.templateId, c.id);
            std::vector<QStringList> embedded, server;
            try {
                embedded = sorted(normalise(rowsOn(sqliteParams(plant.file, user), empresa, composed.statement)));
            } catch (const platform::db::Error& e) {
                ADD_FAILURE() << "embedded: " << e.message().toStdString();
                continue;
            }
            std::vector<platform::db::FieldType> serverTypes;
            try {
                server = sorted(normalise(rowsOn(plant.server->paramsAs(user, plant.server->runPassword()), empresa,
                                                 composed.statement, &serverTypes)));
            } catch (const platform::db::Error& e) {
                ADD_FAILURE() << "server: " << e.message().toStdString();
                continue;
            }
            if (!korvo_test::postgresOdbcDriver().isEmpty()) {
                std::vector<platform::db::FieldType> odbcTypes;
                try {
                    const auto odbc = sorted(
                        normalise(rowsOn(plant.server->odbcParamsAs(user, plant.server->runPassword()), empresa,
                                         composed.statement, &odbcTypes)));
                    EXPECT_EQ(odbcTypes, serverTypes) << "column types through ODBC";
                    expectSameRows("libpq", server, "ODBC", odbc);
                } catch (const platform::db::Error& e) {
                    ADD_FAILURE() << "ODBC: " << e.message().toStdString();
                }
            }
            expectSameRows("embedded", embedded, "server", server);
            total += static_cast<long long>(embedded.size());
        }
        if (QLatin1String(c.user) == QLatin1String("KORVO")) {
            EXPECT_GT(total, 0) << "the filters were built around real boxes";
        }
    }

    static TwinPlant* demo_;
    static TwinPlant* random_;
    static QTemporaryDir* dir_;
};

TwinPlant* EnginesDifferential::demo_ = nullptr;
TwinPlant* EnginesDifferential::random_ = nullptr;
QTemporaryDir* EnginesDifferential::dir_ = nullptr;

TEST_P(EnginesDifferential, SameRowsOnTheDemoPlant) { compare(*demo_); }

TEST_P(EnginesDifferential, SameRowsOnARandomPlant)
{
    SCOPED_TRACE("plant seed " + std::to_string(random_->seed) + " (KORVO_DIFF_SEED repeats it)");
    compare(*random_);
}

// The server keeps the report's permission on orders by itself (row-level security); the
// report's statements apply the same rule, so every demo login reads from the server the
// rows that the embedded plant, where only the statements apply it, gives: every company
// (its order-entry mode picks the templates), each template of the mode and the
// slaughter-lot summary over the whole company.
TEST(EnginesPermission, EveryLoginReadsTheRowsOfTheEmbeddedPlant)
{
    KORVO_REQUIRE_POSTGRES();
    const QString file = demoPlantPath();
    korvo_test::PostgresDatabase server;
    {
        platform::db::postgres::PostgresConnection admin(server.params());
        plantdb::copyPlantToPostgres(file, admin, server.runPassword());
    }
    struct Print {
        PrintType type;
        bool rastreabilidade;
    };
    const Print prints[] = {{PrintType::Analitico, false}, {PrintType::Sintetico, false}, {PrintType::Sintetico, true}};
    const char* logins[] = {"KORVO", "SUPERVISOR", "VENDEDOR", "VISITANTE", "EQUIPE_SP", "EQUIPE_SUL"};
    std::map<std::string, std::size_t> read;
    for (const char* login : logins) {
        const QString user = QString::fromLatin1(login);
        for (int empresa = 1; empresa <= 4; ++empresa) {
            const auto parameter = rowsOn(sqliteParams(file, user), empresa, filtroDigitacaoStatement(empresa));
            ShippingFilter f;
            f.empresa = empresa;
            f.mode = filterModeFromParameter(parameter.empty() ? QStringLiteral("R") : parameter[0][0].asString());
            f.romaneio.checked = false;
            std::vector<std::pair<std::string, Statement>> statements;
            for (const Print& p : prints) {
                f.printType = p.type;
                f.rastreabilidade = p.rastreabilidade;
                const auto composed = composeExpedicao(f);
                statements.emplace_back(templateName(composed.choice.templateId).toStdString(), composed.statement);
            }
            statements.emplace_back("slaughter lots", composeResumoAbate(f));
            for (const auto& [name, st] : statements) {
                SCOPED_TRACE(std::string(login) + ", empresa " + std::to_string(empresa) + ", " + name);
                const auto embedded = sorted(normalise(rowsOn(sqliteParams(file, user), empresa, st)));
                const auto onServer = sorted(
                    normalise(rowsOn(server.paramsAs(user, server.runPassword()), empresa, st)));
                expectSameRows("embedded", embedded, "server", onServer);
                read[login] += embedded.size();
            }
        }
    }
    // The logins held to some regions or to a team read some rows, and fewer than KORVO.
    for (const char* login : {"SUPERVISOR", "VENDEDOR", "EQUIPE_SP", "EQUIPE_SUL"}) {
        EXPECT_GT(read[login], 0u) << login;
        EXPECT_LT(read[login], read["KORVO"]) << login;
    }
    EXPECT_EQ(read["VISITANTE"], 0u);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return templateName(info.param.id).toStdString() + "_" + info.param.user;
}

INSTANTIATE_TEST_SUITE_P(
    Templates, EnginesDifferential,
    ::testing::Values(Case{TemplateId::Analitico, "KORVO"}, Case{TemplateId::Analitico, "VENDEDOR"},
                      Case{TemplateId::AnaliticoEquipe, "KORVO"}, Case{TemplateId::AnaliticoEquipe, "EQUIPE_SP"},
                      Case{TemplateId::Sintetico, "KORVO"}, Case{TemplateId::Sintetico, "VENDEDOR"},
                      Case{TemplateId::SinteticoEquipe, "EQUIPE_SP"}, Case{TemplateId::SinteticoRast, "KORVO"},
                      Case{TemplateId::SinteticoRast, "VISITANTE"}, Case{TemplateId::SinteticoEquipeRast, "KORVO"}),
    caseName);

// ---------------------------------------------------------------------------------------

struct LotCase {
    const char* name;
    const char* user;
    int empresa;
    FilterMode mode;
    double cliente;       // 0: every customer
    const char* allowed;  // the orders the user may see, as a condition on PED (the demo links)
};

// Customer 6 buys from companies 1 and 2; customer 15 of company 1 has orders inside and
// outside VENDEDOR's regions.
const LotCase kLotCases[] = {
    {"cliente_6_empresa_1", "KORVO", plantdb::demo::kEmpresaRegiao, FilterMode::Region, 6, "1"},
    {"cliente_6_empresa_2", "KORVO", plantdb::demo::kEmpresaEquipe, FilterMode::Team, 6, "1"},
    {"vendedor_regioes_1_e_3", "VENDEDOR", plantdb::demo::kEmpresaRegiao, FilterMode::Region, 0,
     "PED.SEQUENCIAL_REGIAO_VENDA IN (1, 3)"},
    {"vendedor_cliente_15", "VENDEDOR", plantdb::demo::kEmpresaRegiao, FilterMode::Region, 15,
     "PED.SEQUENCIAL_REGIAO_VENDA IN (1, 3)"},
    {"supervisor_todas_as_regioes", "SUPERVISOR", plantdb::demo::kEmpresaRegiao, FilterMode::Region, 0, "1"},
    {"visitante_sem_funcionario", "VISITANTE", plantdb::demo::kEmpresaRegiao, FilterMode::Region, 0, "0"},
    {"equipe_sp", "EQUIPE_SP", plantdb::demo::kEmpresaEquipe, FilterMode::Team, 0, "PED.ID_EQUIPE_VENDA = 1"},
    {"equipe_sul", "EQUIPE_SUL", plantdb::demo::kEmpresaFiltroVazio, FilterMode::Team, 0, "PED.ID_EQUIPE_VENDA = 4"},
    {"vendedor_sem_equipe", "VENDEDOR", plantdb::demo::kEmpresaFiltroVazio, FilterMode::Team, 0, "0"},
    {"korvo_todas_as_equipes", "KORVO", plantdb::demo::kEmpresaFiltroVazio, FilterMode::Team, 0, "1"},
};

void PrintTo(const LotCase& c, std::ostream* os) { *os << c.name; }

class SlaughterLots : public ::testing::TestWithParam<LotCase> {
protected:
    static void SetUpTestSuite()
    {
        if (korvo_test::postgresServerUri().isEmpty())
            return;
        server_ = new korvo_test::PostgresDatabase;
        platform::db::postgres::PostgresConnection admin(server_->params());
        plantdb::copyPlantToPostgres(demoPlantPath(), admin, server_->runPassword());
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    // Rows over the company's boxes with an entry lot (of the case's customer), read straight
    // from the tables; `where` narrows the orders.
    static std::vector<QStringList> overLots(const RawPlant& raw, const LotCase& c, const QString& select,
                                             const QString& where)
    {
        return raw.rows(
            select
                + QStringLiteral(
                      " FROM \"KORVO_PCP__LOTE_ENTRADA\" LE"
                      " JOIN \"KORVO_VEN__ITEM_PEDIDO_LOTE\" IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE"
                      " JOIN \"KORVO_VEN__ITEM_PEDIDO\" ITP ON ITP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
                      " JOIN \"KORVO_VEN__PEDIDO\" PED ON PED.SEQUENCIAL_PEDIDO = ITP.SEQUENCIAL_PEDIDO"
                      " WHERE PED.CODIGO_EMPRESA = :e AND (:c = 0 OR PED.CODIGO_CLIENTE = :c) AND (%1)")
                      .arg(where),
            {{QStringLiteral("e"), Value::number(c.empresa)}, {QStringLiteral("c"), Value::number(c.cliente)}});
    }
    // One row per print date, slaughter date, lot, origin and validity, the validity left
    // out (the summary's rows and columns).
    static std::vector<QStringList> referenceLots(const RawPlant& raw, const LotCase& c, const QString& where)
    {
        auto rows = overLots(raw, c,
                             QStringLiteral(
                                 "SELECT DISTINCT LE.DATA_IMPRESSA \"D$P\", LE.DATA_ABATE \"D$A\", LE.NUMERO_LOTE,"
                                 " LE.ORIGEM, LE.DATA_VALIDADE \"D$V\""),
                             where);
        for (QStringList& r : rows)
            r.removeLast();
        return sorted(std::move(rows));
    }

    // Runs the summary and the shipping statement of the case as its user on one engine and
    // compares them with the tables.
    void expectTheUsersLots(const char* engine, const ParamList& params)
    {
        SCOPED_TRACE(engine);
        const LotCase& c = GetParam();
        ShippingFilter f;
        f.empresa = c.empresa;
        f.mode = c.mode;
        f.romaneio.checked = false;
        f.cliente = {c.cliente > 0, c.cliente};

        RawPlant raw;  // reads everything: the permission is the case's condition
        const auto want = referenceLots(raw, c, QString::fromLatin1(c.allowed));
        const auto whole = referenceLots(raw, c, QStringLiteral("1"));
        ASSERT_FALSE(whole.empty()) << "the company has lots for these filters";
        if (QLatin1String(c.allowed) != QLatin1String("1")) {
            ASSERT_LT(want.size(), whole.size()) << "the permission leaves some of the company's lots out";
        }
        const auto validity =
            overLots(raw, c, QStringLiteral("SELECT MIN(LE.DATA_VALIDADE) \"D$MIN\", MAX(LE.DATA_VALIDADE) \"D$MAX\""),
                     QString::fromLatin1(c.allowed));

        std::vector<QStringList> got;
        // Each row also carries the smallest and largest validity of the whole result.
        std::set<std::string> ranges;
        for (const QStringList& r : normalise(rowsOn(params, c.empresa, composeResumoAbate(f)))) {
            ASSERT_EQ(r.size(), 6);
            got.push_back(r.mid(0, 4));
            ranges.insert(r.mid(4).join(QStringLiteral(" | ")).toStdString());
        }
        expectSameRows("summary", sorted(got), "reference", want);
        if (!got.empty()) {
            EXPECT_EQ(ranges, std::set<std::string>{validity.front().join(QStringLiteral(" | ")).toStdString()});
        }

        // The lots are those of the orders the shipping statement lists for the user (the
        // analytic result's first column is the order).
        QStringList orders;
        for (const auto& row : rowsOn(params, c.empresa, composeExpedicao(f).statement))
            orders << QString::number(row.at(0).asFloat(), 'f', 0);
        orders.removeDuplicates();
        expectSameRows("lots of the shipping statement's orders",
                       referenceLots(raw, c, QStringLiteral("PED.SEQUENCIAL_PEDIDO IN (%1)").arg(orders.join(u','))),
                       "reference", want);
    }

    static korvo_test::PostgresDatabase* server_;
};

korvo_test::PostgresDatabase* SlaughterLots::server_ = nullptr;

TEST_P(SlaughterLots, OnTheEmbeddedEngine)
{
    expectTheUsersLots("embedded", sqliteParams(demoPlantPath(), QString::fromLatin1(GetParam().user)));
}

TEST_P(SlaughterLots, OnTheServer)
{
    KORVO_REQUIRE_POSTGRES();
    const QString user = QString::fromLatin1(GetParam().user);
    expectTheUsersLots("server", server_->paramsAs(user, server_->runPassword()));
    if (!korvo_test::postgresOdbcDriver().isEmpty())
        expectTheUsersLots("ODBC", server_->odbcParamsAs(user, server_->runPassword()));
}

INSTANTIATE_TEST_SUITE_P(Users, SlaughterLots, ::testing::ValuesIn(kLotCases),
                         [](const ::testing::TestParamInfo<LotCase>& info) { return std::string(info.param.name); });

}  // namespace
