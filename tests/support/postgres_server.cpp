#include "tests/support/postgres_server.h"

#include "platform/db/postgres/postgres_driver.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <libpq-fe.h>

#include <stdexcept>

namespace korvo_test {

namespace {

// A "key=value" connection string: the server's with another database and, when given,
// another login.
QString withDatabase(const QString& uri, const QString& database, const QString& user = {}, const QString& password = {})
{
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(uri.toUtf8().constData(), &err);
    if (!opts) {
        const std::string msg = err ? err : "invalid";
        PQfreemem(err);
        throw std::runtime_error("KORVO_TEST_PG: " + msg);
    }
    auto quoted = [](QString v) { return QLatin1Char('\'') + v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'")) + QLatin1Char('\''); };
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

QString postgresServerUri()
{
    return qEnvironmentVariable("KORVO_TEST_PG").trimmed();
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

QString PostgresDatabase::uri() const
{
    return withDatabase(postgresServerUri(), name_);
}

QString PostgresDatabase::uriAs(const QString& user, const QString& password) const
{
    return withDatabase(postgresServerUri(), name_, user, password);
}

QString PostgresDatabase::urlAs(const QString& user, const QString& password) const
{
    QString host, port;
    if (PQconninfoOption* opts = PQconninfoParse(postgresServerUri().toUtf8().constData(), nullptr)) {
        for (PQconninfoOption* o = opts; o->keyword; ++o) {
            if (qstrcmp(o->keyword, "host") == 0 && o->val)
                host = QString::fromUtf8(o->val);
            if (qstrcmp(o->keyword, "port") == 0 && o->val)
                port = QString::fromUtf8(o->val);
        }
        PQconninfoFree(opts);
    }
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

QString PostgresDatabase::runPassword() const
{
    QString password;
    if (PQconninfoOption* opts = PQconninfoParse(postgresServerUri().toUtf8().constData(), nullptr)) {
        for (PQconninfoOption* o = opts; o->keyword; ++o)
            if (qstrcmp(o->keyword, "password") == 0 && o->val)
                password = QString::fromUtf8(o->val);
        PQconninfoFree(opts);
    }
    return password;
}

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

}  // namespace korvo_test
