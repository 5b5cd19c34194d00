#include "platform/db/driver.h"

#include "platform/db/odbc/odbc_driver.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/sqlite/sqlite_driver.h"

#include <QHash>

#include <mutex>

namespace platform::db {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Driver>> drivers;  // keyed by upper-case name
};

Registry& registry()
{
    static Registry* r = new Registry;  // outlives every static that may still look a driver up
    return *r;
}

// The embedded driver is always there, without any caller having to register it.
void ensureBuiltinDrivers()
{
    static std::once_flag once;
    std::call_once(once, [] { registerBuiltinDrivers(); });
}

}  // namespace

void registerBuiltinDrivers()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A driver registered under the same name by the application stays in place.
    if (!r.drivers.contains(QStringLiteral("SQLITE")))
        r.drivers.insert(QStringLiteral("SQLITE"), std::make_shared<sqlite::SqliteDriver>());
    if (!r.drivers.contains(QStringLiteral("POSTGRES")))
        r.drivers.insert(QStringLiteral("POSTGRES"), std::make_shared<postgres::PostgresDriver>());
    if (!r.drivers.contains(QStringLiteral("ODBC")))
        r.drivers.insert(QStringLiteral("ODBC"), std::make_shared<odbc::OdbcDriver>());
}

void registerDriver(std::shared_ptr<Driver> driver)
{
    if (!driver)
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.drivers.insert(driver->name().toUpper(), std::move(driver));
}

std::shared_ptr<Driver> findDriver(const QString& name)
{
    ensureBuiltinDrivers();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.drivers.value(name.trimmed().toUpper());
}

// ---------------------------------------------------------------------------------------

ParamList ParamList::fromText(const QString& text)
{
    ParamList list;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            list.lines_.emplace_back(line, QString());
        else
            list.lines_.emplace_back(line.left(eq), line.mid(eq + 1));
    }
    return list;
}

QString ParamList::toText() const
{
    QString text;
    for (const auto& [name, value] : lines_) {
        text += name;
        text += QLatin1Char('=');
        text += value;
        text += QLatin1String("\r\n");
    }
    return text;
}

bool ParamList::contains(const QString& name) const
{
    for (const auto& line : lines_)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ParamList::value(const QString& name, const QString& fallback) const
{
    for (const auto& line : lines_)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return line.second;
    return fallback;
}

void ParamList::set(const QString& name, const QString& value)
{
    for (auto& line : lines_)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0) {
            line.second = value;
            return;
        }
    lines_.emplace_back(name, value);
}

}  // namespace platform::db
