#pragma once
// Every value of a statement's rows, row after row, read straight from a driver connection.

#include "platform/db/driver.h"

#include <vector>

namespace korvo_test {

inline std::vector<platform::db::Value> rowsOf(platform::db::DriverConnection& c, const QString& sql,
                                               const std::vector<platform::db::Value>& values = {},
                                               const std::vector<platform::db::ColumnDesc>& hints = {})
{
    auto cur = c.query(sql, values, hints);
    std::vector<platform::db::Value> all;
    std::vector<platform::db::Value> row;
    while (cur->fetch(row))
        all.insert(all.end(), row.begin(), row.end());
    return all;
}

}  // namespace korvo_test
