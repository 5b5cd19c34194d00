// The command-line tools, run as processes on a copy of the demo plant.

#include "plantdb/postgres_plant.h"
#include "plantdb_fixture.h"
#include "platform/db/postgres/postgres_driver.h"
#include "tests/support/postgres_server.h"
#include "tests/support/tmpfs_mount.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <vector>

using plantdb::testing::demoPlantPath;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

QString toolPath(const QString& tool)
{
    return QDir(qEnvironmentVariable("KORVO_BINARY_DIR")).filePath(QStringLiteral("bin/") + tool);
}

ToolRun runTool(const QString& tool, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    const QString bin = toolPath(tool);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(bin, args);
    ToolRun r;
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << "could not run " << bin.toStdString();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

struct SqlCase {
    const char* what;
    QStringList args;  // after --db FILE
    const char* expectedOut;
};

}  // namespace

TEST(KorvoSql, PrintsTypedHeaderAndRows)
{
    const SqlCase cases[] = {
        {"company names with a bound float",
         {QStringLiteral("--param"), QStringLiteral("EMPRESA:float=3"),
          QStringLiteral("select codigo_empresa, razao_social, logotipo from korvo_fis.empresa "
                         "where codigo_empresa >= :empresa order by 1")},
         "CODIGO_EMPRESA:float\tRAZAO_SOCIAL:string\tLOGOTIPO:blob\n"
         "3\tCarnes Pantanal Indústria e Comércio Ltda\t%PNG%\n"
         "4\tFRIGORÍFICO SÃO JOÃO DO OESTE LTDA\t\n"},
    };
    for (const SqlCase& c : cases) {
        const ToolRun r = runTool(QStringLiteral("korvo-sql"),
                                  QStringList{QStringLiteral("--db"), demoPlantPath()} << c.args);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.toStdString();
        QString expected = QString::fromUtf8(c.expectedOut);
        if (expected.contains(QLatin1String("%PNG%"))) {
            // The blob prints as hex, starting with the PNG signature.
            const qsizetype at = r.out.indexOf(QLatin1String("\t89504e470d0a1a0a"));
            EXPECT_GT(at, 0) << r.out.toStdString();
            QString out = r.out;
            const qsizetype end = out.indexOf(QLatin1Char('\n'), at);
            out.replace(at + 1, end - at - 1, QStringLiteral("%PNG%"));
            EXPECT_EQ(out, expected) << c.what;
        } else {
            EXPECT_EQ(r.out, expected) << c.what;
        }
    }
}

TEST(KorvoSql, WritesAndCommitsThenReadsDatesAndTexts)
{
    // The server clock is fixed through the settings table, written by the tool itself.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clock.db"));
    ASSERT_TRUE(QFile::copy(demoPlantPath(), path));
    const ToolRun insert =
        runTool(QStringLiteral("korvo-sql"),
                {QStringLiteral("--db"), path, QStringLiteral("--param"), QStringLiteral("V:string=45352.4375"),
                 QStringLiteral("insert into plantdb_settings (name, value) values ('SERVER_CLOCK_FIXED_DAYS', :V)")});
    EXPECT_EQ(insert.exitCode, 0) << insert.err.toStdString();
    EXPECT_EQ(insert.out, QStringLiteral("ROWS_AFFECTED:integer\n1\n"));

    const ToolRun select =
        runTool(QStringLiteral("korvo-sql"),
                {QStringLiteral("--db"), path,
                 QStringLiteral(
                     "select sysdate agora, trunc(sysdate) dia, 1.5 num, '' vazio, 'a\tb' tab, 'ação' txt from dual")});
    EXPECT_EQ(select.exitCode, 0) << select.err.toStdString();
    EXPECT_EQ(select.out,
              QStringLiteral("AGORA:datetime\tDIA:datetime\tNUM:float\tVAZIO:string\tTAB:string\tTXT:string\n"
                             "01/03/2024 10:30:00\t01/03/2024\t1.5\t\ta\\tb\tação\n"));

    // A date parameter typed on the command line.
    const ToolRun byDate =
        runTool(QStringLiteral("korvo-sql"),
                {QStringLiteral("--db"), path, QStringLiteral("--param"), QStringLiteral("D:date=04/03/2024"),
                 QStringLiteral("select count(*) n from korvo_ven.romaneio where trunc(data) = :D")});
    EXPECT_EQ(byDate.exitCode, 0) << byDate.err.toStdString();
    EXPECT_EQ(byDate.out, QStringLiteral("N:float\n4\n")) << "load lists 1-4 leave on the first day";
}

// A script runs on one connection: the company set by the first statement is the one the
// next reads; a separator line holds only ";".
TEST(KorvoSql, ScriptStatementsShareTheSession)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("script.sql"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:E); END;\n;\nselect korvo.pkg_korvo.get_empresa empresa from dual\n;\n");
    f.close();
    const ToolRun r = runTool(QStringLiteral("korvo-sql"),
                              {QStringLiteral("--db"), demoPlantPath(), QStringLiteral("--param"),
                               QStringLiteral("E:float=3"), QStringLiteral("-f"), script});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("\n\nEMPRESA:float\n3\n"))) << r.out.toStdString();
}

// The same demo plant on a PostgreSQL server, read through a plant login: USER is the
// login, the session state of one statement reaches the next.
TEST(KorvoSql, RunsOnThePostgresPlantAsAPlantLogin)
{
    KORVO_REQUIRE_POSTGRES();
    korvo_test::PostgresDatabase db;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVO_PLANT_PASSWORD"), db.runPassword());
    const ToolRun create = runTool(QStringLiteral("korvo-plant"),
                                   {QStringLiteral("create"), QStringLiteral("--db"),
                                    db.urlAs(QStringLiteral("korvo_admin"), db.runPassword())},
                                   env);
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();
    EXPECT_FALSE(create.out.contains(db.runPassword()));

    const QString vendedor = db.urlAs(QStringLiteral("VENDEDOR"), db.runPassword());
    const ToolRun r =
        runTool(QStringLiteral("korvo-sql"),
                {QStringLiteral("--db"), vendedor,
                 QStringLiteral(
                     "BEGIN KORVO.SET_NLS_PARAMETERS; KORVO.PKG_KORVO.SET_EMPRESA(1); END;\n;\n"
                     "select user u, korvo.pkg_korvo.get_empresa e, to_char(to_date('15/03/2024'), 'DD/MM/YYYY') d,\n"
                     "       (select count(*) from korvo_fin.regiao_usuario r where r.usuario = user) regioes,\n"
                     "       korvo.permissao_empresa(2) p2 from dual")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(
        QStringLiteral("U:string\tE:float\tD:string\tREGIOES:float\tP2:float\nVENDEDOR\t1\t15/03/2024\t2\t0\n")))
        << r.out.toStdString();

    // The summary reads the same plant as on the embedded engine (KORVO sees every order).
    const ToolRun pg = runTool(QStringLiteral("korvo-plant"), {QStringLiteral("summary"), QStringLiteral("--db"),
                                                               db.urlAs(QStringLiteral("KORVO"), db.runPassword())});
    const ToolRun file = runTool(QStringLiteral("korvo-plant"),
                                 {QStringLiteral("summary"), QStringLiteral("--db"), demoPlantPath()});
    EXPECT_EQ(pg.exitCode, 0) << pg.err.toStdString();
    EXPECT_EQ(pg.out, file.out);
}

// Plants made at the same moment in several databases of one server share the server's
// roles: each creation still succeeds, and each plant's logins log in with its password.
TEST(KorvoPlant, CreatesPlantsInSeveralDatabasesAtOnce)
{
    KORVO_REQUIRE_POSTGRES();
    constexpr int kPlants = 4;
    std::vector<std::unique_ptr<korvo_test::PostgresDatabase>> dbs;
    for (int i = 0; i < kPlants; ++i)
        dbs.push_back(std::make_unique<korvo_test::PostgresDatabase>());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVO_PLANT_PASSWORD"), dbs[0]->runPassword());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const auto& db : dbs) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->setProcessEnvironment(env);
            runs.back()->start(toolPath(QStringLiteral("korvo-plant")),
                               {QStringLiteral("create"), QStringLiteral("--db"),
                                db->urlAs(QStringLiteral("korvo_admin"), db->runPassword())});
        }
        for (auto& p : runs) {
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        }
    }
    for (const auto& db : dbs) {
        const ToolRun r = runTool(QStringLiteral("korvo-sql"),
                                  {QStringLiteral("--db"), db->urlAs(QStringLiteral("EQUIPE_SUL"), db->runPassword()),
                                   QStringLiteral("select user u from dual")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.endsWith(QStringLiteral("EQUIPE_SUL\n"))) << r.out.toStdString();
    }
}

// The server holds each login to the report's permission on orders, whatever it sends:
// VENDEDOR, limited to regions 1 and 3 of the region-mode companies and in no sales team,
// reads no other order, neither from the table nor through the plant's view; each login
// reads exactly the orders the report's rule gives it, counted here on the embedded plant.
TEST(KorvoSql, APlantLoginReadsOnlyTheOrdersOfItsPermission)
{
    KORVO_REQUIRE_POSTGRES();
    korvo_test::PostgresDatabase db;
    plantdb::createPostgresDemoPlant(db.uri(), {{1, 1}, db.runPassword()});
    const QString vendedor = db.urlAs(QStringLiteral("VENDEDOR"), db.runPassword());
    const char* outside[] = {
        "select count(*) n from korvo_ven.pedido where nvl(sequencial_regiao_venda, 0) not in (1, 3)",
        "select count(*) n from korvo_ven.pedido where codigo_empresa in (2, 4)",
        "select count(*) n from korvo_ven.v_lote_abate_romaneio where nvl(sequencial_regiao_venda, 0) not in (1, 3)",
    };
    for (const char* sql : outside) {
        SCOPED_TRACE(sql);
        const ToolRun r = runTool(QStringLiteral("korvo-sql"),
                                  {QStringLiteral("--db"), vendedor, QString::fromUtf8(sql)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("N:float\n0\n")) << r.out.toStdString();
    }

    // The demo plant: companies 1 and 3 enter orders by region, 2 and 4 by team (teams 1-3
    // and 4-5); KORVO and SUPERVISOR see every region, KORVO is in every team.
    struct Case {
        const char* login;
        const char* orders;  // the login's orders on the embedded plant
    };
    const Case cases[] = {
        {"VENDEDOR", "CODIGO_EMPRESA IN (1, 3) AND SEQUENCIAL_REGIAO_VENDA IN (1, 3)"},
        {"SUPERVISOR", "CODIGO_EMPRESA IN (1, 3)"},
        {"EQUIPE_SP", "ID_EQUIPE_VENDA = 1"},
        {"EQUIPE_SUL", "ID_EQUIPE_VENDA = 4"},
        {"VISITANTE", "0 = 1"},
        {"KORVO", "1 = 1"},
    };
    plantdb::testing::RawConnection file(demoPlantPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        const long long expected = file.value(QStringLiteral("SELECT count(*) FROM KORVO_VEN__PEDIDO WHERE %1")
                                                  .arg(QString::fromUtf8(c.orders)))
                                       .toLongLong();
        const ToolRun r = runTool(QStringLiteral("korvo-sql"),
                                  {QStringLiteral("--db"), db.urlAs(QString::fromUtf8(c.login), db.runPassword()),
                                   QStringLiteral("select count(*) n from korvo_ven.pedido")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("N:float\n%1\n").arg(expected)) << r.out.toStdString();
    }
    EXPECT_GT(file.value(QStringLiteral(
                             "SELECT count(*) FROM KORVO_VEN__PEDIDO WHERE SEQUENCIAL_REGIAO_VENDA NOT IN (1, 3)"))
                  .toLongLong(),
              0);
}

// The same plant again through an ODBC data source of the test's own, as an Oracle plant is
// reached: the login in the target, its password from KORVO_DB_PASSWORD, the statements
// translated for the PostgreSQL plant. korvo-plant create refuses the data source.
TEST(KorvoSql, RunsOnThePostgresPlantThroughOdbc)
{
    KORVO_REQUIRE_POSTGRES_ODBC();
    korvo_test::PostgresDatabase db;
    const QString password = db.runPassword();
    plantdb::createPostgresDemoPlant(db.uri(), {{1, 1}, password});
    korvo_test::OdbcDataSource dsn(db, QStringLiteral("KORVO_PLANTA_FERRAMENTAS"));
    // The data source's files are named in this process's environment: taken now.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVO_DB_PASSWORD"), password);

    const QString vendedor = QStringLiteral("odbc://VENDEDOR@%1?dialect=postgresql").arg(dsn.name());
    const ToolRun r =
        runTool(QStringLiteral("korvo-sql"),
                {QStringLiteral("--db"), vendedor,
                 QStringLiteral(
                     "BEGIN KORVO.SET_NLS_PARAMETERS; KORVO.PKG_KORVO.SET_EMPRESA(1); END;\n;\n"
                     "select user u, korvo.pkg_korvo.get_empresa e, to_char(to_date('15/03/2024'), 'DD/MM/YYYY') d,\n"
                     "       (select count(*) from korvo_fin.regiao_usuario r where r.usuario = user) regioes,\n"
                     "       korvo.permissao_empresa(2) p2 from dual")},
                env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(
        QStringLiteral("U:string\tE:float\tD:string\tREGIOES:float\tP2:float\nVENDEDOR\t1\t15/03/2024\t2\t0\n")))
        << r.out.toStdString();

    const ToolRun odbcSummary = runTool(QStringLiteral("korvo-plant"),
                                        {QStringLiteral("summary"), QStringLiteral("--db"),
                                         QStringLiteral("odbc://KORVO@%1?dialect=postgresql").arg(dsn.name())},
                                        env);
    const ToolRun file = runTool(QStringLiteral("korvo-plant"),
                                 {QStringLiteral("summary"), QStringLiteral("--db"), demoPlantPath()});
    EXPECT_EQ(odbcSummary.exitCode, 0) << odbcSummary.err.toStdString();
    EXPECT_EQ(odbcSummary.out, file.out);

    // A wrong password: the server's refusal reaches the user, the password does not.
    const QString wrong = QStringLiteral("senhaErrada%1").arg(password.size());
    const ToolRun refused = runTool(QStringLiteral("korvo-sql"),
                                    {QStringLiteral("--db"),
                                     QStringLiteral("odbc://VENDEDOR:%1@%2?dialect=postgresql").arg(wrong, dsn.name()),
                                     QStringLiteral("select 1 from dual")},
                                    env);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.err.isEmpty());
    EXPECT_FALSE(refused.err.contains(wrong)) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(password));

    const ToolRun create = runTool(QStringLiteral("korvo-plant"),
                                   {QStringLiteral("create"), QStringLiteral("--db"),
                                    QStringLiteral("odbc://VENDEDOR:%1@%2?dialect=postgresql").arg(wrong, dsn.name())},
                                   env);
    EXPECT_EQ(create.exitCode, 1);
    EXPECT_TRUE(create.err.contains(QStringLiteral("só cria a planta num arquivo (SQLite) ou num servidor PostgreSQL")))
        << create.err.toStdString();
    EXPECT_FALSE(create.err.contains(wrong)) << create.err.toStdString();
}

TEST(KorvoSql, ErrorsGoToStderrWithExitStatusOne)
{
    const ToolRun missingTable = runTool(QStringLiteral("korvo-sql"),
                                         {QStringLiteral("--db"), demoPlantPath(),
                                          QStringLiteral("select * from korvo_ven.nao_existe")});
    EXPECT_EQ(missingTable.exitCode, 1);
    EXPECT_TRUE(missingTable.out.isEmpty());
    EXPECT_FALSE(missingTable.err.isEmpty());

    const ToolRun badType = runTool(QStringLiteral("korvo-sql"),
                                    {QStringLiteral("--db"), demoPlantPath(), QStringLiteral("--param"),
                                     QStringLiteral("X:money=1"), QStringLiteral("select 1 from dual")});
    EXPECT_EQ(badType.exitCode, 1);
    EXPECT_TRUE(badType.err.contains(QLatin1String("money")));

    const ToolRun noFile = runTool(QStringLiteral("korvo-sql"),
                                   {QStringLiteral("--db"), QStringLiteral("/nonexistent/plant.db"),
                                    QStringLiteral("select 1 from dual")});
    EXPECT_EQ(noFile.exitCode, 1);

    // A data source that cannot be read is refused before anything is read or opened.
    const ToolRun badTarget = runTool(QStringLiteral("korvo-sql"),
                                      {QStringLiteral("--db"),
                                       QStringLiteral("odbc://KORVO:segredo@PLANTA?dialect=mysql")});
    EXPECT_EQ(badTarget.exitCode, 1);
    EXPECT_TRUE(badTarget.err.contains(QStringLiteral("dialeto desconhecido \"mysql\"")))
        << badTarget.err.toStdString();
    EXPECT_FALSE(badTarget.err.contains(QLatin1String("segredo"))) << badTarget.err.toStdString();
}

// --user beside a target that names another login is refused before anything is opened,
// without the password; the same login in either case passes on to the connection.
TEST(KorvoSql, RefusesAUserOtherThanTheTargetsLogin)
{
    for (const QString& target : {QStringLiteral("postgresql://VENDEDOR:segredo@/planta?host=/nonexistent"),
                                  QStringLiteral("odbc://VENDEDOR:segredo@PLANTA?dialect=postgresql")}) {
        SCOPED_TRACE(target.toStdString());
        for (const QString& tool : {QStringLiteral("korvo-sql"), QStringLiteral("korvo-plant")}) {
            const QStringList args = tool == QLatin1String("korvo-sql")
                                         ? QStringList{QStringLiteral("--db"), target, QStringLiteral("--user"),
                                                       QStringLiteral("SUPERVISOR"),
                                                       QStringLiteral("select user from dual")}
                                         : QStringList{QStringLiteral("summary"), QStringLiteral("--db"), target,
                                                       QStringLiteral("--user"), QStringLiteral("SUPERVISOR")};
            const ToolRun r = runTool(tool, args);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("--user SUPERVISOR não vale para"))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("o destino já entra como VENDEDOR"))) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QLatin1String("segredo"))) << r.err.toStdString();
        }
        // The same login, written in another case, is no conflict: the run goes on to the
        // connection (which fails here, the server being none).
        const ToolRun same = runTool(QStringLiteral("korvo-sql"),
                                     {QStringLiteral("--db"), target, QStringLiteral("--user"),
                                      QStringLiteral("vendedor"), QStringLiteral("select 1 from dual")});
        EXPECT_EQ(same.exitCode, 1);
        EXPECT_FALSE(same.err.contains(QStringLiteral("não vale para"))) << same.err.toStdString();
    }
}

TEST(KorvoPlant, CreatesAndSummarisesAPlant)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tool.db"));
    const ToolRun create = runTool(QStringLiteral("korvo-plant"),
                                   {QStringLiteral("create"), QStringLiteral("--db"), path, QStringLiteral("--seed"),
                                    QStringLiteral("5")});
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();
    const ToolRun summary = runTool(QStringLiteral("korvo-plant"),
                                    {QStringLiteral("summary"), QStringLiteral("--db"), path});
    ASSERT_EQ(summary.exitCode, 0) << summary.err.toStdString();
    EXPECT_TRUE(summary.out.contains(QStringLiteral("FRIGORÍFICO BOI DOURADO LTDA")));
    // Load list 4 ships nothing and is still listed.
    EXPECT_TRUE(summary.out.contains(QRegularExpression(QStringLiteral("\\n\\s+1\\s+4\\s+0\\s"))))
        << summary.out.toStdString();
    // The total equals the boxes in the file.
    plantdb::testing::RawConnection c(path);
    const long long boxes = c.value(QStringLiteral("SELECT count(*) FROM KORVO_VEN__ITEM_PEDIDO_LOTE")).toLongLong();
    EXPECT_TRUE(summary.out.contains(QStringLiteral("Total: %1 caixas").arg(boxes))) << summary.out.toStdString();
}

// On a server the plant's logins serve every plant there: a second plant leaves the logins
// it finds as they were and says so, so their password still opens the first plant.
TEST(KorvoPlant, ASecondPlantOnTheServerLeavesTheLoginsOfTheFirst)
{
    KORVO_REQUIRE_POSTGRES();
    korvo_test::PostgresDatabase first, second;
    plantdb::createPostgresDemoPlant(first.uri(), {{1, 1}, first.runPassword()});
    const QString other = QStringLiteral("outra-senha-%1").arg(::getpid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVO_PLANT_PASSWORD"), other);
    const ToolRun create = runTool(QStringLiteral("korvo-plant"),
                                   {QStringLiteral("create"), QStringLiteral("--db"),
                                    second.urlAs(QStringLiteral("korvo_admin"), second.runPassword())},
                                   env);
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();
    EXPECT_TRUE(create.out.contains(QStringLiteral("login VENDEDOR: já existia no servidor, mantido como estava")))
        << create.out.toStdString();

    for (const korvo_test::PostgresDatabase* plant : {&first, &second}) {
        SCOPED_TRACE(plant->name().toStdString());
        const ToolRun kept = runTool(QStringLiteral("korvo-sql"),
                                     {QStringLiteral("--db"),
                                      plant->urlAs(QStringLiteral("VENDEDOR"), plant->runPassword()),
                                      QStringLiteral("select user u from dual")});
        EXPECT_EQ(kept.exitCode, 0) << kept.err.toStdString();
        EXPECT_EQ(kept.out, QStringLiteral("U:string\nVENDEDOR\n")) << kept.out.toStdString();
        const ToolRun refused = runTool(QStringLiteral("korvo-sql"),
                                        {QStringLiteral("--db"), plant->urlAs(QStringLiteral("VENDEDOR"), other),
                                         QStringLiteral("select user u from dual")});
        EXPECT_EQ(refused.exitCode, 1) << "the second plant set the logins' password";
    }
}

// No login is left without a password: with KORVO_PLANT_PASSWORD unset or empty, create
// says so and changes nothing, on the plant's database or on the logins.
TEST(KorvoPlant, CreateRefusesLoginsWithoutAPassword)
{
    KORVO_REQUIRE_POSTGRES();
    korvo_test::PostgresDatabase db;
    plantdb::createPostgresDemoPlant(db.uri(), {{1, 1}, db.runPassword()});
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "unset");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KORVO_PLANT_PASSWORD"));
        if (empty)
            env.insert(QStringLiteral("KORVO_PLANT_PASSWORD"), QString());
        const ToolRun create = runTool(QStringLiteral("korvo-plant"),
                                       {QStringLiteral("create"), QStringLiteral("--db"),
                                        db.urlAs(QStringLiteral("korvo_admin"), db.runPassword()),
                                        QStringLiteral("--reset-logins"), QStringLiteral("--seed"),
                                        QStringLiteral("7")},
                                       env);
        EXPECT_EQ(create.exitCode, 1);
        EXPECT_TRUE(create.err.contains(QStringLiteral(
            "defina em KORVO_PLANT_PASSWORD a senha dos logins da planta: nenhum login é criado sem senha")))
            << create.err.toStdString();
        const ToolRun read = runTool(QStringLiteral("korvo-sql"),
                                     {QStringLiteral("--db"), db.urlAs(QStringLiteral("KORVO"), db.runPassword()),
                                      QStringLiteral("select value from plantdb_settings where name = 'DEMO_SEED'")});
        EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
        EXPECT_EQ(read.out, QStringLiteral("VALUE:string\n1\n"))
            << "the plant was replaced: " << read.out.toStdString();
    }
}

// --reset-logins gives the logins the server has already the plant's password; a server that
// logs role statements (log_statement=ddl) logs those that set it, and no password in them.
TEST(KorvoPlant, ResetLoginsLeavesNoPasswordInTheServerLog)
{
    KORVO_REQUIRE_POSTGRES();
    const QString folder = qEnvironmentVariable("KORVO_PG_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KORVO_PG_DIR não definido: sem o registro do servidor (scripts/pg_cluster.sh o define)";
    QFile log(folder + QStringLiteral("/server.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    korvo_test::PostgresDatabase db;
    platform::db::postgres::PostgresConnection(db.params())
        .executeScript(QStringLiteral("ALTER DATABASE \"%1\" SET log_statement = 'ddl'").arg(db.name()));
    const qint64 start = log.size();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVO_PLANT_PASSWORD"), db.runPassword());
    const ToolRun create = runTool(QStringLiteral("korvo-plant"),
                                   {QStringLiteral("create"), QStringLiteral("--db"),
                                    db.urlAs(QStringLiteral("korvo_admin"), db.runPassword()),
                                    QStringLiteral("--reset-logins")},
                                   env);
    ASSERT_EQ(create.exitCode, 0) << create.err.toStdString();
    EXPECT_TRUE(create.out.contains(
        QRegularExpression(QStringLiteral("login VENDEDOR: (criado|já existia no servidor, senha redefinida)\n"))))
        << create.out.toStdString();

    ASSERT_TRUE(log.seek(start));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("ROLE \"VENDEDOR\""))) << "the server logged no role statement";
    EXPECT_FALSE(logged.contains(db.runPassword())) << "a password in the server log";
    const ToolRun login = runTool(QStringLiteral("korvo-sql"),
                                  {QStringLiteral("--db"), db.urlAs(QStringLiteral("VENDEDOR"), db.runPassword()),
                                   QStringLiteral("select user u from dual")});
    EXPECT_EQ(login.exitCode, 0) << login.err.toStdString();
}

namespace {

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A plant made once for these tests, copied where each one needs it.
const QString& smallPlant()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("pequena.db"));
        const ToolRun r = runTool(QStringLiteral("korvo-plant"), {QStringLiteral("create"), QStringLiteral("--db"), p});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return p;
    }();
    return path;
}

}  // namespace

// While another program writes to the plant, create refuses in Portuguese and changes
// nothing: the file, its journal and the folder stay as they were.
TEST(KorvoPlant, CreateRefusesAPlantInUse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("em-uso.db"));
    ASSERT_TRUE(QFile::copy(smallPlant(), path));
    const QByteArray before = fileHash(path);

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; UPDATE KORVO_FIS__EMPRESA SET RAZAO_SOCIAL = RAZAO_SOCIAL",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QStringList entries = folderEntries(dir.path());

    const ToolRun create = runTool(QStringLiteral("korvo-plant"),
                                   {QStringLiteral("create"), QStringLiteral("--db"), path});
    EXPECT_NE(create.exitCode, 0);
    EXPECT_TRUE(create.err.contains(QStringLiteral("está em uso por outro programa"))) << create.err.toStdString();
    EXPECT_EQ(folderEntries(dir.path()), entries);

    // The writer's transaction is still its own to commit.
    EXPECT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    EXPECT_EQ(fileHash(path), before);
}

// A create that fails halfway (here: the system refuses to let the file grow) leaves the
// previous plant as it was and nothing of the new one.
TEST(KorvoPlant, FailedCreateLeavesThePreviousPlant)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anterior.db"));
    ASSERT_TRUE(QFile::copy(smallPlant(), path));
    const QByteArray before = fileHash(path);
    const QStringList entries = folderEntries(dir.path());

    QProcess p;
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 512; exec \"$0\" create --db \"$1\""),
             toolPath(QStringLiteral("korvo-plant")), path});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0) << "the limit let the whole plant through";
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(folderEntries(dir.path()), entries);
}

// A file that is no plant is not overwritten by create.
TEST(KorvoPlant, CreateDoesNotOverwriteAFileThatIsNoDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relatorio.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("%PDF-1.4 um relatório, não uma planta\n").repeated(100));
    }
    const QByteArray before = fileHash(path);
    const ToolRun create = runTool(QStringLiteral("korvo-plant"),
                                   {QStringLiteral("create"), QStringLiteral("--db"), path});
    EXPECT_NE(create.exitCode, 0);
    EXPECT_TRUE(create.err.contains(QStringLiteral("não é um banco de dados"))) << create.err.toStdString();
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("relatorio.pdf")});
}

// The tools that only read work on a plant that may not be changed (read-only media), and
// leave it byte for byte as it was.
TEST(KorvoTools, ReadingToolsWorkOnReadOnlyMedia)
{
    QTemporaryDir media;
    testsupport::TmpfsMount mount(media.path(), "64m");
    const QString path = media.filePath(QStringLiteral("planta.db"));
    ASSERT_TRUE(QFile::copy(smallPlant(), path));
    const QByteArray before = fileHash(path);
    if (mount.mounted()) {
        ASSERT_TRUE(mount.makeReadOnly());
    } else {
        if (::geteuid() == 0)
            GTEST_SKIP() << "no read-only medium can be made here: " << mount.whyNot();
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
        ASSERT_TRUE(QFile::setPermissions(media.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const ToolRun summary = runTool(QStringLiteral("korvo-plant"),
                                    {QStringLiteral("summary"), QStringLiteral("--db"), path});
    EXPECT_EQ(summary.exitCode, 0) << summary.err.toStdString();
    EXPECT_TRUE(summary.out.contains(QStringLiteral("FRIGORÍFICO BOI DOURADO LTDA"))) << summary.out.toStdString();
    const ToolRun select = runTool(QStringLiteral("korvo-sql"),
                                   {QStringLiteral("--db"), path,
                                    QStringLiteral("select count(*) n from korvo_fis.empresa")});
    EXPECT_EQ(select.exitCode, 0) << select.err.toStdString();
    EXPECT_TRUE(select.out.startsWith(QStringLiteral("N:"))) << select.out.toStdString();
    // A statement that writes is refused by the medium, with the tool's error.
    const ToolRun update = runTool(QStringLiteral("korvo-sql"),
                                   {QStringLiteral("--db"), path, QStringLiteral("delete korvo_fis.empresa")});
    EXPECT_NE(update.exitCode, 0);
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(folderEntries(media.path()), QStringList{QStringLiteral("planta.db")});
    if (!mount.mounted())
        QFile::setPermissions(media.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Create given a FIFO or a device node (made in a folder of the test's own) as the plant
// file refuses it, and the node stays what it was; through a link to a plant, the plant is
// replaced and the link stays.
TEST(KorvoPlant, CreateReplacesOnlyARegularFile)
{
    QTemporaryDir dir;
    for (const bool device : {false, true}) {
        if (device && ::geteuid() != 0)
            continue;  // device nodes need the super-user
        const QString path = dir.filePath(device ? QStringLiteral("dispositivo.db") : QStringLiteral("fila.db"));
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(device ? ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) : ::mkfifo(name.constData(), 0666),
                  0);
        const ToolRun r = runTool(QStringLiteral("korvo-plant"),
                                  {QStringLiteral("create"), QStringLiteral("--db"), path});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("não a um arquivo comum"))) << r.err.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(name.constData(), &st), 0);
        EXPECT_TRUE(device ? S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3) : S_ISFIFO(st.st_mode));
    }
    const QString plant = dir.filePath(QStringLiteral("planta.db"));
    const QString link = dir.filePath(QStringLiteral("atalho.db"));
    ASSERT_TRUE(QFile::copy(smallPlant(), plant));
    ASSERT_TRUE(QFile::link(plant, link));
    const QByteArray before = fileHash(plant);
    const ToolRun r = runTool(QStringLiteral("korvo-plant"), {QStringLiteral("create"), QStringLiteral("--db"), link,
                                                              QStringLiteral("--seed"), QStringLiteral("9")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_NE(fileHash(plant), before);
    QStringList expected{QStringLiteral("atalho.db"), QStringLiteral("fila.db"), QStringLiteral("planta.db")};
    if (::geteuid() == 0)
        expected.insert(1, QStringLiteral("dispositivo.db"));
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        expected);
}
