#pragma once
// Engine sessions and connection handles.
//
// A handle is what the host passes across the module boundary (pointer-sized). It is
// opened and closed by its owner; a Database that adopts it only drops it. A handle is
// bound to the session that opened it: another session refuses it.

#include "platform/db/driver.h"

#include <QString>

#include <memory>

namespace platform::db {

class Database;
class Session;

// Opaque to callers; the engine keeps a registry of live handles so that a stale or
// forged pointer is refused instead of followed.
class ConnectionHandle;

class Session {
public:
    explicit Session(QString name);
    ~Session();  // closes the handles it opened
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static Session& defaultSession();  // the session named "Default" (one per process)

    const QString& name() const { return name_; }

    // Opens a connection from parameters (see Driver); the caller owns the handle and
    // closes it with closeHandle.
    ConnectionHandle* openHandle(const ParamList& params);
    void closeHandle(ConnectionHandle* handle);

    // The live connection behind a handle opened by this session. Throws Error
    // (ForeignHandle) for a handle of another session, (Connection) for an unknown one.
    DriverConnection& connectionOf(ConnectionHandle* handle) const;
    bool owns(ConnectionHandle* handle) const;

    // Databases register themselves by alias; look-up ignores case.
    Database* findDatabase(const QString& alias) const;
    void registerDatabase(Database* db);
    void unregisterDatabase(Database* db);

private:
    struct Impl;
    QString name_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::db
