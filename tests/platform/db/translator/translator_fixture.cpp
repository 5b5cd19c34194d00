/*
 * Gives each test a fresh in-memory SQLite database that behaves enough like the Oracle server for
 * translated statements to run on it. SetUp() opens it, installs the Oracle functions, loads the
 * schema, registers local versions of some server routines and then builds the catalogue that
 * translate() consults. rows() translates a statement, binds its values by marker position, runs
 * it and returns the rows as text. SQLite holds plain pointers to fixture members such as state_
 * and empresa_, so these must live as long as the connection, which TearDown() closes after the
 * catalogue is gone.
 */
#include "translator_fixture.h"

#include "platform/db/value.h"

#include <QDate>

namespace translator_test {

namespace {

// Each table is named schema, two underscores, table, which is how the translator prints a
// qualified name. The declared types matter although SQLite does not enforce them: the column
// tests expect FLOAT for NUMBER, STRING for VARCHAR2 and DATETIME for DATE. Dates are day counts
// with the time as a fraction, so .75 is 18:00. NULLs are spread about on purpose of joins and
// NVL: order 101 has no ROMANEIO. CHAR values carry their padding, as in 'E  ', since SQLite adds
// none.
const char* const kSchema = R"SQL(
CREATE TABLE "DUAL" (DUMMY VARCHAR2(1));
INSERT INTO "DUAL" VALUES ('X');
CREATE TABLE "KORVO_FIS__EMPRESA" (CODIGO_EMPRESA NUMBER(4), RAZAO_SOCIAL VARCHAR2(60), SIF NUMBER(6),
                                    UF CHAR(2), CIDADE VARCHAR2(40));
INSERT INTO "KORVO_FIS__EMPRESA" VALUES (1, 'Alfa Carnes', 123, 'RS', 'Porto Alegre');
INSERT INTO "KORVO_FIS__EMPRESA" VALUES (2, 'beta frigorífico', NULL, 'SC', 'Chapecó');
CREATE TABLE "KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO" (CODIGO_EMPRESA NUMBER(4), DESCRICAO_ERRO VARCHAR2(4000));
INSERT INTO "KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO" VALUES (1, 'conta sem saldo');
CREATE TEMP TABLE "KORVO__KORVO_SESSION" (NAME VARCHAR2(60), C_VALUE VARCHAR2(200), N_VALUE NUMBER);
INSERT INTO temp."KORVO__KORVO_SESSION" VALUES ('*BDE*LANGUAGE', '2', 2);
INSERT INTO temp."KORVO__KORVO_SESSION" VALUES ('*BDE*SERVER NAME', 'ORCL', 1);
INSERT INTO temp."KORVO__KORVO_SESSION" VALUES ('X*BDE*', 'fica', 3);
CREATE TABLE "KORVO_VEN__PEDIDO" (SEQUENCIAL_PEDIDO NUMBER(10), CODIGO_CLIENTE NUMBER(8), SEQUENCIAL_ROMANEIO NUMBER(10),
                                  OBSERVACAO VARCHAR2(200), DATA_EMISSAO DATE);
INSERT INTO "KORVO_VEN__PEDIDO" VALUES (99, 10, 1, 'urgente', 45352);
INSERT INTO "KORVO_VEN__PEDIDO" VALUES (100, 20, 2, NULL, 45353);
INSERT INTO "KORVO_VEN__PEDIDO" VALUES (101, 30, NULL, NULL, 45351);
CREATE TABLE "KORVO_VEN__ROMANEIO" (SEQUENCIAL_ROMANEIO NUMBER(10), CODIGO_MOTORISTA NUMBER(8), PLACA_VEICULO VARCHAR2(8));
INSERT INTO "KORVO_VEN__ROMANEIO" VALUES (1, 7, 'ABC1234');
INSERT INTO "KORVO_VEN__ROMANEIO" VALUES (2, NULL, 'XYZ9999');
CREATE TABLE "KORVO_RH__FUNCIONARIO" (CODIGO_FUNCIONARIO NUMBER(8), NOME VARCHAR2(60), TIPO CHAR(1));
INSERT INTO "KORVO_RH__FUNCIONARIO" VALUES (7, 'João', 'M');
CREATE TABLE "KORVO_VEN__LINHA" (CODIGO_LINHA VARCHAR2(5), DESCRICAO VARCHAR2(40));
INSERT INTO "KORVO_VEN__LINHA" VALUES ('01', 'Bovinos');
INSERT INTO "KORVO_VEN__LINHA" VALUES ('2', 'Suínos');
INSERT INTO "KORVO_VEN__LINHA" VALUES ('10', 'Aves');
CREATE TABLE "KORVO_VEN__ITEM_PEDIDO_LOTE" (ID_ITEM_PEDIDO_LOTE NUMBER(12), SEQUENCIAL_PEDIDO NUMBER(10),
                                            ID_ITEM_PRATELEIRA NUMBER(10), NUMERO_CAIXA VARCHAR2(30),
                                            DATA_ETIQUETA DATE, PESO NUMBER(12,3));
INSERT INTO "KORVO_VEN__ITEM_PEDIDO_LOTE" VALUES (1, 99, 50, 'CX001', 45352.75, 10.5);
INSERT INTO "KORVO_VEN__ITEM_PEDIDO_LOTE" VALUES (2, 99, NULL, 'CX002', 45353.1, 1);
INSERT INTO "KORVO_VEN__ITEM_PEDIDO_LOTE" VALUES (3, 100, 51, 'CX003', NULL, 2);
CREATE TABLE "KORVO_PCP__ITEM_PRATELEIRA" (ID_ITEM_PRATELEIRA NUMBER(10), ID_PRATELEIRA NUMBER(10), NIVEL NUMBER(2));
INSERT INTO "KORVO_PCP__ITEM_PRATELEIRA" VALUES (50, 5, 1);
INSERT INTO "KORVO_PCP__ITEM_PRATELEIRA" VALUES (51, 6, 2);
CREATE TABLE "KORVO_PCP__PRATELEIRA" (ID_PRATELEIRA NUMBER(10), CORREDOR VARCHAR2(5), LADO CHAR(3));
INSERT INTO "KORVO_PCP__PRATELEIRA" VALUES (5, 'A', 'E  ');
)SQL";

// Turns one result value into the text that rows() joins. A NULL becomes the word NULL, so it
// stays distinct from an empty string.
QString valueText(sqlite3_stmt* st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL: return QStringLiteral("NULL");
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(st, col));
    // Fifteen significant digits drop binary rounding noise, and a whole number loses its point:
    // 2.0 prints as 2, the same as an integer 2, while 10.5 stays 10.5.
    case SQLITE_FLOAT: return QString::number(sqlite3_column_double(st, col), 'g', 15);
    default: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
    }
}

void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    *static_cast<double*>(sqlite3_user_data(ctx)) = sqlite3_value_double(argv[0]);
    // A procedure returns nothing, but it is called through a SELECT, so it has to yield some
    // value.
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Reads the same double that setEmpresa() writes, so a company set by one statement is seen by
    // the next.
    sqlite3_result_double(ctx, *static_cast<double*>(sqlite3_user_data(ctx)));
}

void zeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Counts the calls in the fixture, which lets a test see that the procedure really ran and how
    // often.
    ++*static_cast<int*>(sqlite3_user_data(ctx));
    sqlite3_result_null(ctx);
}

// Company 2 is the one the connected user may not see.
void permissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The argument is read as a number, so the text '2' is turned away like the number 2.
    sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) == 2 ? 0 : 1);
}

}  // namespace

// The pointer refers to a constant with static lifetime; the caller must not free it.
const char* fixtureSchemaSql() { return kSchema; }

void TranslatorFixture::SetUp()
{
    // A failure here ends SetUp(), and GoogleTest then skips the test body but still calls
    // TearDown().
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    state_.user = QStringLiteral("KORVO");
    state_.nlsDateFormat = QStringLiteral("DD/MM/YYYY");
    // Takes the address of state_, whose user and date format are filled in just before.
    platform::db::sqlite::installOracleFunctions(db_, &state_);
    // SQLite's LIKE ignores the case of ASCII letters by default, whereas Oracle's does not.
    exec("PRAGMA case_sensitive_like = ON");
    exec(kSchema);
    // A starting value for GET_EMPRESA that matches none of the companies in the schema, so a
    // result of 7 means that no SET_EMPRESA has run.
    empresa_ = 7;
    // The dots are part of one function name, which the emitted SQL has to quote to reach it. The
    // address of empresa_ is handed to both the setter and the getter.
    sqlite3_create_function_v2(db_, "KORVO.PKG_KORVO.SET_EMPRESA", 1, SQLITE_UTF8, &empresa_, setEmpresa, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db_, "KORVO.PKG_KORVO.GET_EMPRESA", 0, SQLITE_UTF8, &empresa_, getEmpresa, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db_, "KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", 0, SQLITE_UTF8,
                               &zeraCalls_, zeraInconsistencia, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "KORVO.PERMISSAO_EMPRESA", 1, SQLITE_UTF8, nullptr, permissaoEmpresa, nullptr,
                               nullptr, nullptr);
    catalog_ = std::make_unique<SqliteCatalog>(db_);
    // Tells the catalogue the result type of one server function. GET_EMPRESA gets no entry, which
    // is why its column is reported as UNKNOWN.
    catalog_->functionTypes[QStringLiteral("KORVO.PKG_ERRO.MENSAGEM_ERRO")] = platform::db::FieldType::String;
}

void TranslatorFixture::TearDown()
{
    // The catalogue was built on this connection, so it goes first.
    catalog_.reset();
    sqlite3_close(db_);
}

void TranslatorFixture::exec(const char* sql)
{
    char* err = nullptr;
    // One call runs all statements of the string in order and stops at the first that fails, so
    // the whole schema can be passed at once.
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "");
}

// Gives a date and time as the day count the DATE columns hold. For 18:00 the fraction is (18 * 60
// + 0) / 1440.0 = 0.75; the divisor is a double, since integer division would drop the time.
double TranslatorFixture::days(int year, int month, int day, int hour, int minute) const
{
    return platform::db::toDays(QDate(year, month, day)) + (hour * 60 + minute) / 1440.0;
}

platform::db::sql::Translation TranslatorFixture::translate(const QString& oracle,
                                                            platform::db::sql::Dialect target) const
{
    return platform::db::sql::translate(oracle, target, *catalog_);
}

// Runs the main statement and then its extra ones on the test's database. A statement SQLite
// cannot prepare fails the test and gives an empty list, while an error during execution is
// thrown, so a test can expect it.
QStringList TranslatorFixture::rows(const QString& oracle, const Binds& binds)
{
    const platform::db::sql::Translation tr = translate(oracle);
    QStringList statements{tr.sql};
    statements += tr.extraStatements;
    QStringList out;
    for (const QString& sql : statements) {
        // Cleared for each statement, so the rows returned are those of the last one run.
        out.clear();
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, utf8.constData(), utf8.size(), &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "prepare failed: " << sqlite3_errmsg(db_) << "\n" << utf8.constData();
            return {};
        }
        const int count = sqlite3_bind_parameter_count(st);
        // Parameters are listed once per marker, so the position alone pairs them. The second
        // bound stops at the markers this statement really has, as an extra statement may have
        // fewer than the list.
        for (size_t i = 0; i < tr.parameters.size() && static_cast<int>(i) < count; ++i) {
            const auto it = binds.find(tr.parameters[i]);
            if (it == binds.end()) {
                ADD_FAILURE() << "no value for parameter " << tr.parameters[i].toStdString();
                // The marker stays unbound, which SQLite reads as NULL; the run goes on, but the
                // test has already failed.
                continue;
            }
            const QVariant& v = it->second;
            // SQLite numbers markers from 1.
            const int index = static_cast<int>(i) + 1;
            // An invalid QVariant is how a test passes NULL.
            if (!v.isValid()) {
                sqlite3_bind_null(st, index);
            } else if (v.typeId() == QMetaType::QString) {
                const QByteArray t = v.toString().toUtf8();
                // SQLite must take its own copy, because t is gone before the statement is
                // stepped.
                sqlite3_bind_text(st, index, t.constData(), t.size(), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(st, index, v.toLongLong());
            } else {
                sqlite3_bind_double(st, index, v.toDouble());
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList values;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                values << valueText(st, c);
            out << values.join(u'|');
        }
        if (rc != SQLITE_DONE) {
            // Copied before finalizing, since later calls on the connection may replace the
            // message. The statement is finalized before the throw because an open one would keep
            // sqlite3_close() from closing the database.
            const std::string msg = sqlite3_errmsg(db_);
            sqlite3_finalize(st);
            throw std::runtime_error(msg);
        }
        sqlite3_finalize(st);
    }
    return out;
}

}  // namespace translator_test
