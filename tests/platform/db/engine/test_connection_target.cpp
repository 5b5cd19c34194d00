// What a tool's --db value names and the engine parameters it becomes: a plant file, a
// PostgreSQL URI or an ODBC data source, and the refusal of an ODBC target that cannot be
// read. The whole parameter list is compared, so a password that leaks into another
// parameter (SERVER NAME is written to the hand-off rows) fails as well.

#include "platform/db/connection_target.h"
#include "platform/db/error.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace platform::db;

QString q(const char* s) { return QString::fromUtf8(s); }

// KORVO_DB_PASSWORD as a case wants it; the previous value comes back afterwards.
class PasswordEnvironment {
public:
    explicit PasswordEnvironment(const char* value)
    {
        if (qEnvironmentVariableIsSet("KORVO_DB_PASSWORD"))
            previous_ = qgetenv("KORVO_DB_PASSWORD");
        if (value)
            qputenv("KORVO_DB_PASSWORD", value);
        else
            qunsetenv("KORVO_DB_PASSWORD");
    }
    ~PasswordEnvironment()
    {
        if (previous_)
            qputenv("KORVO_DB_PASSWORD", *previous_);
        else
            qunsetenv("KORVO_DB_PASSWORD");
    }

private:
    std::optional<QByteArray> previous_;
};

TEST(ConnectionTarget, EachKindOfTargetBecomesItsParameters)
{
    struct Case {
        const char* target;
        const char* user;  // fallback user
        bool readOnly;
        const char* envPassword;  // KORVO_DB_PASSWORD, nullptr: unset
        std::vector<std::pair<const char*, const char*>> expected;
    };
    const Case cases[] = {
        {"/srv/korvo/planta.db",
         "KORVO",
         true,
         nullptr,
         {{"DRIVER", "SQLITE"},
          {"DATABASE NAME", "/srv/korvo/planta.db"},
          {"USER NAME", "KORVO"},
          {"OPEN MODE", "READ ONLY"}}},
        // A file is never read as a URI, whatever characters its name holds.
        {"planta:odbc@sul.db", "", false, "segredo", {{"DRIVER", "SQLITE"}, {"DATABASE NAME", "planta:odbc@sul.db"}}},
        {"postgresql://VENDEDOR:s%40gr3do@db.planta/korvo",
         "KORVO",
         true,
         nullptr,
         {{"DRIVER", "POSTGRES"},
          {"SERVER NAME", "postgresql://VENDEDOR@db.planta/korvo"},
          {"USER NAME", "VENDEDOR"},
          {"PASSWORD", "s@gr3do"}}},
        {"postgres:///korvo?host=/run/pg",
         "SUPERVISOR",
         false,
         "segredo",
         {{"DRIVER", "POSTGRES"}, {"SERVER NAME", "postgres:///korvo?host=/run/pg"}, {"USER NAME", "SUPERVISOR"}}},
        // ODBC: the tool's user when the target names none; the Oracle dialect by default;
        // a server is not opened read-only.
        {"odbc://PLANTA",
         "KORVO",
         true,
         nullptr,
         {{"DRIVER", "ODBC"}, {"SERVER NAME", "PLANTA"}, {"USER NAME", "KORVO"}, {"DIALECT", "oracle"}}},
        {"odbc://PLANTA", "", false, nullptr, {{"DRIVER", "ODBC"}, {"SERVER NAME", "PLANTA"}, {"DIALECT", "oracle"}}},
        {"odbc://EXPEDICAO:s%40gr%3Ado%2F1@PLANTA?dialect=postgresql",
         "KORVO",
         false,
         nullptr,
         {{"DRIVER", "ODBC"},
          {"SERVER NAME", "PLANTA"},
          {"USER NAME", "EXPEDICAO"},
          {"PASSWORD", "s@gr:do/1"},
          {"DIALECT", "postgresql"}}},
        // The password of the module's own connection when the target gives none...
        {"odbc://EXPEDICAO@PLANTA",
         "KORVO",
         false,
         "doAmbiente",
         {{"DRIVER", "ODBC"},
          {"SERVER NAME", "PLANTA"},
          {"USER NAME", "EXPEDICAO"},
          {"PASSWORD", "doAmbiente"},
          {"DIALECT", "oracle"}}},
        // ... and the target's own when it has one.
        {"odbc://EXPEDICAO:daUrl@PLANTA",
         "",
         false,
         "doAmbiente",
         {{"DRIVER", "ODBC"},
          {"SERVER NAME", "PLANTA"},
          {"USER NAME", "EXPEDICAO"},
          {"PASSWORD", "daUrl"},
          {"DIALECT", "oracle"}}},
        {"  ODBC://Jos%C3%A9@Planta%20Sul?DIALECT=Oracle  ",
         "",
         false,
         nullptr,
         {{"DRIVER", "ODBC"}, {"SERVER NAME", "Planta Sul"}, {"USER NAME", "José"}, {"DIALECT", "oracle"}}},
        {"odbc://PLANTA?", "", false, nullptr, {{"DRIVER", "ODBC"}, {"SERVER NAME", "PLANTA"}, {"DIALECT", "oracle"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        PasswordEnvironment env(c.envPassword);
        const ParamList p = targetParams(q(c.target), {q(c.user), c.readOnly});
        std::vector<std::pair<QString, QString>> expected;
        for (const auto& [k, v] : c.expected)
            expected.emplace_back(q(k), q(v));
        EXPECT_EQ(p.lines(), expected);
    }
}

TEST(ConnectionTarget, AnOdbcTargetThatCannotBeReadIsRefusedWithoutItsPassword)
{
    struct Case {
        const char* target;
        const char* why;
    };
    const Case cases[] = {
        {"odbc://", "falta o nome da fonte de dados (DSN)"},
        {"odbc://KORVO:segredo@", "falta o nome da fonte de dados (DSN)"},
        {"odbc://KORVO:segredo@%20", "falta o nome da fonte de dados (DSN)"},
        // A raw '@' in the password leaves one in the data source name.
        {"odbc://KORVO:se@gredo@PLANTA", "não pode conter '@'"},
        // Attributes cannot be smuggled into the connection string through the name.
        {"odbc://KORVO:segredo@PLANTA;DRIVER=/tmp/x.so", "não pode conter ';'"},
        {"odbc://PLANTA%3BUID%3Doutro", "não pode conter ';'"},
        {"odbc://KORVO:segredo@PLANTA?dialect=mysql", "dialeto desconhecido \"mysql\" (use oracle ou postgresql)"},
        {"odbc://KORVO:segredo@PLANTA?dialect", "dialeto desconhecido \"\""},
        {"odbc://KORVO@PLANTA?password=segredo&dialect=oracle",
         "opção desconhecida \"password\" (só dialect é aceita)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        try {
            (void)targetParams(q(c.target), {q("KORVO")});
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Connection);
            EXPECT_TRUE(e.message().startsWith(q("Destino ODBC inválido \""))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(q(c.why))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(q("odbc://[USUÁRIO[:SENHA]@]DSN[?dialect=oracle|postgresql]")));
            EXPECT_FALSE(e.message().contains(q("gredo"))) << e.message().toStdString();
        }
    }
}

TEST(ConnectionTarget, ServersAreToldFromFilesAndShownWithoutPasswords)
{
    struct Case {
        const char* target;
        bool server;
        const char* shown;
    };
    const Case cases[] = {
        {"/srv/korvo/planta.db", false, "/srv/korvo/planta.db"},
        {"/tmp/a:b@c.db", false, "/tmp/a:b@c.db"},
        {"odbc.db", false, "odbc.db"},
        {"postgresql://VENDEDOR:s3gr3do@db.planta/korvo", true, "postgresql://VENDEDOR:***@db.planta/korvo"},
        {"postgres://KORVO@/korvo?host=/run/pg&password=s3gr3do", true,
         "postgres://KORVO@/korvo?host=/run/pg&password=***"},
        {" ODBC://PLANTA", true, " ODBC://PLANTA"},
        {"odbc://EXPEDICAO:s3gr3do@PLANTA?dialect=oracle", true, "odbc://EXPEDICAO:***@PLANTA?dialect=oracle"},
        // A password written without percent-encoding is hidden up to the last '@'.
        {"odbc://EXPEDICAO:s3/gr?3@do@PLANTA", true, "odbc://EXPEDICAO:***@PLANTA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(namesServer(q(c.target)), c.server);
        EXPECT_EQ(shownTarget(q(c.target)), q(c.shown));
    }
}

// The hand-off rows carry connection strings without their passwords, and a tool's command
// line loses them in place (same length, so the rest of the argument still reads).
TEST(ConnectionTarget, PasswordsAreTakenOutOfTargets)
{
    struct Case {
        const char* target;
        const char* without;
        const char* overwritten;  // as the process list shows the argument afterwards
    };
    const Case cases[] = {
        {"postgresql://VENDEDOR:s3gr3do@/plant?host=/run/pg", "postgresql://VENDEDOR@/plant?host=/run/pg",
         "postgresql://VENDEDOR:*******@/plant?host=/run/pg"},
        {"postgresql://KORVO@/plant?password=s3gr3do&host=/run/pg", "postgresql://KORVO@/plant?host=/run/pg",
         "postgresql://KORVO@/plant?password=*******&host=/run/pg"},
        {"postgres://KORVO@/plant?host=/run/pg&PASSWORD=s3gr3do", "postgres://KORVO@/plant?host=/run/pg",
         "postgres://KORVO@/plant?host=/run/pg&PASSWORD=*******"},
        {"postgresql://?password=s3gr3do", "postgresql://", "postgresql://?password=*******"},
        // Written without percent-encoding, the password runs to the last '@'.
        {"postgresql://KORVO:s3/gr@do@/plant", "postgresql://KORVO@/plant", "postgresql://KORVO:********@/plant"},
        {"odbc://EXPEDICAO:s3gr3do@PLANTA?dialect=oracle", "odbc://EXPEDICAO@PLANTA?dialect=oracle",
         "odbc://EXPEDICAO:*******@PLANTA?dialect=oracle"},
        {"postgresql://KORVO@/plant?host=/run/pg", "postgresql://KORVO@/plant?host=/run/pg",
         "postgresql://KORVO@/plant?host=/run/pg"},
        {"/srv/a:b@c.db", "/srv/a:b@c.db", "/srv/a:b@c.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(withoutPasswords(q(c.target)), q(c.without));
        QByteArray argument(c.target);
        char* argv[] = {argument.data()};
        EXPECT_EQ(argumentsHidingPasswords(1, argv), QStringList{q(c.target)}) << "the program reads what it was given";
        EXPECT_EQ(QByteArray(argv[0]), QByteArray(c.overwritten));
    }
}

TEST(ConnectionTarget, OnlyTargetsOnTheCommandLineAreOverwritten)
{
    QByteArray program("korvo-sql"), option("--db"), target("postgresql://KORVO:segredo@/p"),
        joined("--db=postgres://KORVO@/p?password=segredo"), statement("SELECT 'postgresql://a:segredo@b' X FROM DUAL");
    char* argv[] = {program.data(), option.data(), target.data(), joined.data(), statement.data()};
    const QStringList given = argumentsHidingPasswords(5, argv);
    EXPECT_EQ(given, (QStringList{q("korvo-sql"), q("--db"), q("postgresql://KORVO:segredo@/p"),
                                  q("--db=postgres://KORVO@/p?password=segredo"),
                                  q("SELECT 'postgresql://a:segredo@b' X FROM DUAL")}));
    EXPECT_EQ(QByteArray(argv[2]), QByteArray("postgresql://KORVO:*******@/p"));
    EXPECT_EQ(QByteArray(argv[3]), QByteArray("--db=postgres://KORVO@/p?password=*******"));
    EXPECT_EQ(QByteArray(argv[4]), QByteArray("SELECT 'postgresql://a:segredo@b' X FROM DUAL"))
        << "a statement is no target";
}

}  // namespace
