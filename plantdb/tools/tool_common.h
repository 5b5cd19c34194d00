#pragma once
// Shared pieces of the plant database command-line tools.

#include "platform/db/driver.h"
#include "platform/db/value.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace plantdb::tools {

// A usage or input error: printed to stderr, exit status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "--param NAME:TYPE=VALUE" with TYPE one of float, integer, string, date, datetime.
struct ParamArg {
    QString name;
    platform::db::FieldType type = platform::db::FieldType::Unknown;
    QString text;
    bool isNull = false;  // an empty VALUE of a non-string type binds NULL
};
ParamArg parseParamArg(const QString& spec);

// Dates typed as dd/mm/yyyy or dd/mm/yyyy hh:mm[:ss]; days since 1899-12-30.
double parseDateText(const QString& text);

// The lower-case type names used on the command line and in korvo-sql's header.
QString typeName(platform::db::FieldType t);

// One value as korvo-sql prints it: null empty, dates dd/mm/yyyy[ hh:mm:ss], numbers in
// plain C-locale notation, text with backslash, tab, CR and LF escaped (\\ \t \r \n), blobs
// as lower-case hex.
QString formatValue(const platform::db::Value& v, platform::db::FieldType declared);
QString formatNumber(double v);

// The engine parameters of a --db value, the --user given beside it as the login when the
// value names none. A server target that names another login is refused (UsageError, in
// Portuguese, without the password): --user never replaces the login the target names.
platform::db::ParamList toolTargetParams(const QString& target, const QString& user, bool readOnly = false);

void writeOut(const QString& text);  // UTF-8 to stdout
void writeErr(const QString& text);  // UTF-8 to stderr

}  // namespace plantdb::tools
