#pragma once
// The database component: an alias under which queries find their connection, a
// parameter list, and either an adopted handle or a connection of its own.

#include "platform/db/driver.h"
#include "platform/db/session.h"

#include <QString>

#include <functional>
#include <vector>

namespace platform::db {

class Query;

class Database {
public:
    enum class State { NotConnected, OwnConnection, Adopted };

    explicit Database(QString alias, Session& session = Session::defaultSession());
    ~Database();  // closes datasets; closes an own connection, drops an adopted one
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& alias() const { return alias_; }
    Session& session() const { return session_; }

    ParamList& params() { return params_; }
    const ParamList& params() const { return params_; }
    void setParams(ParamList p) { params_ = std::move(p); }

    State state() const;
    bool connected() const { return state() != State::NotConnected; }

    // Adopt a handle opened elsewhere (does not raise afterConnect). Throws Error
    // (ForeignHandle) when the handle belongs to another session; nothing changes then.
    void adopt(ConnectionHandle* handle);
    ConnectionHandle* adoptedHandle() const;

    // Closes all datasets, then: an own connection is closed, an adopted one dropped.
    void close();
    void closeDatasets();

    // Opens a connection of its own from params() when it holds none; raises afterConnect
    // afterwards. A failure in afterConnect propagates; the connection stays open.
    void open();

    // The connection to run on; opens one of its own when needed.
    DriverConnection& connection();

    // Raised after an own connection was opened (never on adoption).
    std::function<void(Database&)> afterConnect;

    // Datasets attach so close() can close them.
    void attach(Query* q);
    void detach(Query* q);

private:
    QString alias_;
    Session& session_;
    ParamList params_;
    ConnectionHandle* adopted_ = nullptr;
    ConnectionHandle* own_ = nullptr;
    std::vector<Query*> datasets_;
};

}  // namespace platform::db
