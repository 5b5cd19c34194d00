// The plant on a PostgreSQL server: the same rows as the embedded plant, the server objects
// in PL/pgSQL with per-session state, and real logins whose permissions follow USER.

#include "plantdb/generator.h"
#include "plantdb/postgres_plant.h"
#include "plantdb/server_objects.h"
#include "plantdb_fixture.h"
#include "platform/db/error.h"
#include "platform/db/postgres/postgres_driver.h"
#include "tests/support/postgres_server.h"

#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>

namespace {

using platform::db::ErrorCode;
using platform::db::Value;
using platform::db::postgres::PostgresConnection;

QString q(const char* s) { return QString::fromUtf8(s); }

Value valueOf(PostgresConnection& c, const QString& sql, const std::vector<Value>& values = {})
{
    auto cur = c.query(sql, values, {});
    std::vector<Value> row;
    if (!cur->fetch(row) || row.empty())
        return {};
    return row[0];
}

class PostgresPlant : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (korvo_test::postgresServerUri().isEmpty())
            return;
        db_ = new korvo_test::PostgresDatabase;
        platform::db::ParamList p = db_->params();
        PostgresConnection admin(p);
        plantdb::copyPlantToPostgres(plantdb::testing::demoPlantPath(), admin, db_->runPassword());
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override { KORVO_REQUIRE_POSTGRES(); }

    static std::unique_ptr<PostgresConnection> login(const char* user)
    {
        return std::make_unique<PostgresConnection>(db_->paramsAs(q(user), db_->runPassword()));
    }

    static korvo_test::PostgresDatabase* db_;
};

korvo_test::PostgresDatabase* PostgresPlant::db_ = nullptr;

TEST_F(PostgresPlant, HoldsTheRowsOfTheEmbeddedPlant)
{
    auto admin = std::make_unique<PostgresConnection>(db_->params());
    plantdb::testing::RawConnection src(plantdb::testing::demoPlantPath());
    const char* tables[][2] = {
        {"KORVO_VEN__ITEM_PEDIDO_LOTE", "\"KORVO_VEN\".\"ITEM_PEDIDO_LOTE\""},
        {"KORVO_VEN__PEDIDO", "\"KORVO_VEN\".\"PEDIDO\""},
        {"KORVO_PCP__LOTE_ENTRADA", "\"KORVO_PCP\".\"LOTE_ENTRADA\""},
        {"KORVO_FIS__EMPRESA", "\"KORVO_FIS\".\"EMPRESA\""},
        {"KORVO__USUARIO_EMPRESA", "\"KORVO\".\"USUARIO_EMPRESA\""},
        {"KORVO_VEN__V_LOTE_ABATE_ROMANEIO", "\"KORVO_VEN\".\"V_LOTE_ABATE_ROMANEIO\""},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t[0]);
        const long long expected = src.value(q("SELECT count(*) FROM \"%1\"").arg(q(t[0]))).toLongLong();
        EXPECT_GT(expected, 0);
        EXPECT_EQ(valueOf(*admin, q("SELECT count(*) FROM %1").arg(q(t[1]))).asInteger(), expected);
    }
    // Weights to the last bit, accented names, the logo's bytes.
    EXPECT_EQ(valueOf(*admin, q("SELECT sum(\"PESO\") FROM \"KORVO_VEN\".\"ITEM_PEDIDO_LOTE\"")).asFloat(),
              src.value(q("SELECT sum(PESO) FROM KORVO_VEN__ITEM_PEDIDO_LOTE")).toDouble());
    EXPECT_EQ(valueOf(*admin, q("SELECT \"RAZAO_SOCIAL\" FROM \"KORVO_FIS\".\"EMPRESA\" WHERE \"CODIGO_EMPRESA\" = 3"))
                  .asString(),
              q("Carnes Pantanal Indústria e Comércio Ltda"));
    EXPECT_EQ(
        valueOf(*admin, q("SELECT \"LOGOTIPO\" FROM \"KORVO_FIS\".\"EMPRESA\" WHERE \"CODIGO_EMPRESA\" = 1")).asBlob(),
        src.value(q("SELECT LOGOTIPO FROM KORVO_FIS__EMPRESA WHERE CODIGO_EMPRESA = 1")).toByteArray());
    // Dates keep their type in the catalog the translator reads.
    const auto cols = admin->columns(q("KORVO_VEN"), q("PEDIDO"));
    ASSERT_TRUE(cols.has_value());
    bool sawDate = false;
    for (const auto& c : *cols)
        if (c.name == QLatin1String("DATA_EMISSAO"))
            sawDate = c.type == platform::db::FieldType::DateTime;
    EXPECT_TRUE(sawDate);
}

TEST_F(PostgresPlant, CompanyAndLanguageSettingsBelongToTheSession)
{
    auto a = login("KORVO");
    auto b = login("KORVO");
    EXPECT_TRUE(valueOf(*a, q("SELECT \"KORVO.PKG_KORVO.GET_EMPRESA\"()")).isNull());
    valueOf(*a, q("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"($1)"), {Value::number(2)});
    EXPECT_EQ(valueOf(*a, q("SELECT \"KORVO.PKG_KORVO.GET_EMPRESA\"()")).asFloat(), 2.0);
    EXPECT_TRUE(valueOf(*b, q("SELECT \"KORVO.PKG_KORVO.GET_EMPRESA\"()")).isNull());

    const double day = 45366;  // 15/03/2024
    EXPECT_EQ(valueOf(*a, q("SELECT ora_date_text($1)"), {Value::number(day)}).asString(), q("15-MAR-24"));
    valueOf(*a, q("SELECT \"KORVO.SET_NLS_PARAMETERS\"()"));
    EXPECT_EQ(valueOf(*a, q("SELECT ora_date_text($1)"), {Value::number(day)}).asString(), q("15/03/2024"));
    EXPECT_EQ(valueOf(*b, q("SELECT ora_date_text($1)"), {Value::number(day)}).asString(), q("15-MAR-24"));
}

TEST_F(PostgresPlant, HandOffRowsArePrivateToTheSession)
{
    auto host = login("KORVO");
    auto other = login("KORVO");
    EXPECT_EQ(host->execute(
                  q("INSERT INTO \"KORVO\".\"KORVO_SESSION\" (\"NAME\", \"C_VALUE\", \"N_VALUE\") VALUES ($1, $2, 1)"),
                  {Value::text(q("*BDE*LANGUAGE")), Value::text(q("2"))}),
              1);
    EXPECT_EQ(valueOf(*other, q("SELECT count(*) FROM \"KORVO\".\"KORVO_SESSION\"")).asInteger(), 0);
    EXPECT_EQ(other->execute(q("DELETE FROM \"KORVO\".\"KORVO_SESSION\" WHERE \"NAME\" LIKE '*BDE*%'"), {}), 0);
    EXPECT_EQ(valueOf(*host, q("SELECT \"C_VALUE\" FROM \"KORVO\".\"KORVO_SESSION\"")).asString(), q("2"));
    EXPECT_EQ(host->execute(q("DELETE FROM \"KORVO\".\"KORVO_SESSION\" WHERE \"NAME\" LIKE '*BDE*%'"), {}), 1);
}

// The rows a statement changed, or nothing when the server refused it.
std::optional<long long> changed(PostgresConnection& c, const QString& sql, const std::vector<Value>& values = {})
{
    try {
        return c.execute(sql, values);
    } catch (const platform::db::Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Server) << e.message().toStdString();
        return std::nullopt;
    }
}

// Two logins, a session each: whatever VENDEDOR sends straight to the tables under the
// hand-off and inconsistency views, SUPERVISOR's rows stay out of his sight and reach; he
// can neither write a row under SUPERVISOR's session key nor take that key for his session.
TEST_F(PostgresPlant, SessionRowsAreSealedBetweenLogins)
{
    auto supervisor = login("SUPERVISOR");
    auto vendedor = login("VENDEDOR");
    ASSERT_EQ(
        supervisor->execute(
            q("INSERT INTO \"KORVO\".\"KORVO_SESSION\" (\"NAME\", \"C_VALUE\", \"N_VALUE\") VALUES ('*BDE*SERVER NAME', 'planta', 1)"),
            {}),
        1);
    valueOf(*supervisor, q("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"(1)"));
    const long long recorded =
        valueOf(*supervisor, q("SELECT \"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()")).asInteger();
    ASSERT_GT(recorded, 0);
    const QString key = valueOf(*supervisor, q("SELECT korvo_session_id()")).asString();
    ASSERT_FALSE(key.isEmpty());
    const Value theirs = Value::text(key);

    struct Table {
        const char* name;
        const char* column;  // a text column of the table
    };
    const Table tables[] = {
        {"\"KORVO\".\"KORVO_SESSION_LINHAS\"", "\"C_VALUE\""},
        {"\"KORVO_FIS\".\"INCONSISTENCIA_CONTABILIZACAO_LINHAS\"", "\"DESCRICAO_ERRO\""},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        const QString table = q(t.name), column = q(t.column);
        EXPECT_EQ(valueOf(*vendedor, q("SELECT count(*) FROM %1").arg(table)).asInteger(), 0);
        EXPECT_EQ(
            valueOf(*vendedor, q("SELECT count(*) FROM %1 WHERE \"SESSAO\" = $1").arg(table), {theirs}).asInteger(), 0);
        EXPECT_EQ(changed(*vendedor, q("UPDATE %1 SET %2 = 'alterado'").arg(table, column)).value_or(0), 0);
        EXPECT_EQ(changed(*vendedor, q("DELETE FROM %1 WHERE \"SESSAO\" = $1").arg(table), {theirs}).value_or(0), 0);
        EXPECT_EQ(changed(*vendedor, q("INSERT INTO %1 (\"SESSAO\", %2) VALUES ($1, 'forjado')").arg(table, column),
                          {theirs}),
                  std::nullopt)
            << "a row written under another session's key";
    }
    // A row of his own moved to SUPERVISOR's session.
    ASSERT_EQ(vendedor->execute(
                  q("INSERT INTO \"KORVO\".\"KORVO_SESSION\" (\"NAME\", \"C_VALUE\") VALUES ('*BDE*LANGUAGE', '2')"),
                  {}),
              1);
    EXPECT_EQ(changed(*vendedor, q("UPDATE \"KORVO\".\"KORVO_SESSION_LINHAS\" SET \"SESSAO\" = $1"), {theirs}),
              std::nullopt);
    // The session's key is the server's: setting what once named it takes nobody's rows.
    const QString own = valueOf(*vendedor, q("SELECT korvo_session_id()")).asString();
    valueOf(*vendedor, q("SELECT set_config('korvo.session_id', $1, false)"), {theirs});
    EXPECT_EQ(valueOf(*vendedor, q("SELECT korvo_session_id()")).asString(), own);
    EXPECT_NE(own, key);
    EXPECT_EQ(valueOf(*vendedor, q("SELECT string_agg(\"NAME\", ',') FROM \"KORVO\".\"KORVO_SESSION\"")).asString(),
              q("*BDE*LANGUAGE"));
    EXPECT_EQ(valueOf(*vendedor, q("SELECT count(*) FROM \"KORVO_FIS\".\"INCONSISTENCIA_CONTABILIZACAO\"")).asInteger(),
              0);

    EXPECT_EQ(
        valueOf(*supervisor, q("SELECT string_agg(\"C_VALUE\", ',') FROM \"KORVO\".\"KORVO_SESSION\"")).asString(),
        q("planta"));
    EXPECT_EQ(
        valueOf(
            *supervisor,
            q("SELECT count(*) FROM \"KORVO_FIS\".\"INCONSISTENCIA_CONTABILIZACAO\" WHERE \"DESCRICAO_ERRO\" <> 'alterado'"))
            .asInteger(),
        recorded);
    EXPECT_EQ(
        valueOf(*supervisor, q("SELECT \"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA\"()")).asInteger(),
        recorded);
    EXPECT_EQ(supervisor->execute(q("DELETE FROM \"KORVO\".\"KORVO_SESSION\""), {}), 1);
    EXPECT_EQ(vendedor->execute(q("DELETE FROM \"KORVO\".\"KORVO_SESSION\""), {}), 1);
}

// A session that ends without emptying its tables (a host that stops) leaves rows nobody
// can read any more: they go when the next session writes its first row.
TEST_F(PostgresPlant, RowsOfAnEndedSessionAreRemovedWhenAnotherSessionStarts)
{
    PostgresConnection admin(db_->params());
    QString key;
    long long pid = 0;
    {
        auto ended = login("VENDEDOR");
        ended->execute(
            q("INSERT INTO \"KORVO\".\"KORVO_SESSION\" (\"NAME\", \"C_VALUE\", \"N_VALUE\") VALUES ('*BDE*LANGUAGE', '2', 1)"),
            {});
        valueOf(*ended, q("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"(1)"));
        ASSERT_GT(
            valueOf(*ended, q("SELECT \"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()")).asInteger(),
            0);
        key = valueOf(*ended, q("SELECT korvo_session_id()")).asString();
        pid = valueOf(*ended, q("SELECT pg_backend_pid()")).asInteger();
    }
    const QString left = q(
        "SELECT (SELECT count(*) FROM \"KORVO\".\"KORVO_SESSION_LINHAS\" WHERE \"SESSAO\" = $1)"
        " + (SELECT count(*) FROM \"KORVO_FIS\".\"INCONSISTENCIA_CONTABILIZACAO_LINHAS\" WHERE \"SESSAO\" = $1)");
    // The server process goes a moment after the client has gone.
    for (int i = 0;
         i < 500
         && valueOf(admin, q("SELECT count(*) FROM pg_stat_activity WHERE pid = $1"), {Value::number(double(pid))})
                    .asInteger()
                > 0;
         ++i)
        QThread::msleep(10);
    ASSERT_GT(valueOf(admin, left, {Value::text(key)}).asInteger(), 1);

    auto next = login("SUPERVISOR");
    valueOf(*next, q("SELECT count(*) FROM \"KORVO\".\"KORVO_SESSION\""));
    EXPECT_GT(valueOf(admin, left, {Value::text(key)}).asInteger(), 1) << "reading is no start of the session";
    next->execute(
        q("INSERT INTO \"KORVO\".\"KORVO_SESSION\" (\"NAME\", \"C_VALUE\", \"N_VALUE\") VALUES ('*BDE*LANGUAGE', '1', 1)"),
        {});
    EXPECT_EQ(valueOf(admin, left, {Value::text(key)}).asInteger(), 0);
    // The rows of live sessions stay.
    EXPECT_EQ(valueOf(*next, q("SELECT count(*) FROM \"KORVO\".\"KORVO_SESSION\"")).asInteger(), 1);
    next->execute(q("DELETE FROM \"KORVO\".\"KORVO_SESSION\""), {});
}

TEST_F(PostgresPlant, PermissionsFollowTheConnectedLogin)
{
    struct Case {
        const char* login;
        int empresa;
        int expected;
    };
    const Case cases[] = {
        {"KORVO", 4, 1},    {"SUPERVISOR", 2, 1}, {"SUPERVISOR", 3, 0}, {"VENDEDOR", 1, 1},
        {"VENDEDOR", 2, 0}, {"VISITANTE", 1, 1},  {"VISITANTE", 2, 0},  {"EQUIPE_SUL", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " / " + std::to_string(c.empresa));
        auto conn = login(c.login);
        EXPECT_EQ(conn->userName(), q(c.login));
        EXPECT_EQ(valueOf(*conn, q("SELECT ora_user()")).asString(), q(c.login));
        EXPECT_EQ(valueOf(*conn, q("SELECT \"KORVO.PERMISSAO_EMPRESA\"($1)"), {Value::number(c.empresa)}).asFloat(),
                  c.expected);
    }
    // Regions are read through USER: VENDEDOR sees regions 1 and 3.
    auto vendedor = login("VENDEDOR");
    EXPECT_EQ(valueOf(*vendedor, q("SELECT string_agg(\"SEQUENCIAL_REGIAO_VENDA\"::text, ',' ORDER BY 1) "
                                   "FROM \"KORVO_FIN\".\"REGIAO_USUARIO\" WHERE upper(\"USUARIO\") = ora_user()"))
                  .asString(),
              q("1,3"));
    // The plant's logins read, they do not change the plant.
    try {
        vendedor->execute(q("DELETE FROM \"KORVO_VEN\".\"PEDIDO\""), {});
        FAIL() << "a login changed the plant";
    } catch (const platform::db::Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Server);
    }
}

TEST_F(PostgresPlant, LoginsNeedTheirPassword)
{
    try {
        PostgresConnection c(db_->paramsAs(q("VENDEDOR"), q("senha-errada")));
        FAIL() << "wrong password accepted";
    } catch (const platform::db::Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Connection);
    }
}

TEST_F(PostgresPlant, InconsistenciesAreRecordedAndClearedPerSession)
{
    auto admin = std::make_unique<PostgresConnection>(db_->params());
    const long long pending =
        valueOf(*admin, q("SELECT count(*) FROM \"KORVO_FIS\".\"CONTABILIZACAO_PENDENTE\" "
                          "WHERE \"CODIGO_EMPRESA\" = 1 AND (\"USUARIO\" IS NULL OR \"USUARIO\" = 'VENDEDOR')"))
            .asInteger();
    ASSERT_GT(pending, 0);
    auto vendedor = login("VENDEDOR");
    auto other = login("KORVO");
    valueOf(*vendedor, q("SELECT \"KORVO.PKG_KORVO.SET_EMPRESA\"(1)"));
    EXPECT_EQ(
        valueOf(*vendedor, q("SELECT \"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()")).asFloat(),
        pending);
    EXPECT_EQ(valueOf(*vendedor, q("SELECT count(*) FROM \"KORVO_FIS\".\"INCONSISTENCIA_CONTABILIZACAO\"")).asInteger(),
              pending);
    EXPECT_EQ(valueOf(*other, q("SELECT count(*) FROM \"KORVO_FIS\".\"INCONSISTENCIA_CONTABILIZACAO\"")).asInteger(),
              0);
    EXPECT_EQ(valueOf(*other, q("SELECT \"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA\"()")).asFloat(),
              0);
    EXPECT_EQ(valueOf(*vendedor, q("SELECT \"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA\"()")).asFloat(),
              pending);
    EXPECT_EQ(valueOf(*vendedor, q("SELECT count(*) FROM \"KORVO_FIS\".\"INCONSISTENCIA_CONTABILIZACAO\"")).asInteger(),
              0);
}

TEST_F(PostgresPlant, ErrorTextsAndTraceabilityCodesAsOnTheEmbeddedPlant)
{
    auto conn = login("KORVO");
    const char* raws[] = {
        "ORA-20001: Pedido já faturado",
        "ORA-01722: número inválido",
        "relation \"KORVO_VEN.NAO_EXISTE\" does not exist",
        "duplicate key value violates unique constraint \"PK_PEDIDO\"",
        "division by zero",
        "uma mensagem qualquer",
    };
    const char* texts[] = {
        "Pedido já faturado",
        "Número inválido.",
        "Tabela ou visão inexistente: KORVO_VEN.NAO_EXISTE.",
        "Registro duplicado: já existe um registro com esta chave.",
        "Divisão por zero.",
        "uma mensagem qualquer",
    };
    for (std::size_t i = 0; i < std::size(raws); ++i) {
        EXPECT_EQ(
            valueOf(*conn, q("SELECT \"KORVO.PKG_ERRO.MENSAGEM_ERRO\"($1)"), {Value::text(q(raws[i]))}).asString(),
            q(texts[i]));
        if (i != 2 && i != 3) {  // those two are worded by this server only
            EXPECT_EQ(plantdb::errorMessageText(q(raws[i])), q(texts[i]));
        }
    }
    struct Code {
        int empresa;
        const char* code;
    };
    const Code codes[] = {{1, "1234150324ØØØØ"}, {1, "curto"}, {2, "1234150324ØØØØ"}, {4, "1234150324ØØØØ"}};
    for (const Code& c : codes) {
        SCOPED_TRACE(c.code);
        plantdb::testing::RawConnection src(plantdb::testing::demoPlantPath());
        const QString mask =
            src.value(q("SELECT MASCARA_RASTREABILIDADE FROM KORVO_PCP__PARAMETROS_PCP WHERE CODIGO_EMPRESA = %1")
                          .arg(c.empresa))
                .toString();
        EXPECT_EQ(valueOf(*conn, q("SELECT \"KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE\"($1, $2)"),
                          {Value::number(c.empresa), Value::text(q(c.code))})
                      .asString(),
                  plantdb::reformatTraceabilityCode(q(c.code), mask));
    }
}

// The mask is kept for one statement only: the next statement of the same transaction sees a
// changed mask, and a '%' or a private use character in a mask is an ordinary character.
TEST_F(PostgresPlant, TraceabilityMaskIsReadAgainByEachStatement)
{
    PostgresConnection admin(db_->params());
    const QString call = q("SELECT \"KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE\"(1, $1)");
    admin.executeScript(q("BEGIN"));
    EXPECT_EQ(valueOf(admin, call, {Value::text(q("1234150324ØØØØ"))}).asString(), q("1234.150324.ØØØØ"));
    admin.executeScript(q(
        "UPDATE \"KORVO_PCP\".\"PARAMETROS_PCP\" SET \"MASCARA_RASTREABILIDADE\" = '%#-#' WHERE \"CODIGO_EMPRESA\" = 1"));
    EXPECT_EQ(valueOf(admin, call, {Value::text(q("ab"))}).asString(), q("%a-b"));
    EXPECT_EQ(valueOf(admin, call, {Value::text(q("1234150324ØØØØ"))}).asString(), q("1234150324ØØØØ"));
    // Private use characters in the mask stay as they are.
    admin.executeScript(q(
        "UPDATE \"KORVO_PCP\".\"PARAMETROS_PCP\" SET \"MASCARA_RASTREABILIDADE\" = chr(57344) || '#' || chr(57345) || '#' "
        "WHERE \"CODIGO_EMPRESA\" = 1"));
    EXPECT_EQ(valueOf(admin, call, {Value::text(q("ab"))}).asString(), QChar(0xE000) + q("a") + QChar(0xE001) + q("b"));
    admin.executeScript(q("ROLLBACK"));
    EXPECT_EQ(valueOf(admin, call, {Value::text(q("1234150324ØØØØ"))}).asString(), q("1234.150324.ØØØØ"));
}

}  // namespace
