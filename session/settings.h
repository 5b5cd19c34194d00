#pragma once
// Run-time settings of the module's own database connection and of the application role.
//
// Secrets are never compiled in and never written anywhere: they come from the
// environment or from a configuration file that only its owner may read.
//
//   KORVO_DB_DRIVER      engine driver of the module's own connection (e.g. SQLITE)
//   KORVO_DB_DATABASE    database name of the own connection (the plant file for SQLite)
//   KORVO_DB_SERVER      service name of the own connection
//   KORVO_DB_USER        user of the own connection
//   KORVO_DB_PASSWORD    password of the own connection
//   KORVO_DB_DIALECT     SQL the own connection's server speaks, for the ODBC driver:
//                        "oracle" (default) or "postgresql" (platform/db/odbc/odbc_driver.h)
//   KORVO_ROLE_PASSWORD  password of the application role
//
// The file ~/.config/korvo/module.conf (XDG_CONFIG_HOME honoured) holds the same settings as
// "key=value" lines with the keys driver, database, server, user, password, dialect,
// role_password;
// '#' starts a comment. The environment wins over the file. The file must be the user's own
// and closed to everybody else (chmod 600).

#include <QString>
#include <QStringList>

namespace session {

struct ModuleSettings {
    QString driver;
    QString databaseName;
    QString serverName;
    QString userName;
    QString password;
    QString dialect;
    QString rolePassword;
    // Problems met while reading (a refused file, an unknown key). Never holds a value.
    QStringList warnings;
};

// Path of the configuration file (it need not exist).
QString moduleConfigPath();

// Reads the file at path (when it exists, belongs to the running user and neither its
// group nor others may read, write or run it: mode 0600 or 0400), then the environment
// over it. Any other file is refused: nothing of it is used. Warnings name a file and a
// line, never anything written in it.
ModuleSettings loadModuleSettings(const QString& configPath);
ModuleSettings loadModuleSettings();

// The role password goes into the role statement as a quoted identifier, since the
// statement takes no bind value. Only printable ASCII without quotes, semicolons or
// backslashes is accepted, so the text can never end the identifier or start another
// statement. Returns an empty text when acceptable, otherwise why not (never the value).
QString rolePasswordProblem(const QString& password);

// "SET ROLE KORVO_USER IDENTIFIED BY "<password>"". Throws platform::db::Error when the
// password is refused by rolePasswordProblem.
QString roleStatement(const QString& rolePassword);

}  // namespace session
