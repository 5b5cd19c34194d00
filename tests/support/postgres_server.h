#pragma once
// The PostgreSQL server the tests may use: scripts/test.sh starts a throw-away cluster and
// hands its superuser connection string over in KORVO_TEST_PG. Each test that needs the
// server takes a database of its own (created here, dropped afterwards), so tests run in
// parallel without seeing each other's rows. Tests skip, saying why, when the variable is
// absent.

#include "platform/db/driver.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace korvo_test {

// The superuser connection string, empty when the tests run without a server.
QString postgresServerUri();

// The PostgreSQL ODBC driver library of the machine (Debian odbc-postgresql), empty when
// it is not installed. Named by its path, so no driver is registered anywhere.
QString postgresOdbcDriver();

// Skips the current test when no server is available.
#define KORVO_REQUIRE_POSTGRES()                                                                              \
    do {                                                                                                      \
        if (::korvo_test::postgresServerUri().isEmpty())                                                      \
            GTEST_SKIP() << "KORVO_TEST_PG não definido: sem servidor PostgreSQL (scripts/test.sh o inicia)"; \
    } while (false)

// Skips the current test when no server or no PostgreSQL ODBC driver is available.
#define KORVO_REQUIRE_POSTGRES_ODBC()                                                           \
    do {                                                                                        \
        KORVO_REQUIRE_POSTGRES();                                                               \
        if (::korvo_test::postgresOdbcDriver().isEmpty())                                       \
            GTEST_SKIP() << "driver ODBC do PostgreSQL não instalado (pacote odbc-postgresql)"; \
    } while (false)

// A fresh, empty database on the test server; dropped (with any session still on it) when
// the object goes away.
class PostgresDatabase {
public:
    PostgresDatabase();
    ~PostgresDatabase();
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    const QString& name() const { return name_; }
    // Connection string of the superuser on this database.
    QString uri() const;
    // Connection string of another login on this database.
    QString uriAs(const QString& user, const QString& password) const;
    // The same as a postgresql:// URI (what the tools take on their command line).
    QString urlAs(const QString& user, const QString& password) const;
    // The run's secret (the superuser's password): tests give it to the plant's logins too.
    QString runPassword() const;
    // Engine parameters for a connection to this database (DRIVER=POSTGRES).
    platform::db::ParamList params() const;
    platform::db::ParamList paramsAs(const QString& user, const QString& password) const;

    // The same database through ODBC and the server's ODBC driver (see postgresOdbcDriver):
    // a DSN-less connection string without login, and engine parameters (DRIVER=ODBC, the
    // "postgresql" dialect, the login as USER NAME and PASSWORD).
    QString odbcConnectionString() const;
    platform::db::ParamList odbcParamsAs(const QString& user, const QString& password) const;

private:
    QString name_;
};

// A data source name of this test process alone: odbcinst.ini and odbc.ini in a temporary
// folder, which unixODBC reads through ODBCSYSINI and ODBCINI while the object lives (the
// previous values come back afterwards). The DSN names the server's ODBC driver and the
// database; the login stays with the connection's USER NAME and PASSWORD.
class OdbcDataSource {
public:
    OdbcDataSource(const PostgresDatabase& database, const QString& dsn);
    ~OdbcDataSource();
    OdbcDataSource(const OdbcDataSource&) = delete;
    OdbcDataSource& operator=(const OdbcDataSource&) = delete;

    const QString& name() const { return dsn_; }

private:
    QTemporaryDir dir_;
    QString dsn_;
    std::optional<QByteArray> previousSysIni_;
    std::optional<QByteArray> previousIni_;
};

// Skips the current test when `cluster` (an OwnCluster) could not start because the machine
// has no server; when the run has one (KORVO_TEST_PG), a cluster that cannot start fails.
#define KORVO_REQUIRE_OWN_CLUSTER(cluster)                    \
    do {                                                      \
        if (!(cluster).whyNot().isEmpty()) {                  \
            if (!::korvo_test::postgresServerUri().isEmpty()) \
                FAIL() << (cluster).whyNot().toStdString();   \
            GTEST_SKIP() << (cluster).whyNot().toStdString(); \
        }                                                     \
    } while (false)

// A PostgreSQL cluster of one test's own (scripts/pg_cluster.sh), for a test that stops and
// starts its server: the run's shared server serves the tests running beside it. Started by
// the constructor, removed by the destructor.
class OwnCluster {
public:
    OwnCluster();
    ~OwnCluster();
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;

    // Why no cluster could be started (PostgreSQL not installed, say); empty when it runs.
    const QString& whyNot() const { return whyNot_; }
    // The superuser's connection string, on the database "postgres".
    const QString& uri() const { return uri_; }
    // The same on another database of the cluster, as "key=value" pairs, as the superuser
    // or as the given login.
    QString uriOf(const QString& database, const QString& user = {}, const QString& password = {}) const;
    // The superuser's password.
    QString password() const;

    // Stops the server (fast shutdown: its sessions end), keeping the cluster; starts it
    // again on the same socket. Both throw std::runtime_error when the script fails.
    void halt();
    void resume();

private:
    void script(const QStringList& arguments, QString* output = nullptr) const;
    QString dir_;
    QString uri_;
    QString whyNot_;
};

}  // namespace korvo_test
