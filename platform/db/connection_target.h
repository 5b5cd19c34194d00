#pragma once
// What a tool's "--db" value names, and the engine parameters that reach it. The host and
// the command-line tools take one text for the plant; this is the one place that reads it:
//
//   postgresql://... or postgres://...   a PostgreSQL server (see postgres/postgres_driver.h:
//                                        the password leaves SERVER NAME for PASSWORD)
//   odbc://[USER[:PASSWORD]@]DSN[?dialect=oracle|postgresql]
//                                        a data source of the ODBC driver (odbc/odbc_driver.h):
//                                        DRIVER=ODBC, SERVER NAME = the DSN, USER NAME,
//                                        PASSWORD, DIALECT ("oracle" when not given). USER,
//                                        PASSWORD and DSN are percent-decoded ("%40" for '@');
//                                        without a password in the text, KORVO_DB_PASSWORD
//                                        gives it, as for the module's own connection.
//   anything else                        a plant file on the embedded engine (DRIVER=SQLITE,
//                                        DATABASE NAME = the path)
//
// A password never reaches a parameter other than PASSWORD, and shownTarget() is the text a
// message may show.

#include "platform/db/driver.h"

#include <QString>

namespace platform::db {

struct TargetOptions {
    QString fallbackUser;   // USER NAME when the target names no login (none when empty)
    bool readOnly = false;  // a plant file is opened read-only; a server is not concerned
};

// True when the value names a database server (postgresql://, postgres://, odbc://), not a
// plant file that must exist.
bool namesServer(const QString& target);

// True for an odbc:// target (well formed or not).
bool isOdbcTarget(const QString& target);

// The engine parameters for the value. An odbc:// target that cannot be read (no DSN, a
// DSN with characters a data source name may not hold, an unknown option or dialect)
// throws Error(Connection) with a Portuguese text that shows the target without its
// password.
ParamList targetParams(const QString& target, const TargetOptions& options = {});

// The value as a message may show it: the password of a server target (in the login part
// or as a "password=" option) replaced by "***"; a file path unchanged.
QString shownTarget(const QString& target);

}  // namespace platform::db
