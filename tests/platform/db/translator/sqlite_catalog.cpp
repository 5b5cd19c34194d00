#include "sqlite_catalog.h"

using platform::db::FieldType;
using platform::db::sql::CatalogColumn;

namespace translator_test {

namespace {

QString text(sqlite3_stmt* st, int col)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? QString::fromUtf8(p) : QString();
}

}  // namespace

FieldType SqliteCatalog::typeOfDeclared(const QString& declared)
{
    const QString t = declared.trimmed().toUpper();
    if (t.startsWith(u"NUMBER"))
        return FieldType::Float;
    if (t.startsWith(u"INTEGER"))
        return FieldType::Integer;
    if (t.startsWith(u"VARCHAR") || t.startsWith(u"CHAR") || t.startsWith(u"CLOB") || t.startsWith(u"TEXT"))
        return FieldType::String;
    if (t.startsWith(u"DATE"))
        return FieldType::DateTime;
    if (t.startsWith(u"BLOB"))
        return FieldType::Blob;
    return FieldType::Unknown;
}

QString SqliteCatalog::storedName(const QString& schema, const QString& table) const
{
    return schema.isEmpty() ? table : schema + QStringLiteral("__") + table;
}

bool SqliteCatalog::isTemp(const QString& stored) const
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT 1 FROM temp.sqlite_master WHERE name = ?1", -1, &st, nullptr);
    const QByteArray n = stored.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

std::optional<std::vector<CatalogColumn>> SqliteCatalog::columns(const QString& schema, const QString& table) const
{
    const QString stored = storedName(schema, table);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT name, type FROM pragma_table_info(?1, ?2)", -1, &st, nullptr);
    const QByteArray n = stored.toUtf8();
    const QByteArray where = isTemp(stored) ? QByteArray("temp") : QByteArray("main");
    sqlite3_bind_text(st, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, where.constData(), where.size(), SQLITE_TRANSIENT);
    std::vector<CatalogColumn> out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back({text(st, 0), typeOfDeclared(text(st, 1)), platform::db::sql::isBlankPaddedType(text(st, 1))});
    sqlite3_finalize(st);
    if (out.empty())
        return std::nullopt;
    return out;
}

QString SqliteCatalog::physicalName(const QString& schema, const QString& table) const
{
    const QString stored = storedName(schema, table);
    QString quoted = stored;
    quoted.replace(u'"', QStringLiteral("\"\""));
    quoted = u'"' + quoted + u'"';
    return isTemp(stored) ? QStringLiteral("temp.") + quoted : quoted;
}

}  // namespace translator_test
