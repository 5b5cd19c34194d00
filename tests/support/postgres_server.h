#pragma once
// The PostgreSQL server the tests may use: scripts/test.sh starts a throw-away cluster and
// hands its superuser connection string over in KORVO_TEST_PG. Each test that needs the
// server takes a database of its own (created here, dropped afterwards), so tests run in
// parallel without seeing each other's rows. Tests skip, saying why, when the variable is
// absent.

#include "platform/db/driver.h"

#include <QString>

#include <gtest/gtest.h>

namespace korvo_test {

// The superuser connection string, empty when the tests run without a server.
QString postgresServerUri();

// Skips the current test when no server is available.
#define KORVO_REQUIRE_POSTGRES()                                                                       \
    do {                                                                                               \
        if (::korvo_test::postgresServerUri().isEmpty())                                               \
            GTEST_SKIP() << "KORVO_TEST_PG não definido: sem servidor PostgreSQL (scripts/test.sh o inicia)"; \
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

private:
    QString name_;
};

}  // namespace korvo_test
