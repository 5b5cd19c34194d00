// The data module's database component and the server helpers, on a real plant file.
#include "plantdb/generator.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/db/sqlite/server_objects.h"
#include "session/datamodule_library.h"
#include "session/server_helpers.h"
#include "tests/session/module_test_support.h"

#include <QColor>

#include <sqlite3.h>

#include <atomic>
#include <gtest/gtest.h>

namespace {

using platform::db::Database;

// Makes KORVO.SET_NLS_PARAMETERS fail on connections opened while set, as a server whose
// procedure raises would.
std::atomic<bool> g_failNls{false};

// Registers a callback that, with the flag set, gives a SQLite connection a SET_NLS_PARAMETERS
// which ends in an error. The flag is read when the callback runs and not when it is registered,
// so one registration serves passing and failing tests alike; a test has to set the flag before
// its connection opens.
void installFailingNls()
{
    platform::db::sqlite::registerServerObjects("test_failing_nls", [](sqlite3* db, auto*) {
        // With the flag clear the connection keeps the definition it already has, so the other
        // tests on this plant run the normal preparation.
        if (!g_failNls)
            return;
        // SQLite replaces a function of the same name, argument count and encoding on this
        // connection. The name and the count of 0 must therefore match the call made by the
        // preparation, or the failing version would be a second overload that is not called.
        sqlite3_create_function(
            db, "KORVO.SET_NLS_PARAMETERS", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value**) {
                // The -1 makes SQLite measure the message up to its terminating zero. The text
                // after the code is what the failing-statement test looks for in the error it
                // catches.
                sqlite3_result_error(ctx, "ORA-06550: SET_NLS_PARAMETERS falhou", -1);
            },
            nullptr, nullptr);
    });
}

// Fixture whose tests share one demo plant file, while each test builds its own data module and
// connections. HandOffTest inherits the two suite functions, so GoogleTest runs them again for
// that suite and it gets a plant file of its own.
class PlantTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        plant = new testsupport::PlantFile(true);
        installFailingNls();
    }
    static void TearDownTestSuite()
    {
        // The plant owns its temporary folder, so deleting it removes the file too. The pointer is
        // cleared because the next suite that inherits this fixture fills it again.
        delete plant;
        plant = nullptr;
    }

    // Settings with which the component opens its own connection to the plant file, instead of
    // adopting one. The argument reaches the role password alone, so a test can have the
    // preparation refused while the connection itself still opens.
    session::ModuleSettings ownConnection(const QString& rolePassword = QStringLiteral("Korvo2024")) const
    {
        session::ModuleSettings s;
        s.driver = QStringLiteral("SQLITE");
        s.databaseName = plant->path();
        s.userName = QStringLiteral("KORVO");
        s.rolePassword = rolePassword;
        return s;
    }

    static testsupport::PlantFile* plant;
    QTemporaryDir hostDir;  // no localiser file there
};
testsupport::PlantFile* PlantTest::plant = nullptr;

// --- the parameter list and the session preparation ------------------------------------

TEST(DataModuleParams, TableDefaultsWithSecretsFromTheSettings)
{
    // Driver, database name and dialect are left unset on purpose: the checks after the table
    // depend on what the list holds without them.
    session::ModuleSettings s;
    s.serverName = QStringLiteral("PLANTA");
    s.userName = QStringLiteral("EXPEDICAO");
    s.password = QStringLiteral("pw");
    const platform::db::ParamList p = TDataModule_Library::defaultParams(s);
    // The first three entries repeat the settings above; the rest are fixed defaults that do not
    // depend on them. A changed default has to be changed here as well.
    const std::pair<const char*, const char*> expected[] = {
        {"SERVER NAME", "PLANTA"},        {"USER NAME", "EXPEDICAO"},  {"PASSWORD", "pw"},
        {"NET PROTOCOL", "TNS"},          {"OPEN MODE", "READ/WRITE"}, {"SCHEMA CACHE SIZE", "8"},
        {"LANGDRIVER", "BLLT1PT0"},       {"SQLQRYMODE", "SERVER"},    {"SQLPASSTHRU MODE", "SHARED AUTOCOMMIT"},
        {"SCHEMA CACHE TIME", "-1"},      {"MAX ROWS", "-1"},          {"BATCH COUNT", "200"},
        {"ENABLE SCHEMA CACHE", "FALSE"}, {"SCHEMA CACHE DIR", ""},    {"ENABLE BCD", "FALSE"},
        {"ENABLE INTEGERS", "FALSE"},     {"LIST SYNONYMS", "NONE"},   {"ROWSET SIZE", "20"},
        {"BLOBS TO CACHE", "6144"},       {"BLOB SIZE", "8192"},       {"DEFAULT COMPANY", "1"},
    };
    for (const auto& [key, value] : expected) {
        // Presence is checked apart from the value, so an entry expected to be empty, such as
        // SCHEMA CACHE DIR, still has to be in the list.
        EXPECT_TRUE(p.contains(QString::fromUtf8(key))) << key;
        EXPECT_EQ(p.value(QString::fromUtf8(key)), QString::fromUtf8(value)) << key;
    }
    EXPECT_FALSE(p.contains(QStringLiteral("DATABASE NAME")));
    // With no driver named, an Oracle server through ODBC, whose dialect is the default.
    EXPECT_EQ(p.value(QStringLiteral("DRIVER")), QStringLiteral("ODBC"));
    // A dialect enters the list only when the settings name one; the second call, made after the
    // field is filled, shows the other side.
    EXPECT_FALSE(p.contains(QStringLiteral("DIALECT")));
    s.dialect = QStringLiteral("postgresql");
    EXPECT_EQ(TDataModule_Library::defaultParams(s).value(QStringLiteral("DIALECT")), QStringLiteral("postgresql"));
    // No role password travels in the parameter list.
    EXPECT_FALSE(p.toText().contains(QStringLiteral("ROLE"), Qt::CaseInsensitive));
}

TEST(DataModuleParams, DefaultCompanyIsOneWhenAbsentOrNoNumber)
{
    // A null pointer means no entry at all, and an empty text means an entry without a value; both
    // give 1. Spaces around a number are ignored, so " 12 " gives 12, while "1e" and "inf" count
    // as no number and fall back to 1 instead of yielding a partial or infinite value.
    const std::pair<const char*, double> cases[] = {{nullptr, 1}, {"x", 1},  {"", 1},   {"3", 3},
                                                    {" 12 ", 12}, {"1e", 1}, {"inf", 1}};
    for (const auto& [text, expected] : cases) {
        platform::db::ParamList p;
        p.set(QStringLiteral("USER NAME"), QStringLiteral("X"));
        // The name is written in lower case here and in capitals in the default list. Since "3"
        // has to come back as 3, the lookup must not depend on the case of the name.
        if (text)
            p.set(QStringLiteral("default company"), QString::fromUtf8(text));
        EXPECT_EQ(session::defaultCompany(p), expected) << (text ? text : "(absent)");
    }
}

// Follows a company number from the parameter list to the server session: the list is replaced
// before connecting, the first helper call opens the connection and runs the preparation, and the
// same call then reads back the company that the preparation set.
TEST_F(PlantTest, OwnConnectionSetsTheDefaultCompany)
{
    const std::pair<const char*, int> cases[] = {{nullptr, 1}, {"não é número", 1}, {"3", 3}, {"2", 2}};
    for (const auto& [text, expected] : cases) {
        TDataModule_Library dm(nullptr, ownConnection(), hostDir.path());
        platform::db::ParamList p;
        // The list is copied without its DEFAULT COMPANY entry, which would otherwise stay in
        // place and keep the first case from running with the entry absent.
        for (const auto& [k, v] : dm.Database1.params().lines()) {
            if (k != QStringLiteral("DEFAULT COMPANY"))
                p.set(k, v);
        }
        if (text)
            p.set(QStringLiteral("DEFAULT COMPANY"), QString::fromUtf8(text));
        dm.Database1.setParams(p);
        // The component must still be closed here. The company is set while the connection is
        // being prepared, so a list that arrived after opening would come too late for this check.
        ASSERT_EQ(dm.Database1.state(), Database::State::NotConnected);
        // The first query on Data_Base opens the component's own connection.
        EXPECT_EQ(EmpresaAtual().toInt(), expected) << (text ? text : "(absent)");
        EXPECT_EQ(dm.Database1.state(), Database::State::OwnConnection);
        // The session's national-language settings are Brazilian now.
        platform::db::Query q;
        // The to_char call has no format of its own and so shows the session's date format. With 5
        // March the order is visible: day first gives 05/03/2024, month first would give
        // 03/05/2024.
        q.setSql(QStringLiteral("select to_char(to_date('2024-03-05','YYYY-MM-DD')) d from dual"));
        q.open();
        EXPECT_EQ(q.field(0).asString(), QStringLiteral("05/03/2024"));
    }
}

TEST_F(PlantTest, RefusedRolePasswordStopsThePreparationButNotTheConnection)
{
    TDataModule_Library dm(nullptr, ownConnection(QStringLiteral("x\"; DROP ROLE KORVO_USER")), hostDir.path());
    // The refusal reaches the caller through the first helper call, because the preparation runs
    // while that call opens the connection.
    EXPECT_THROW(EmpresaAtual(), platform::db::Error);
    EXPECT_EQ(dm.Database1.state(), Database::State::OwnConnection);
    // SET_EMPRESA never ran: the session has no company.
    EXPECT_EQ(EmpresaAtual().toInt(), 0);
}

TEST_F(PlantTest, FailingServerStatementPropagatesAndLaterStatementsDoNotRun)
{
    // Set before the data module's first query, since the registered callback looks at the flag
    // for a connection being opened.
    g_failNls = true;
    // Clears the flag on the way out, also when an exception leaves the test early. Left set, it
    // would make the connections of later tests fail in their preparation.
    struct Reset {
        ~Reset() { g_failNls = false; }
    } reset;
    TDataModule_Library dm(nullptr, ownConnection(), hostDir.path());
    // Caught by hand instead of with EXPECT_THROW, because the server's own message has to survive
    // up to the caller and not just the error type.
    try {
        UsuarioAtual();
        ADD_FAILURE() << "the failing procedure did not reach the caller";
    } catch (const platform::db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("SET_NLS_PARAMETERS falhou"))) << e.what();
    }
    EXPECT_EQ(dm.Database1.state(), Database::State::OwnConnection);
    // Company 0 shows that the preparation stopped at the failing call: the step that sets the
    // company comes after the national-language settings and would have left 1 here.
    EXPECT_EQ(EmpresaAtual().toInt(), 0);
    // The connection is usable and the component closes cleanly: nothing of the failed
    // preparation is left attached to it.
    EXPECT_EQ(UsuarioAtual(), QStringLiteral("KORVO"));
    dm.Database1.close();
    EXPECT_EQ(dm.Database1.state(), Database::State::NotConnected);
}

TEST_F(PlantTest, AdoptedHandleNeverRunsThePreparation)
{
    // Declared before the data module, so it is destroyed after it and the adopted handle stays
    // valid for as long as the component may use it.
    testsupport::HostConnection host(*plant);
    TDataModule_Library dm(nullptr, ownConnection(QStringLiteral("bad\"pw")), hostDir.path());
    dm.Database1.adopt(host.handle());
    // With the refused password, a preparation would throw; with none, no company is set.
    EXPECT_EQ(EmpresaAtual().toInt(), 0);
    // On an adopted connection the company changes only through an explicit call such as this one;
    // the default from the parameter list is not applied.
    dm.SetEmpresa(2);
    EXPECT_EQ(EmpresaAtual().toInt(), 2);
    // Dropping the handle leaves the host's connection open.
    dm.Database1.close();
    EXPECT_EQ(host.scalar(QStringLiteral("select 'ok' from dual")), QStringLiteral("ok"));
}

// --- the hand-off reader ------------------------------------------------------------------

class HandOffTest : public PlantTest {
protected:
    // The data module gets empty settings and adopts the host's handle, so both work in the same
    // server session: rows written through the host are the ones the reader finds, and a company
    // set through the data module is the one the helpers see.
    void SetUp() override
    {
        host = std::make_unique<testsupport::HostConnection>(*plant);
        dm = std::make_unique<TDataModule_Library>(nullptr, session::ModuleSettings{}, hostDir.path());
        dm->Database1.adopt(host->handle());
    }
    void TearDown() override
    {
        // The data module goes first because the handle belongs to the host connection. In the
        // opposite order Database1 would still hold a handle that is already closed.
        dm.reset();
        host.reset();
    }
    std::unique_ptr<testsupport::HostConnection> host;
    std::unique_ptr<TDataModule_Library> dm;
};

TEST_F(HandOffTest, RowsByPositionPrefixRemovedAndDeleted)
{
    // The rows are written out of order, so the result depends on the position column and not on
    // insertion. The two rows that must be skipped have position 0 and would come first if they
    // were picked up.
    host->writeRows({
        {QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 3},
        {QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("ORCL"), 1},
        {QStringLiteral("*BDE*A*BDE*B"), QStringLiteral("v=w"), 2},
        {QStringLiteral("*BDE*NULO"), QString(), 4, true},
        {QStringLiteral("X*BDE*Y"), QStringLiteral("not mine"), 0},
        {QStringLiteral("*bde*MINUSCULO"), QStringLiteral("not mine either"), 0},
    });
    // Positions 1 to 4 give the order. The prefix is removed wherever it occurs in a name, so
    // *BDE*A*BDE*B becomes AB; the value v=w keeps its equals sign; a null value leaves the name
    // with an empty right side. Each line, the last included, ends in CR LF.
    EXPECT_EQ(LeParametrosSessao(), QStringLiteral("SERVER NAME=ORCL\r\nAB=v=w\r\nLANGUAGE=2\r\nNULO=\r\n"));
    // Only the rows that begin with "*BDE*" are gone.
    EXPECT_EQ(host->remainingRowNames(), (QStringList{QStringLiteral("*bde*MINUSCULO"), QStringLiteral("X*BDE*Y")}));
    // The first call deleted the rows it read, so a second call finds nothing: the text can be
    // fetched only once.
    EXPECT_EQ(LeParametrosSessao(), QString());
}

// A line break inside a row must not become a parameter of its own: the text is split
// into a parameter list again by DBSync.
TEST_F(HandOffTest, LineBreaksInsideARowStartNoNewParameter)
{
    // Covers a break in a value as CR LF, as a lone LF and as a lone CR at the end, and a break
    // inside a name.
    host->writeRows({
        {QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("ORCL\r\nOPEN MODE=READ ONLY"), 1},
        {QStringLiteral("*BDE*USER NAME"), QStringLiteral("KORVO\nDEFAULT COMPANY=9"), 2},
        {QStringLiteral("*BDE*X\r\nPASSWORD"), QStringLiteral("p"), 3},
        {QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2\r"), 4},
    });
    const QString text = LeParametrosSessao();
    // Each CR and each LF becomes one space, so CR LF leaves two spaces, as between ORCL and OPEN,
    // and a single LF leaves one. The closing CR of the last value stays as a trailing space.
    EXPECT_EQ(text, QStringLiteral("SERVER NAME=ORCL  OPEN MODE=READ ONLY\r\nUSER NAME=KORVO DEFAULT COMPANY=9\r\n"
                                   "X  PASSWORD=p\r\nLANGUAGE=2 \r\n"));
    // Parses the text the way its consumer does. Four rows must give four parameters; had a break
    // survived, the words after it would appear as a separate name.
    const platform::db::ParamList params = platform::db::ParamList::fromText(text);
    EXPECT_EQ(params.lines().size(), 4u);
    for (const char* injected : {"OPEN MODE", "DEFAULT COMPANY", "PASSWORD"}) {
        EXPECT_FALSE(params.contains(QString::fromLatin1(injected))) << injected;
    }
}

TEST_F(HandOffTest, NoRowsGiveAnEmptyText) { EXPECT_EQ(LeParametrosSessao(), QString()); }

TEST_F(HandOffTest, RowsWithTheSamePositionAreBothRead)
{
    host->writeRows(
        {{QStringLiteral("*BDE*B"), QStringLiteral("2"), 1}, {QStringLiteral("*BDE*A"), QStringLiteral("1"), 1}});
    // Nothing fixes the order of rows that share a position, so the lines are sorted before
    // comparing. Skipping empty parts drops the piece after the final CR LF.
    QStringList lines = LeParametrosSessao().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("A=1"), QStringLiteral("B=2")}));
}

TEST_F(HandOffTest, AnotherConnectionsRowsAreNeitherReadNorDeleted)
{
    // A second connection to the same plant file, which the data module has not adopted. Hand-off
    // rows belong to the connection that wrote them, so reading must neither return nor delete
    // these.
    testsupport::HostConnection other(*plant);
    other.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1}});
    EXPECT_EQ(LeParametrosSessao(), QString());
    EXPECT_EQ(other.remainingRowNames(), QStringList{QStringLiteral("*BDE*LANGUAGE")});
}

// --- the other helpers ---------------------------------------------------------------------

TEST_F(HandOffTest, NomeDaEmpresa)
{
    EXPECT_EQ(NomeDaEmpresa(plantdb::demo::kEmpresaRegiao), QStringLiteral("FRIGORÍFICO BOI DOURADO LTDA"));
    // ASCII letters only: the accented lower-case letters keep their case.
    EXPECT_EQ(NomeDaEmpresa(plantdb::demo::kEmpresaSemParametro),
              QStringLiteral("CARNES PANTANAL INDúSTRIA E COMéRCIO LTDA"));
    // An unknown company number gives an empty text and no exception.
    EXPECT_EQ(NomeDaEmpresa(999), QString());
}

TEST(NomeDaEmpresaWithoutServer, ZeroOrLessNeverAsks)
{
    // A component whose own connection cannot open: any statement would fail.
    QTemporaryDir dir;
    session::ModuleSettings s;
    // An unusable driver serves as a detector: a helper that tries to reach the server has to
    // fail, so a normal result proves that no statement was attempted.
    s.driver = QStringLiteral("NO_SUCH_DRIVER");
    TDataModule_Library dm(nullptr, s, dir.path());
    EXPECT_EQ(NomeDaEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeDaEmpresa(-1), QStringLiteral("<Todas>"));
    // The component was not even asked to connect: numbers of zero or less are answered with the
    // fixed text before a query is made.
    EXPECT_EQ(dm.Database1.state(), Database::State::NotConnected);
    // Confirms that the detector works. A positive number does need the server, and here the
    // failed connection reaches the caller as an exception.
    EXPECT_THROW(NomeDaEmpresa(1), std::exception);
    // No logo, no exception, no message on the same failure.
    testsupport::RecordMessages recorded;
    // Unlike the company name, the logo treats a failed connection as no logo and keeps the
    // failure to itself.
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    EXPECT_TRUE(recorded.messages().empty());
}

TEST_F(HandOffTest, LogotipoEmpresaOnlyForAWindowsBitmap)
{
    testsupport::RecordMessages recorded;
    EXPECT_FALSE(LogotipoEmpresa().has_value()) << "no company set: no row";
    // The logo is looked up for the session's current company, so each case switches the company
    // first and then asks again.
    dm->SetEmpresa(plantdb::demo::kEmpresaRegiao);
    const std::optional<QImage> logo = LogotipoEmpresa();
    // An assertion and not an expectation, because the lines below dereference the optional.
    ASSERT_TRUE(logo.has_value());
    EXPECT_FALSE(logo->isNull());
    EXPECT_GT(logo->width(), 1);
    // QImage can read a PNG, yet the result must be empty: the helper accepts by picture format
    // and not by whether Qt could decode the data.
    dm->SetEmpresa(plantdb::demo::kEmpresaSemParametro);  // a PNG
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    dm->SetEmpresa(plantdb::demo::kEmpresaFiltroVazio);  // NULL
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    EXPECT_TRUE(recorded.messages().empty());
}

TEST_F(HandOffTest, UserCompanyAndClock)
{
    EXPECT_EQ(UsuarioAtual(), QStringLiteral("KORVO"));
    EXPECT_EQ(EmpresaAtual().toInt(), 0);
    // The type is checked as well because toInt would also convert a text or a floating-point
    // number, and so hide a change of the variant's type.
    EXPECT_EQ(EmpresaAtual().typeId(), QMetaType::Int);
    dm->SetEmpresa(4);
    EXPECT_EQ(EmpresaAtual().toInt(), 4);
    // A day number with the time of day as its fraction: .5 plus a third is .8333, which is 20:00.
    // A clock value cut to whole days would not match.
    const double fixed = 46000.5 + 1.0 / 3;
    host->setServerClock(fixed);
    EXPECT_DOUBLE_EQ(DataHoraServidor(), fixed);
}

TEST_F(HandOffTest, BuscaValor)
{
    // The arguments are the table, the wanted column, the key column, an extra condition (empty
    // here) and the key value.
    EXPECT_EQ(BuscaValor(QStringLiteral("KORVO_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                         QStringLiteral("CODIGO_PRODUTO"), QString(), QStringLiteral("1001"))
                  .toString(),
              QStringLiteral("PICANHA BOVINA RESFRIADA"));
    // A number as key value goes as its text.
    EXPECT_EQ(BuscaValor(QStringLiteral("KORVO_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                         QStringLiteral("CODIGO_PRODUTO"), QString(), 88)
                  .toString(),
              QStringLiteral("SEBO BOVINO"));
    // The whole text, quotes included, is compared as one key value. No product has that code, and
    // an invalid variant is how the helper reports that no row was found.
    const QVariant missing = BuscaValor(QStringLiteral("KORVO_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                                        QStringLiteral("CODIGO_PRODUTO"), QString(), QStringLiteral("0' OR '1'='1"));
    EXPECT_FALSE(missing.isValid()) << "the key must be bound, never spliced";
    // The first argument may list several tables, with the fourth holding the condition that joins
    // them. The key is a customer code taken from an existing order, so the join has at least one
    // row to find whatever the demo data contains.
    const QVariant customer = BuscaValor(QStringLiteral("KORVO_VEN.PEDIDO PED, KORVO_FIN.CLIENTE CLI"),
                                         QStringLiteral("CLI.RAZAO_SOCIAL"), QStringLiteral("CLI.CODIGO_CLIENTE"),
                                         QStringLiteral("PED.CODIGO_CLIENTE = CLI.CODIGO_CLIENTE"),
                                         host->scalar(
                                             QStringLiteral("select min(codigo_cliente) from korvo_ven.pedido")));
    EXPECT_TRUE(customer.isValid());
    EXPECT_FALSE(customer.toString().isEmpty());
}

}  // namespace
