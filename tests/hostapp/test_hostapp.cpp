// The substitute host as a user runs it: a separate process, its options, the demo plant
// created on first run, the whole road through the module and back.
#include "hostapp/handoff.h"
#include "hostapp/host_options.h"
#include "hostapp/host_session.h"
#include "plantdb/postgres_plant.h"
#include "platform/db/session.h"
#include "tests/session/module_test_support.h"
#include "tests/support/postgres_server.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

QString hostProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/korvo-host"); }

struct HostRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// `withDisplay` false: an X11 session that cannot be reached, as on a server without one.
HostRun runHost(const QStringList& args, const QString& dataHome, bool withDisplay = true, const QString& sqlTrace = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.remove(QStringLiteral("KORVO_SQL_TRACE"));
    if (!sqlTrace.isEmpty())
        env.insert(QStringLiteral("KORVO_SQL_TRACE"), sqlTrace);
    if (withDisplay) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    p.setProcessEnvironment(env);
    p.start(hostProgram(), args);
    HostRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(HostOptions, HelpListsEveryOption)
{
    const hostapp::ParseResult r = hostapp::parseHostOptions({QStringLiteral("korvo-host"), QStringLiteral("--help")});
    EXPECT_FALSE(r.options.has_value());
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--db", "--user", "--language", "--empresa", "--non-modal", "--help"})
        EXPECT_TRUE(r.output.contains(QString::fromUtf8(option))) << option;
}

TEST(HostOptions, ValuesAndRefusals)
{
    const hostapp::ParseResult ok = hostapp::parseHostOptions(
        {QStringLiteral("korvo-host"), QStringLiteral("--db"), QStringLiteral("/x/p.db"), QStringLiteral("--user"),
         QStringLiteral("vendedor"), QStringLiteral("--language"), QStringLiteral("3"), QStringLiteral("--empresa"),
         QStringLiteral("2"), QStringLiteral("--non-modal")});
    ASSERT_TRUE(ok.options.has_value());
    EXPECT_EQ(ok.options->databasePath, QStringLiteral("/x/p.db"));
    EXPECT_EQ(ok.options->userName, QStringLiteral("vendedor"));
    EXPECT_EQ(ok.options->language, 3);
    EXPECT_EQ(ok.options->empresa, 2);
    EXPECT_FALSE(ok.options->modal);

    const QStringList bad[] = {
        {QStringLiteral("korvo-host"), QStringLiteral("--language"), QStringLiteral("4")},
        {QStringLiteral("korvo-host"), QStringLiteral("--language"), QStringLiteral("es")},
        {QStringLiteral("korvo-host"), QStringLiteral("--empresa"), QStringLiteral("0")},
        {QStringLiteral("korvo-host"), QStringLiteral("--empresa"), QStringLiteral("um")},
        {QStringLiteral("korvo-host"), QStringLiteral("--bogus")},
        {QStringLiteral("korvo-host"), QStringLiteral("--screenshot"), QStringLiteral("a.png")},
        {QStringLiteral("korvo-host"), QStringLiteral("extra")},
    };
    for (const QStringList& args : bad) {
        const hostapp::ParseResult r = hostapp::parseHostOptions(args);
        EXPECT_FALSE(r.options.has_value()) << args.join(u' ').toStdString();
        EXPECT_NE(r.exitCode, 0) << args.join(u' ').toStdString();
    }
}

TEST(HostHandOff, ParametersWithoutPasswordsAndLanguageLast)
{
    testsupport::PlantFile plant(false);
    testsupport::HostConnection host(plant);
    platform::db::ParamList p = hostapp::plantConnectionParams(plant.path(), QStringLiteral("KORVO"));
    p.set(QStringLiteral("PASSWORD"), QStringLiteral("segredo"));
    p.set(QStringLiteral("ROLE PASSWORD"), QStringLiteral("segredo2"));
    p.set(QStringLiteral("LANGUAGE"), QStringLiteral("9"));  // the language argument wins
    hostapp::writeHandOff(platform::db::Session::defaultSession(), host.handle(), p, 2);
    EXPECT_EQ(host.remainingRowNames(),
              (QStringList{QStringLiteral("*BDE*DATABASE NAME"), QStringLiteral("*BDE*DRIVER"),
                           QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("*BDE*USER NAME")}));
    EXPECT_EQ(host.scalar(QStringLiteral("select name from korvo.korvo_session where n_value = "
                                         "(select max(n_value) from korvo.korvo_session)")),
              QStringLiteral("*BDE*LANGUAGE"));
    EXPECT_EQ(host.scalar(QStringLiteral("select c_value from korvo.korvo_session where name = '*BDE*LANGUAGE'")),
              QStringLiteral("2"));
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from korvo.korvo_session where c_value like 'segredo%'")),
              QStringLiteral("0"));
}

// The host logs its user in before the module sees the connection: the module's windows
// start on the company the host chose (without it the company list shows nothing).
TEST(HostSession, TheModuleSeesTheCompanyTheHostChose)
{
    testsupport::PlantFile plant(false);
    for (int empresa : {1, 2}) {
        testsupport::HostConnection host(plant);
        EXPECT_EQ(host.scalar(QStringLiteral("select nvl(KORVO.PKG_KORVO.Get_Empresa, 0) from dual")),
                  QStringLiteral("0"));
        hostapp::beginHostSession(platform::db::Session::defaultSession(), host.handle(), empresa);
        EXPECT_EQ(host.scalar(QStringLiteral("select KORVO.PKG_KORVO.Get_Empresa from dual")),
                  QString::number(empresa));
    }
}

// Other logins read the hand-off table: a server target reaches it without its password,
// wherever the password was written.
TEST(HostHandOff, AServerTargetIsHandedOverWithoutItsPassword)
{
    testsupport::PlantFile plant(false);
    testsupport::HostConnection host(plant);
    const struct {
        const char* target;
        const char* serverName;
    } cases[] = {
        {"postgresql://VENDEDOR:Segr3doA@/plant?host=/run/pg", "postgresql://VENDEDOR@/plant?host=/run/pg"},
        {"postgresql://VENDEDOR@/plant?host=/run/pg&password=Segr3doA", "postgresql://VENDEDOR@/plant?host=/run/pg"},
        {"postgresql://?password=Segr3doA&host=/run/pg", "postgresql://?host=/run/pg"},
        {"postgresql://VENDEDOR:Segr3do/A@/plant?host=/run/pg", "postgresql://VENDEDOR@/plant?host=/run/pg"},
        {"odbc://VENDEDOR:Segr3doA@PLANTA", "PLANTA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        host.exec(QStringLiteral("delete korvo.korvo_session where name like '*BDE*%'"));
        hostapp::writeHandOff(platform::db::Session::defaultSession(), host.handle(),
                              hostapp::plantConnectionParams(QString::fromUtf8(c.target), QStringLiteral("KORVO")), 1);
        EXPECT_EQ(host.scalar(
                      QStringLiteral("select c_value from korvo.korvo_session where name = '*BDE*SERVER NAME'")),
                  QString::fromUtf8(c.serverName));
        EXPECT_EQ(host.scalar(
                      QStringLiteral("select count(*) from korvo.korvo_session where c_value like '%Segr3do%'")),
                  QStringLiteral("0"));
    }
}

TEST(HostHandOff, LineBreakInANameOrValueIsRefusedBeforeAnyRow)
{
    testsupport::PlantFile plant(false);
    testsupport::HostConnection host(plant);
    const std::pair<const char*, const char*> cases[] = {
        {"SERVER NAME", "ORCL\r\nOPEN MODE=READ ONLY"},
        {"SERVER NAME", "ORCL\nOPEN MODE=READ ONLY"},
        {"SERVER NAME", "ORCL\rOPEN MODE=READ ONLY"},
        {"X\r\nOPEN MODE", "READ ONLY"},
    };
    for (const auto& [name, value] : cases) {
        platform::db::ParamList p = hostapp::plantConnectionParams(plant.path(), QStringLiteral("KORVO"));
        p.set(QString::fromUtf8(name), QString::fromUtf8(value));
        EXPECT_THROW(hostapp::writeHandOff(platform::db::Session::defaultSession(), host.handle(), p, 1),
                     std::invalid_argument)
            << value;
        EXPECT_TRUE(host.remainingRowNames().isEmpty()) << value;
    }
}

TEST(HostProcess, CreatesTheDemoPlantAndRunsTheWholeRoad)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const HostRun first = runHost({QStringLiteral("--close-after"), QStringLiteral("1500")}, dataHome.path());
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dataHome.filePath(QStringLiteral("korvo/plant-demo.db"))));
    EXPECT_TRUE(first.out.contains(QStringLiteral("plant-demo.db")));
    EXPECT_FALSE(first.err.contains(QStringLiteral("without LibExit"))) << first.err.toStdString();

    // Second run: the plant exists, nothing is created again; the non-modal road.
    const HostRun second = runHost({QStringLiteral("--non-modal"), QStringLiteral("--language"), QStringLiteral("2"),
                                    QStringLiteral("--close-after"), QStringLiteral("1000")},
                                   dataHome.path());
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_FALSE(second.out.contains(QStringLiteral("Criando")));
}

// The delay of --close-after counts from the window shown: building the report window lets
// pending events through, and a delay counted from the call ran out there, with no window
// yet to close, and the run never ended.
TEST(HostProcess, CloseAfterEndsTheRunHoweverShortTheDelay)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QStringList runs[] = {
        {QStringLiteral("--close-after"), QStringLiteral("1")},
        {QStringLiteral("--non-modal"), QStringLiteral("--close-after"), QStringLiteral("1")},
        {QStringLiteral("--close-after"), QStringLiteral("100")},
    };
    for (const QStringList& args : runs) {
        const HostRun r = runHost(args, dataHome.path());
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << ": " << r.err.toStdString();
    }
}

// KORVO_SQL_TRACE reaches the window's road: the statements the host and the module send
// through the shared engine are appended to the file the user named.
TEST(HostProcess, TracesTheWindowsStatementsToTheFileNamed)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QString trace = dataHome.filePath(QStringLiteral("rastro.sql"));
    const HostRun run = runHost({QStringLiteral("--close-after"), QStringLiteral("1500")}, dataHome.path(), true,
                                trace);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The window's company list, opened by the module when the window comes up.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("-- #\\d+ \\(SQLite\\)\\nSELECT .*PERMISSAO_EMPRESA"))))
        << text.left(3000).toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("-- #\\d+ \\d+ linhas? lidas? em \\d+,\\d ms"))));
    EXPECT_FALSE(run.err.contains(QStringLiteral("-- #")));
}

// Help and argument errors are answered before anything needs a display; the toolkit's own
// options ("-platform xcb") are left to it and do not count as errors.
TEST(HostProcess, HelpAndArgumentErrorsNeedNoDisplay)
{
    QTemporaryDir dataHome;
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        bool onStdout;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"help", {QStringLiteral("--help")}, 0, true, QStringLiteral("Usage: korvo-host [options]")},
        {"help after a toolkit option",
         {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-h")},
         0,
         true,
         QStringLiteral("--non-modal")},
        {"unknown option", {QStringLiteral("--bogus")}, 2, false, QStringLiteral("bogus")},
        {"bad language",
         {QStringLiteral("--language"), QStringLiteral("7")},
         2,
         false,
         QStringLiteral("--language takes 1, 2 or 3")},
        {"stray argument", {QStringLiteral("extra")}, 2, false, QStringLiteral("Unexpected argument: extra")},
    };
    for (const Case& c : cases) {
        const HostRun r = runHost(c.args, dataHome.path(), false);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE((c.onStdout ? r.out : r.err).contains(c.expected))
            << c.name << ": " << r.out.toStdString() << r.err.toStdString();
    }
    // A run that needs the display still says so.
    const HostRun run = runHost({QStringLiteral("--close-after"), QStringLiteral("100")}, dataHome.path(), false);
    EXPECT_NE(run.exitCode, 0);
}

TEST(HostOptions, ToolkitOptionsAreLeftToTheToolkit)
{
    EXPECT_EQ(hostapp::withoutToolkitOptions({QStringLiteral("korvo-host"), QStringLiteral("-platform"),
                                              QStringLiteral("offscreen"), QStringLiteral("--language"),
                                              QStringLiteral("2"), QStringLiteral("-reverse"),
                                              QStringLiteral("-style=fusion"), QStringLiteral("-x")}),
              (QStringList{QStringLiteral("korvo-host"), QStringLiteral("--language"), QStringLiteral("2"),
                           QStringLiteral("-x")}));
}

TEST(HostProcess, MissingDatabaseFileIsAnError)
{
    QTemporaryDir dataHome;
    const HostRun r = runHost({QStringLiteral("--db"), dataHome.filePath(QStringLiteral("nada.db"))}, dataHome.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nada.db")));
}

// A plant on a server reached through an ODBC data source, as an Oracle plant is: the host
// opens it, hands it to the module and the window opens on it; no demo plant is made and
// the password appears nowhere.
TEST(HostProcess, RunsOnAPlantThroughOdbc)
{
    KORVO_REQUIRE_POSTGRES_ODBC();
    korvo_test::PostgresDatabase server;
    const QString password = server.runPassword();
    plantdb::createPostgresDemoPlant(server.uri(), {{1, 1}, password});
    korvo_test::OdbcDataSource dsn(server, QStringLiteral("KORVO_PLANTA_HOST"));
    QTemporaryDir dataHome;
    const QString target = QStringLiteral("odbc://KORVO:%1@%2?dialect=postgresql")
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(password)), dsn.name());
    const HostRun r = runHost({QStringLiteral("--db"), target, QStringLiteral("--close-after"), QStringLiteral("1500")},
                              dataHome.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("korvo-host:"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataHome.filePath(QStringLiteral("korvo/plant-demo.db"))));
    EXPECT_FALSE(r.out.contains(password) || r.err.contains(password));

    // The wrong password: refused by the server, said in Portuguese, not echoed.
    const QString wrong = QStringLiteral("errada%1").arg(password.size());
    const HostRun refused = runHost({QStringLiteral("--db"),
                                     QStringLiteral("odbc://KORVO:%1@%2?dialect=postgresql").arg(wrong, dsn.name())},
                                    dataHome.path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Não foi possível conectar ao banco de dados pelo ODBC")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(wrong)) << refused.err.toStdString();
}

}  // namespace
