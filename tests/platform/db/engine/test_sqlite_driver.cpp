// The SQLite driver on its own: catalog, value kinds, statement reuse and server errors.

#include "engine_fixture.h"

#include "platform/db/sqlite/server_objects.h"
#include "platform/db/sqlite/session_state.h"
#include "platform/db/sqlite/sqlite_driver.h"
#include "tests/support/tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace engine_test;
using platform::db::sqlite::SqliteConnection;

namespace {

std::vector<Value> fetchAll(Cursor& c)
{
    std::vector<Value> all;
    std::vector<Value> row;
    while (c.fetch(row))
        all.insert(all.end(), row.begin(), row.end());
    return all;
}

class SqliteDriverTest : public ::testing::Test {
protected:
    PlantFile plant_;
    SqliteConnection conn_{plant_.params("expedicao"_q)};
};

TEST_F(SqliteDriverTest, CatalogMapsSchemaNamesAndOracleTypes)
{
    const auto cols = conn_.columns("KORVO_VEN"_q, "PEDIDO"_q);
    ASSERT_TRUE(cols.has_value());
    std::vector<std::pair<QString, FieldType>> got;
    for (const auto& c : *cols)
        got.emplace_back(c.name, c.type);
    const std::vector<std::pair<QString, FieldType>> expected{{"SEQUENCIAL_PEDIDO"_q, FieldType::Float},
                                                              {"CODIGO_CLIENTE"_q, FieldType::Float},
                                                              {"OBSERVACAO"_q, FieldType::String},
                                                              {"DATA_PEDIDO"_q, FieldType::DateTime},
                                                              {"PESO"_q, FieldType::Float},
                                                              {"FOTO"_q, FieldType::Blob}};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(conn_.columns("KORVO_VEN"_q, "NAO_EXISTE"_q).has_value());
    EXPECT_TRUE(conn_.columns(QString(), "DUAL"_q).has_value());
    EXPECT_EQ(conn_.physicalName("KORVO_VEN"_q, "PEDIDO"_q), "\"KORVO_VEN__PEDIDO\""_q);
    EXPECT_EQ(conn_.physicalName(QString(), "DUAL"_q), "\"DUAL\""_q);
}

TEST_F(SqliteDriverTest, DeclaredTypesMapAsTheStorageContractSays)
{
    using platform::db::sqlite::fieldTypeOfDeclared;
    const std::pair<const char*, FieldType> table[] = {{"NUMBER", FieldType::Float},
                                                       {"NUMBER(12,3)", FieldType::Float},
                                                       {"number(10)", FieldType::Float},
                                                       {"INTEGER", FieldType::Integer},
                                                       {"VARCHAR2(60)", FieldType::String},
                                                       {"CHAR(1)", FieldType::String},
                                                       {"CLOB", FieldType::String},
                                                       {"TEXT", FieldType::String},
                                                       {"DATE", FieldType::DateTime},
                                                       {"BLOB", FieldType::Blob},
                                                       {"", FieldType::Unknown}};
    for (const auto& [decl, type] : table)
        EXPECT_EQ(fieldTypeOfDeclared(QString::fromUtf8(decl)), type) << decl;
}

// Fixed-length character columns are the ones the translator compares with blank padding.
TEST_F(SqliteDriverTest, CatalogMarksFixedLengthCharacterColumns)
{
    plant_.exec(R"SQL(CREATE TABLE "KORVO_PCP__DOCA"(UF CHAR(2), SIGLA NCHAR(3), LADO CHARACTER (1), TIPO CHAR,
                                                     PLACA VARCHAR2(8), NOME NVARCHAR2(10), OBS CHARACTER VARYING(5),
                                                     TEXTO CLOB, N NUMBER))SQL");
    const auto cols = conn_.columns("KORVO_PCP"_q, "DOCA"_q);
    ASSERT_TRUE(cols.has_value());
    QStringList padded;
    for (const auto& c : *cols)
        if (c.blankPadded)
            padded << c.name;
    EXPECT_EQ(padded, QStringList({"UF"_q, "SIGLA"_q, "LADO"_q, "TIPO"_q}));
}

TEST_F(SqliteDriverTest, CatalogFollowsSchemaChangesAndTempTables)
{
    const QByteArray keyBefore = conn_.catalogKey();
    conn_.execute("ALTER TABLE \"KORVO_VEN__PEDIDO\" ADD COLUMN PLACA VARCHAR2(8)"_q, {});
    EXPECT_EQ(conn_.columns("KORVO_VEN"_q, "PEDIDO"_q)->back().name, "PLACA"_q);
    EXPECT_NE(conn_.catalogKey(), keyBefore);

    // DDL from another connection is seen too.
    plant_.exec("CREATE TABLE \"KORVO_FIS__EMPRESA\"(CODIGO_EMPRESA NUMBER(4), LOGOTIPO BLOB)");
    ASSERT_TRUE(conn_.columns("KORVO_FIS"_q, "EMPRESA"_q).has_value());

    conn_.execute("CREATE TEMP TABLE \"KORVO__SESSAO_TESTE\"(NAME VARCHAR2(100), N_VALUE NUMBER)"_q, {});
    const auto temp = conn_.columns("KORVO"_q, "SESSAO_TESTE"_q);
    ASSERT_TRUE(temp.has_value());
    EXPECT_EQ(temp->front().type, FieldType::String);

    // Another file with the same schema shares the key; this one (with a temp table more) does not.
    PlantFile twin;
    twin.exec("ALTER TABLE \"KORVO_VEN__PEDIDO\" ADD COLUMN PLACA VARCHAR2(8);"
              "CREATE TABLE \"KORVO_FIS__EMPRESA\"(CODIGO_EMPRESA NUMBER(4), LOGOTIPO BLOB)");
    SqliteConnection other(twin.params());
    EXPECT_NE(other.catalogKey(), conn_.catalogKey());
    other.execute("CREATE TEMP TABLE \"KORVO__SESSAO_TESTE\"(NAME VARCHAR2(100), N_VALUE NUMBER)"_q, {});
    EXPECT_EQ(other.catalogKey(), conn_.catalogKey());
}

TEST_F(SqliteDriverTest, HintsDecideTheValueKind)
{
    plant_.exec("INSERT INTO \"KORVO_VEN__PEDIDO\"(SEQUENCIAL_PEDIDO, OBSERVACAO, PESO) VALUES (9, '42', 0.5)");
    const QString sql = "SELECT PESO, SEQUENCIAL_PEDIDO, DATA_PEDIDO, OBSERVACAO, PESO * 2 FROM \"KORVO_VEN__PEDIDO\" "
                        "WHERE SEQUENCIAL_PEDIDO IN (?1, ?2) ORDER BY SEQUENCIAL_PEDIDO"_q;
    const std::vector<Value> keys{Value::number(2), Value::integer(9)};
    {
        // Without hints: declared types, then storage classes.
        auto c = conn_.query(sql, keys, {});
        EXPECT_EQ(c->columns()[0].type, FieldType::Float);
        EXPECT_EQ(c->columns()[2].type, FieldType::DateTime);
        EXPECT_EQ(c->columns()[4].type, FieldType::Unknown);
        const auto v = fetchAll(*c);
        ASSERT_EQ(v.size(), 10u);
        EXPECT_EQ(v[0], Value::number(1234.5));
        EXPECT_EQ(v[1], Value::number(2));
        EXPECT_EQ(v[2], Value::dateTime(45307.354166666664));
        EXPECT_EQ(v[3], Value());
        EXPECT_EQ(v[4], Value::number(2469));
        EXPECT_EQ(v[8], Value::text("42"_q));
    }
    {
        // The translator's types win: a number asked as text reads as Oracle writes it.
        const std::vector<ColumnDesc> hints{{"PESO_TXT"_q, FieldType::String},
                                            {"SEQ"_q, FieldType::Integer},
                                            {"DATA"_q, FieldType::DateTime},
                                            {"OBS"_q, FieldType::Float},
                                            {"DOBRO"_q, FieldType::Float}};
        auto c = conn_.query(sql, keys, hints);
        EXPECT_EQ(c->columns()[0].name, "PESO_TXT"_q);
        EXPECT_EQ(c->columns()[4].type, FieldType::Float);
        const auto v = fetchAll(*c);
        EXPECT_EQ(v[0], Value::text("1234.5"_q));
        EXPECT_EQ(v[1], Value::integer(2));
        EXPECT_EQ(v[5], Value::text(".5"_q));
        EXPECT_EQ(v[8], Value::number(42));
        EXPECT_EQ(v[9], Value::number(1));
    }
}

TEST_F(SqliteDriverTest, TwoOpenCursorsOverOneTextDoNotShareAStatement)
{
    const QString sql =
        "SELECT SEQUENCIAL_PEDIDO FROM \"KORVO_VEN__PEDIDO\" WHERE SEQUENCIAL_PEDIDO >= ?1 ORDER BY 1"_q;
    for (int round = 0; round < 3; ++round) {  // later rounds reuse cached statements
        auto a = conn_.query(sql, {Value::integer(1)}, {});
        auto b = conn_.query(sql, {Value::integer(2)}, {});
        std::vector<Value> ra, rb;
        ASSERT_TRUE(a->fetch(ra));
        ASSERT_TRUE(b->fetch(rb));
        EXPECT_EQ(ra[0], Value::number(1));
        EXPECT_EQ(rb[0], Value::number(2));
        ASSERT_TRUE(a->fetch(ra));
        EXPECT_EQ(ra[0], Value::number(2));
    }
    // Bindings of a reused statement start clear.
    auto c = conn_.query("SELECT ?1 IS NULL FROM \"DUAL\""_q, {}, {});
    std::vector<Value> row;
    ASSERT_TRUE(c->fetch(row));
    EXPECT_EQ(row[0], Value::integer(1));
}

TEST_F(SqliteDriverTest, ServerErrorsKeepTheirText)
{
    QString msg;
    EXPECT_EQ(errorOf([&] { conn_.execute("INSERT INTO \"KORVO_VEN__PEDIDO\"(SEQUENCIAL_PEDIDO) VALUES (1)"_q, {}); },
                      &msg),
              ErrorCode::Server);
    EXPECT_TRUE(msg.contains("UNIQUE"_q)) << msg.toStdString();
    EXPECT_EQ(errorOf([&] { conn_.query("SELEC 1"_q, {}, {}); }), ErrorCode::SqlSyntax);
    EXPECT_EQ(errorOf([&] { conn_.execute("SELECT 1; SELECT 2"_q, {}); }), ErrorCode::SqlSyntax);

    // An Oracle-coded error raised at step time arrives untouched.
    auto c = conn_.query("SELECT ora_raise(20001, 'Pedido bloqueado!!!') FROM \"DUAL\""_q, {}, {});
    std::vector<Value> row;
    EXPECT_EQ(errorOf([&] { c->fetch(row); }, &msg), ErrorCode::Server);
    EXPECT_TRUE(msg.startsWith("ORA-20001"_q)) << msg.toStdString();
    EXPECT_TRUE(msg.contains("Pedido bloqueado!!!"_q)) << msg.toStdString();
}

TEST_F(SqliteDriverTest, ConnectionIsPreparedForOracleSemantics)
{
    EXPECT_EQ(conn_.userName(), "EXPEDICAO"_q);
    auto like = conn_.query("SELECT COUNT(*) FROM \"KORVO_VEN__PEDIDO\" WHERE OBSERVACAO LIKE 'primeiro'"_q, {}, {});
    EXPECT_EQ(fetchAll(*like), std::vector<Value>{Value::integer(0)});
    auto user = conn_.query("SELECT ora_user() FROM \"DUAL\""_q, {}, {});
    EXPECT_EQ(fetchAll(*user), std::vector<Value>{Value::text("EXPEDICAO"_q)});
    // The journal mode is the one the file was made with; the connection leaves it alone.
    auto mode = conn_.query("PRAGMA journal_mode"_q, {}, {});
    EXPECT_EQ(fetchAll(*mode), std::vector<Value>{Value::text("delete"_q)});
    EXPECT_EQ(platform::db::sqlite::sessionState(conn_.raw()), &conn_.sessionState());
}

TEST(SqliteDriver, RegisteredServerObjectsAreInstalledOnEveryConnection)
{
    using namespace platform::db::sqlite;
    static int installs = 0;
    registerServerObjects("engine-test", [](sqlite3* db, SessionState* state) {
        ++installs;
        sqlite3_create_function_v2(
            db, "ENGINE_TEST_USER", 0, SQLITE_UTF8, state,
            [](sqlite3_context* ctx, int, sqlite3_value**) {
                const QByteArray u = static_cast<SessionState*>(sqlite3_user_data(ctx))->user.toUtf8();
                sqlite3_result_text(ctx, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
            },
            nullptr, nullptr, nullptr);
    });
    PlantFile plant;
    const int before = installs;
    SqliteConnection a(plant.params("ana"_q));
    SqliteConnection b(plant.params("bia"_q));
    EXPECT_EQ(installs - before, 2);
    auto ca = a.query("SELECT ENGINE_TEST_USER()"_q, {}, {});
    auto cb = b.query("SELECT ENGINE_TEST_USER()"_q, {}, {});
    EXPECT_EQ(fetchAll(*ca), std::vector<Value>{Value::text("ANA"_q)});
    EXPECT_EQ(fetchAll(*cb), std::vector<Value>{Value::text("BIA"_q)});
    registerServerObjects("engine-test", [](sqlite3*, SessionState*) {});
}

}  // namespace

namespace {

// --- files that are no plant, and plants on read-only media ------------------------------

struct NotAPlantCase {
    const char* name;
    QByteArray contents;
    const char* says;
};

class NotAPlantTest : public ::testing::TestWithParam<NotAPlantCase> {};

// Refused with a clear error, read-write or read-only, and the file stays as it was: an
// empty file is not quietly made into a database.
TEST_P(NotAPlantTest, IsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db"_q);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().contents);
    }
    for (const char* mode : {"READ/WRITE", "READ ONLY"}) {
        ParamList p;
        p.set("DATABASE NAME"_q, path);
        p.set("OPEN MODE"_q, QString::fromLatin1(mode));
        try {
            SqliteConnection c(p);
            ADD_FAILURE() << "opened " << GetParam().name << " " << mode;
        } catch (const platform::db::Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Connection);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().says))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), GetParam().contents) << mode;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plant.db"_q});
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotAPlantTest,
    ::testing::Values(NotAPlantCase{"empty", QByteArray(), "está vazio"},
                      NotAPlantCase{"text", QByteArray("SERVER NAME=ORCL\nUSER NAME=KORVO\n").repeated(200),
                                    "não é um banco de dados"},
                      NotAPlantCase{"pdf", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n").repeated(300),
                                    "não é um banco de dados"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plant worked on through a read-write connection and then copied to read-only media
// still opens there read-only.
TEST(SqliteReadOnly, PlantUsedReadWriteThenCopiedToReadOnlyMediaStillOpens)
{
    PlantFile plant;
    {
        SqliteConnection rw(plant.params("expedicao"_q));
        rw.execute("UPDATE \"KORVO_VEN__PEDIDO\" SET PESO = 13.25 WHERE SEQUENCIAL_PEDIDO = 1"_q, {});
        auto c = rw.query("SELECT count(*) FROM \"KORVO_VEN__PEDIDO\""_q, {}, {});
        EXPECT_EQ(fetchAll(*c), std::vector<Value>{Value::integer(3)});
    }
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    testsupport::TmpfsMount mount(media.path(), "4m");
    const QString copy = media.filePath("plant.db"_q);
    ASSERT_TRUE(QFile::copy(plant.path(), copy));
    if (mount.mounted()) {
        ASSERT_TRUE(mount.makeReadOnly());
    } else {
        if (::geteuid() == 0)
            GTEST_SKIP() << "no read-only medium can be made here: " << mount.whyNot();
        ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner));
        ASSERT_TRUE(QFile::setPermissions(media.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    ParamList p;
    p.set("DATABASE NAME"_q, copy);
    p.set("OPEN MODE"_q, "READ ONLY"_q);
    SqliteConnection ro(p);
    auto c = ro.query("SELECT PESO FROM \"KORVO_VEN__PEDIDO\" WHERE SEQUENCIAL_PEDIDO = 1"_q, {}, {});
    EXPECT_EQ(fetchAll(*c), std::vector<Value>{Value::number(13.25)});
    if (!mount.mounted())
        QFile::setPermissions(media.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
