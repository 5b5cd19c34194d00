#include "tests/support/postgres_server.h"

#include "platform/db/postgres/postgres_driver.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <libpq-fe.h>

#include <stdexcept>

namespace korvo_test {

namespace {

// A "key=value" connection string: the server's with another database and, when given,
// another login.
QString withDatabase(const QString& uri, const QString& database, const QString& user = {},
                     const QString& password = {})
{
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.toUtf8().constData(), &err);
    if (!opts) {
        const std::string msg = err ? err : "invalid";
        PQfreemem(err);
        throw std::runtime_error("KORVO_TEST_PG: " + msg);
    }
    auto quoted = [](QString v) {
        return QLatin1Char('\'')
               + v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"))
               + QLatin1Char('\'');
    };
    QStringList parts;
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        const QString key = QString::fromUtf8(o->keyword);
        QString value = o->val ? QString::fromUtf8(o->val) : QString();
        if (key == QLatin1String("dbname"))
            value = database;
        else if (key == QLatin1String("user") && !user.isEmpty())
            value = user;
        else if (key == QLatin1String("password") && !user.isEmpty())
            value = password;
        if (!value.isEmpty())
            parts << key + QLatin1Char('=') + quoted(value);
    }
    PQconninfoFree(opts);
    return parts.join(QLatin1Char(' '));
}

void adminExec(const QString& sql)
{
    PGconn* c = PQconnectdb(postgresServerUri().toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("test server: " + msg);
    }
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok)
        throw std::runtime_error("test server: " + msg);
}

}  // namespace

QString postgresServerUri() { return qEnvironmentVariable("KORVO_TEST_PG").trimmed(); }

QString postgresOdbcDriver()
{
    // The Unicode build of the driver, where Debian puts it for any architecture.
    QStringList candidates;
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates << QStringLiteral("/usr/lib/%1/odbc/psqlodbcw.so").arg(arch);
    candidates << QStringLiteral("/usr/lib/odbc/psqlodbcw.so") << QStringLiteral("/usr/local/lib/psqlodbcw.so");
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return {};
}

PostgresDatabase::PostgresDatabase()
{
    static QAtomicInt counter;
    name_ = QStringLiteral("korvo_t_%1_%2_%3")
                .arg(QCoreApplication::applicationPid())
                .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                .arg(counter.fetchAndAddRelaxed(1));
    adminExec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(name_));
}

PostgresDatabase::~PostgresDatabase()
{
    try {
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name_));
    } catch (const std::exception&) {
        // The cluster goes away with the run; a database left behind harms nothing.
    }
}

namespace {

// One setting (host, port, password...) of the run's server connection string; empty when absent.
QString serverOption(const char* keyword)
{
    QString value;
    if (PQconninfoOption* opts = PQconninfoParse(postgresServerUri().toUtf8().constData(), nullptr)) {
        for (PQconninfoOption* o = opts; o->keyword; ++o)
            if (qstrcmp(o->keyword, keyword) == 0 && o->val)
                value = QString::fromUtf8(o->val);
        PQconninfoFree(opts);
    }
    return value;
}

}  // namespace

QString PostgresDatabase::uri() const { return withDatabase(postgresServerUri(), name_); }

QString PostgresDatabase::uriAs(const QString& user, const QString& password) const
{
    return withDatabase(postgresServerUri(), name_, user, password);
}

QString PostgresDatabase::urlAs(const QString& user, const QString& password) const
{
    const QString host = serverOption("host"), port = serverOption("port");
    auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    QString url = QStringLiteral("postgresql://%1:%2@/%3").arg(enc(user), enc(password), enc(name_));
    QStringList query;
    if (!host.isEmpty())
        query << QStringLiteral("host=") + enc(host);
    if (!port.isEmpty())
        query << QStringLiteral("port=") + enc(port);
    if (!query.isEmpty())
        url += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return url;
}

QString PostgresDatabase::runPassword() const { return serverOption("password"); }

platform::db::ParamList PostgresDatabase::params() const
{
    platform::db::ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("POSTGRES"));
    p.set(QStringLiteral("SERVER NAME"), uri());
    return p;
}

platform::db::ParamList PostgresDatabase::paramsAs(const QString& user, const QString& password) const
{
    platform::db::ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("POSTGRES"));
    p.set(QStringLiteral("SERVER NAME"), uriAs(user, password));
    return p;
}

QString PostgresDatabase::odbcConnectionString() const
{
    const QString host = serverOption("host"), port = serverOption("port");
    QString s = QStringLiteral("DRIVER=%1;Database=%2;").arg(postgresOdbcDriver(), name_);
    if (!host.isEmpty())
        s += QStringLiteral("Servername=%1;").arg(host);
    if (!port.isEmpty())
        s += QStringLiteral("Port=%1;").arg(port);
    return s;
}

namespace {

void restoreEnv(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

std::optional<QByteArray> envOf(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

OdbcDataSource::OdbcDataSource(const PostgresDatabase& database, const QString& dsn) : dsn_(dsn)
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder for the ODBC data source");
    writeFile(dir_.filePath(QStringLiteral("odbcinst.ini")),
              QStringLiteral("[Korvo PostgreSQL]\nDescription = PostgreSQL ODBC driver of the tests\nDriver = %1\n")
                  .arg(postgresOdbcDriver()));
    // The DSN's attributes are those of the DSN-less string, one per line.
    QString attributes;
    for (const QString& part : database.odbcConnectionString().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) != 0)
            attributes += part.left(eq) + QStringLiteral(" = ") + part.mid(eq + 1) + QLatin1Char('\n');
    }
    writeFile(dir_.filePath(QStringLiteral("odbc.ini")),
              QStringLiteral("[%1]\nDriver = Korvo PostgreSQL\n%2").arg(dsn, attributes));
    previousSysIni_ = envOf("ODBCSYSINI");
    previousIni_ = envOf("ODBCINI");
    qputenv("ODBCSYSINI", QFile::encodeName(dir_.path()));
    qputenv("ODBCINI", QFile::encodeName(dir_.filePath(QStringLiteral("odbc.ini"))));
}

OdbcDataSource::~OdbcDataSource()
{
    restoreEnv("ODBCSYSINI", previousSysIni_);
    restoreEnv("ODBCINI", previousIni_);
}

OwnCluster::OwnCluster()
{
    QString output;
    try {
        script({QStringLiteral("start")}, &output);
    } catch (const std::exception& e) {
        whyNot_ = QString::fromUtf8(e.what());
        return;
    }
    // export KORVO_PG_DIR='...' KORVO_TEST_PG='...'
    const auto quoted = [&](const QString& name) {
        const qsizetype at = output.indexOf(name + QStringLiteral("='"));
        if (at < 0)
            return QString();
        const qsizetype from = at + name.size() + 2;
        return output.mid(from, output.indexOf(QLatin1Char('\''), from) - from);
    };
    dir_ = quoted(QStringLiteral("KORVO_PG_DIR"));
    uri_ = quoted(QStringLiteral("KORVO_TEST_PG"));
    if (dir_.isEmpty() || uri_.isEmpty())
        whyNot_ = QStringLiteral("scripts/pg_cluster.sh start said: ") + output;
}

OwnCluster::~OwnCluster()
{
    if (dir_.isEmpty())
        return;
    try {
        script({QStringLiteral("stop"), dir_});
    } catch (const std::exception&) {
        // A cluster left behind in /tmp harms nothing but space.
    }
}

QString OwnCluster::uriOf(const QString& database, const QString& user, const QString& password) const
{
    return withDatabase(uri_, database, user, password);
}

QString OwnCluster::password() const
{
    QString value;
    if (PQconninfoOption* opts = PQconninfoParse(uri_.toUtf8().constData(), nullptr)) {
        for (PQconninfoOption* o = opts; o->keyword; ++o)
            if (qstrcmp(o->keyword, "password") == 0 && o->val)
                value = QString::fromUtf8(o->val);
        PQconninfoFree(opts);
    }
    return value;
}

void OwnCluster::halt() { script({QStringLiteral("halt"), dir_}); }

void OwnCluster::resume() { script({QStringLiteral("resume"), dir_}); }

void OwnCluster::script(const QStringList& arguments, QString* output) const
{
    const QString path =
        QDir(qEnvironmentVariable("KORVO_SOURCE_DIR")).filePath(QStringLiteral("scripts/pg_cluster.sh"));
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{path} + arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        throw std::runtime_error("scripts/pg_cluster.sh " + arguments.join(QLatin1Char(' ')).toStdString()
                                 + " failed: " + p.readAllStandardError().toStdString());
    }
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
}

platform::db::ParamList PostgresDatabase::odbcParamsAs(const QString& user, const QString& password) const
{
    platform::db::ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("ODBC"));
    p.set(QStringLiteral("DIALECT"), QStringLiteral("postgresql"));
    p.set(QStringLiteral("CONNECTION STRING"), odbcConnectionString());
    p.set(QStringLiteral("USER NAME"), user);
    p.set(QStringLiteral("PASSWORD"), password);
    return p;
}

}  // namespace korvo_test
