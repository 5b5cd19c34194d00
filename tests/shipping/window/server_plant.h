#pragma once
// The window tests' demo plant copied to a database of its own on the test PostgreSQL server
// (KORVO_TEST_PG), for the suites that also run the window on the server.

#include "plantdb/postgres_plant.h"
#include "platform/db/postgres/postgres_driver.h"
#include "tests/shipping/window/window_fixture.h"
#include "tests/support/postgres_server.h"

#include <memory>

namespace windowtest {

// Null when the run has no server.
inline std::unique_ptr<korvo_test::PostgresDatabase> demoPlantOnServer()
{
    if (korvo_test::postgresServerUri().isEmpty())
        return nullptr;
    auto server = std::make_unique<korvo_test::PostgresDatabase>();
    platform::db::postgres::PostgresConnection admin(server->params());
    plantdb::copyPlantToPostgres(demoPlant().path(), admin, server->runPassword());
    return server;
}

}  // namespace windowtest
