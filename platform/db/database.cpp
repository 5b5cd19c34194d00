#include "platform/db/database.h"

#include "platform/db/error.h"
#include "platform/db/query.h"

#include <algorithm>

namespace platform::db {

Database::Database(QString alias, Session& session) : alias_(std::move(alias)), session_(session)
{
    session_.registerDatabase(this);
}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // A handle closed by its owner behind our back is simply forgotten.
    }
    for (Query* q : datasets_)
        q->attachedTo_ = nullptr;
    datasets_.clear();
    session_.unregisterDatabase(this);
}

Database::State Database::state() const
{
    if (adopted_)
        return State::Adopted;
    if (own_)
        return State::OwnConnection;
    return State::NotConnected;
}

void Database::adopt(ConnectionHandle* handle)
{
    // Refused before anything changes: the current connection and datasets stay as they were.
    session_.connectionOf(handle);
    if (handle == adopted_)
        return;
    close();
    adopted_ = handle;
}

ConnectionHandle* Database::adoptedHandle() const { return adopted_; }

void Database::closeDatasets()
{
    for (Query* q : std::vector<Query*>(datasets_))
        q->close();
}

void Database::close()
{
    closeDatasets();
    adopted_ = nullptr;  // dropped, never closed: its owner keeps using it
    if (own_) {
        ConnectionHandle* h = own_;
        own_ = nullptr;
        session_.closeHandle(h);
    }
}

void Database::open()
{
    if (connected())
        return;
    own_ = session_.openHandle(params_);
    // The connection stays open when the handler fails: the failure belongs to the
    // session preparation, not to the connection.
    if (afterConnect)
        afterConnect(*this);
}

DriverConnection& Database::connection()
{
    if (adopted_)
        return session_.connectionOf(adopted_);
    if (!own_)
        open();
    return session_.connectionOf(own_);
}

void Database::attach(Query* q)
{
    if (q && std::find(datasets_.begin(), datasets_.end(), q) == datasets_.end())
        datasets_.push_back(q);
}

void Database::detach(Query* q)
{
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), q), datasets_.end());
}

}  // namespace platform::db
