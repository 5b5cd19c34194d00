#include "platform/db/sqlite/server_objects.h"

#include <QHash>

#include <mutex>
#include <utility>
#include <vector>

namespace platform::db::sqlite {

namespace {

struct Entry {
    std::string name;
    ServerObjectInstaller installer;
};

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

QHash<QString, FieldType>& functionTypes()
{
    static QHash<QString, FieldType> types;
    return types;
}

}  // namespace

void registerServerFunctionType(const QString& dottedName, FieldType type)
{
    std::lock_guard lock(registryMutex());
    functionTypes().insert(dottedName.toUpper(), type);
}

FieldType serverFunctionType(const QString& dottedName)
{
    std::lock_guard lock(registryMutex());
    return functionTypes().value(dottedName.toUpper(), FieldType::Unknown);
}

void registerServerObjects(const std::string& name, ServerObjectInstaller installer)
{
    std::lock_guard lock(registryMutex());
    for (Entry& e : entries()) {
        if (e.name == name) {
            e.installer = std::move(installer);  // keeps its place in the order
            return;
        }
    }
    entries().push_back({name, std::move(installer)});
}

void installServerObjects(sqlite3* db, SessionState* state)
{
    // Copy first: an installer may open another connection, which installs again.
    std::vector<Entry> snapshot;
    {
        std::lock_guard lock(registryMutex());
        snapshot = entries();
    }
    for (const Entry& e : snapshot)
        if (e.installer)
            e.installer(db, state);
}

}  // namespace platform::db::sqlite
