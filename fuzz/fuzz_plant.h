#pragma once
// The plant a fuzz input runs on: an in-memory SQLite database with the plant's schema,
// the ora_* runtime and the plant's server objects, and a few rows in every table so that
// joins, functions and conversions see values (numbers 1 to 3, texts with digits, accents
// and blanks, dates, and a row of NULLs wherever a column allows it).
//
// Each run is isolated: it happens inside a savepoint that is rolled back, and the session
// state (NLS settings) is put back, so an input behaves the same whatever ran before it.

#include "platform/db/sql/translator.h"
#include "platform/db/sqlite/sqlite_driver.h"

#include <QString>

#include <chrono>
#include <memory>

namespace korvo_fuzz {

class FuzzPlant {
public:
    FuzzPlant();

    const platform::db::sql::Catalog& catalog() const { return *conn_; }

    // Runs every statement of the translation with values of the kinds given, stepping at
    // most maxRows rows and stopping the statement when the time budget is spent. Errors
    // of the engine (platform::db::Error) are what a bad statement legitimately gives and
    // are thrown to the caller; the plant is back as it was afterwards in every case.
    void run(const platform::db::sql::Translation& translation, const platform::db::sql::BindTypes& kinds,
             std::chrono::milliseconds budget, int maxRows);

private:
    void build();

    std::unique_ptr<platform::db::sqlite::SqliteConnection> conn_;
};

}  // namespace korvo_fuzz
