/*
 * Answers questions about the server's tables, functions and overall shape by running catalog
 * statements through the driver and turning the returned texts into engine types. The statement
 * texts and the type mapping come first; ServerCatalog then puts a cache in front of them. A
 * lookup builds its key, tries the cache, queries the server on a miss and stores the answer,
 * including the answer that nothing was found. After the schema changes, invalidate() must run
 * before the next lookup, or the old answers keep coming back.
 */
#include "platform/db/postgres/server_catalog.h"

#include <QCryptographicHash>

namespace platform::db::postgres {

const char* const kSessionSetup[5] = {
    "SET extra_float_digits = 1",   "SET DateStyle = 'ISO, YMD'", "SET join_collapse_limit = 24",
    "SET from_collapse_limit = 24", "SET geqo_effort = 1",
};

const char kSessionUserQuery[] = "SELECT upper(session_user::text)";

// The subselect yields exactly one row and the joins are outer joins, so even a name that
// to_regclass cannot resolve returns a row. The fourth column then tells a missing relation (0)
// from one that has no columns (1).
const char kColumnsQuery[] = "SELECT a.attname, t.typname, coalesce(b.typname, ''), (to_regclass($1) IS NOT NULL)::int "
                             "FROM (SELECT to_regclass($1) AS rel) x "
                             "LEFT JOIN pg_attribute a ON a.attrelid = x.rel AND a.attnum > 0 AND NOT a.attisdropped "
                             "LEFT JOIN pg_type t ON t.oid = a.atttypid LEFT JOIN pg_type b ON b.oid = t.typbasetype "
                             "ORDER BY a.attnum";

const char kFunctionTypeQuery[] =
    "SELECT t.typname, coalesce(b.typname, '') FROM pg_proc p JOIN pg_type t ON t.oid = p.prorettype "
    "LEFT JOIN pg_type b ON b.oid = t.typbasetype WHERE p.proname = $1 LIMIT 1";

// The doubled backslash reaches the server as one, which makes the underscore in the LIKE pattern
// literal: pg_toast is left out, while a schema called pgdata stays in. The fixed ordering matters
// because key() digests the rows in sequence.
const char kCatalogShapeQuery[] =
    "SELECT n.nspname, c.relname, a.attname, t.typname FROM pg_attribute a "
    "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
    "JOIN pg_type t ON t.oid = a.atttypid "
    "WHERE c.relkind IN ('r', 'v', 'm', 'p') AND a.attnum > 0 AND NOT a.attisdropped "
    "AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\\_%' "
    "ORDER BY 1, 2, a.attnum";

FieldType typeOfName(const QString& name, const QString& baseName)
{
    // Must come before the base type is considered: ora_date over float8 would otherwise read as
    // Float and lose its meaning as a date.
    if (name == QLatin1String("ora_date"))
        return FieldType::DateTime;
    // Other domains read as the type beneath them, so a domain over numeric gives Float.
    const QString n = baseName.isEmpty() ? name : baseName;
    if (n == QLatin1String("int2") || n == QLatin1String("int4") || n == QLatin1String("int8")
        || n == QLatin1String("bool"))
        return FieldType::Integer;
    if (n == QLatin1String("float4") || n == QLatin1String("float8") || n == QLatin1String("numeric"))
        return FieldType::Float;
    if (n == QLatin1String("text") || n == QLatin1String("varchar") || n == QLatin1String("bpchar")
        || n == QLatin1String("name"))
        return FieldType::String;
    if (n == QLatin1String("bytea"))
        return FieldType::Blob;
    if (n == QLatin1String("date") || n == QLatin1String("timestamp") || n == QLatin1String("timestamptz"))
        return FieldType::DateTime;
    return FieldType::Unknown;
}

QString quotedName(const QString& schema, const QString& table)
{
    // The lambda takes its text by value because replace() edits in place; A"B becomes "A""B".
    auto quote = [](QString s) {
        return QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    return schema.isEmpty() ? quote(table) : quote(schema) + QLatin1Char('.') + quote(table);
}

std::optional<std::vector<sql::CatalogColumn>> ServerCatalog::columns(const QString& schema, const QString& table) const
{
    const QString qualified = physicalName(schema, table);
    // A cached nullopt counts as a hit, so a table found missing is not asked for again until
    // invalidate().
    if (auto it = columnCache_.constFind(qualified); it != columnCache_.constEnd())
        return it.value();
    const auto rows = server_.catalogRows(kColumnsQuery, {qualified});
    std::optional<std::vector<sql::CatalogColumn>> result;
    if (!rows.empty() && rows.front()[3] == QLatin1String("1")) {
        std::vector<sql::CatalogColumn> cols;
        for (const auto& row : rows) {
            if (row[0].isEmpty())  // the one row of a relation without columns
                continue;
            const QString& typeName = row[1];
            const QString& baseName = row[2];
            cols.push_back({row[0], typeOfName(typeName, baseName),
                            sql::isBlankPaddedType(baseName.isEmpty() ? typeName : baseName)});
        }
        result = std::move(cols);
    }
    columnCache_.insert(qualified, result);
    return result;
}

QString ServerCatalog::physicalName(const QString& schema, const QString& table) const
{
    return quotedName(schema, table);
}

// Server functions are named by their upper-case dotted Oracle name; their declared
// result type says what the column computed by them holds.
FieldType ServerCatalog::functionType(const QString& dottedName) const
{
    if (auto it = functionCache_.constFind(dottedName); it != functionCache_.constEnd())
        return it.value();
    const auto rows = server_.catalogRows(kFunctionTypeQuery, {dottedName});
    const FieldType type = rows.empty() ? FieldType::Unknown : typeOfName(rows.front()[0], rows.front()[1]);
    functionCache_.insert(dottedName, type);
    return type;
}

QByteArray ServerCatalog::key() const
{
    // A computed digest is 20 bytes long, so an empty key_ can only mean that it has not been
    // computed yet.
    if (!key_.isEmpty())
        return key_;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView("postgres\x1f"));
    for (const auto& row : server_.catalogRows(kCatalogShapeQuery, {}))
        for (const QString& cell : row) {
            // The separator after each cell keeps the boundaries in the digest: the cells "ab",
            // "c" and "a", "bc" would otherwise hash alike.
            hash.addData(cell.toUtf8());
            hash.addData(QByteArrayView("\x1f", 1));
        }
    key_ = hash.result();
    return key_;
}

void ServerCatalog::invalidate()
{
    columnCache_.clear();
    functionCache_.clear();
    key_.clear();
}

}  // namespace platform::db::postgres
