#include "platform/db/session.h"

#include "platform/db/database.h"
#include "platform/db/error.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace platform::db {

class ConnectionHandle {
public:
    ConnectionHandle(const Session* owner, std::unique_ptr<DriverConnection> connection)
        : owner(owner), connection(std::move(connection))
    {
    }
    const Session* const owner;
    std::unique_ptr<DriverConnection> connection;
};

namespace {

// Every live handle of the process. A pointer is dereferenced only after it was found
// here, so a forged or stale value that crosses the module boundary cannot be followed.
struct HandleRegistry {
    std::mutex mutex;
    std::unordered_set<const ConnectionHandle*> live;
};

HandleRegistry& handles()
{
    static HandleRegistry* r = new HandleRegistry;  // must outlive sessions destroyed at exit
    return *r;
}

Error invalidHandle() { return Error(ErrorCode::Connection, QStringLiteral("Handle de conexão inválido.")); }

}  // namespace

struct Session::Impl {
    std::vector<ConnectionHandle*> opened;
    std::vector<Database*> databases;
};

Session::Session(QString name) : name_(std::move(name)), impl_(std::make_unique<Impl>()) {}

Session::~Session()
{
    // A Database still holding one of these handles finds it refused as stale afterwards.
    for (ConnectionHandle* h : std::vector<ConnectionHandle*>(impl_->opened))
        closeHandle(h);
}

Session& Session::defaultSession()
{
    // Never destroyed: databases held by statics of other libraries unregister from it
    // during exit, in an order nobody controls.
    static Session* s = new Session(QStringLiteral("Default"));
    return *s;
}

ConnectionHandle* Session::openHandle(const ParamList& params)
{
    const QString driverName = params.value(QStringLiteral("DRIVER"), QStringLiteral("SQLITE")).trimmed();
    std::shared_ptr<Driver> driver = findDriver(driverName.isEmpty() ? QStringLiteral("SQLITE") : driverName);
    if (!driver)
        throw Error(ErrorCode::Connection,
                    QStringLiteral("Driver de banco de dados desconhecido: \"%1\".").arg(driverName));
    auto* handle = new ConnectionHandle(this, driver->open(params));
    {
        HandleRegistry& r = handles();
        std::lock_guard lock(r.mutex);
        r.live.insert(handle);
    }
    impl_->opened.push_back(handle);
    return handle;
}

void Session::closeHandle(ConnectionHandle* handle)
{
    {
        HandleRegistry& r = handles();
        std::lock_guard lock(r.mutex);
        if (!r.live.count(handle))
            throw invalidHandle();
        if (handle->owner != this)
            throw Error(ErrorCode::ForeignHandle,
                        QStringLiteral("O handle de conexão pertence a outra sessão do banco de dados; "
                                       "a sessão \"%1\" não pode fechá-lo.")
                            .arg(name_));
        r.live.erase(handle);
    }
    impl_->opened.erase(std::remove(impl_->opened.begin(), impl_->opened.end(), handle), impl_->opened.end());
    delete handle;
}

DriverConnection& Session::connectionOf(ConnectionHandle* handle) const
{
    HandleRegistry& r = handles();
    std::lock_guard lock(r.mutex);
    if (!handle || !r.live.count(handle))
        throw invalidHandle();
    if (handle->owner != this)
        throw Error(ErrorCode::ForeignHandle,
                    QStringLiteral("O handle de conexão pertence a outra sessão do banco de dados e não pode "
                                   "ser usado na sessão \"%1\".")
                        .arg(name_));
    return *handle->connection;
}

bool Session::owns(ConnectionHandle* handle) const
{
    HandleRegistry& r = handles();
    std::lock_guard lock(r.mutex);
    return handle && r.live.count(handle) && handle->owner == this;
}

Database* Session::findDatabase(const QString& alias) const
{
    for (Database* db : impl_->databases)
        if (db->alias().compare(alias, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

void Session::registerDatabase(Database* db)
{
    if (!db)
        return;
    if (Database* other = findDatabase(db->alias()); other && other != db)
        throw Error(
            ErrorCode::General,
            QStringLiteral("Já existe um banco de dados com o nome \"%1\" na sessão \"%2\".").arg(db->alias(), name_));
    if (std::find(impl_->databases.begin(), impl_->databases.end(), db) == impl_->databases.end())
        impl_->databases.push_back(db);
}

void Session::unregisterDatabase(Database* db)
{
    impl_->databases.erase(std::remove(impl_->databases.begin(), impl_->databases.end(), db), impl_->databases.end());
}

}  // namespace platform::db
