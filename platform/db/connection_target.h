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

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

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

// Where the passwords of a server target stand in its text: (offset, length) of the
// login's password and of the value of every "password=" option, in order, none
// overlapping. A login's password runs from the ':' after the login to the last '@', so
// one written without percent-encoding (a raw '@', '/' or '?') is covered whole. Nothing
// for a file path.
std::vector<std::pair<qsizetype, qsizetype>> passwordSpans(QByteArrayView target);

// The value without its passwords where passwordSpans() finds them: the login keeps its
// name and loses the ':' and the password, a "password=" option goes whole. A file path
// is unchanged.
QString withoutPasswords(const QString& target);

// The command line as the program was given it, read before the password of any server
// target on it is overwritten with '*' in the process's own argument memory (a target
// standing alone or after "--db="), so that the process list and /proc/PID/cmdline no
// longer show it. Called first thing in main(), before the application object reads argv.
QStringList argumentsHidingPasswords(int argc, char** argv);

// For the tools' help, in lines of their own: where a password is better given than on the
// command line (English and Portuguese, as the tool's help is written).
QString passwordAdvice();
QString passwordAdvicePortuguese();

}  // namespace platform::db
