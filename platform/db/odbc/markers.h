#pragma once
// ODBC statements carry their parameters as '?' markers, bound by position. The engine
// hands a driver its statement either in the Oracle dialect (":EMPRESA", ":1"; a name used
// several times takes one value) or as the PostgreSQL emitter printed it ("$1", "$2"; a
// marker may repeat). Both become '?' markers here, each with the index of the value it
// takes, so the driver binds values[valueIndex[k]] to marker k+1.
//
// Only markers count: a colon or dollar sign inside a literal, a quoted identifier or a
// comment stays as written, and so does PL/SQL's ":=".

#include <QString>

#include <vector>

namespace platform::db::odbc {

struct MarkedStatement {
    QString sql;                  // the statement with '?' markers
    std::vector<int> valueIndex;  // per marker, in order: index into the statement's values
    std::vector<int> position;    // per marker, in order: its offset in sql
};

// Oracle text: value i belongs to the i-th distinct bind name in order of first appearance
// (as sql::parameterNames lists them). Throws TranslationError (SqlSyntax) where the
// Oracle tokenizer does (an unterminated literal or comment).
MarkedStatement markOracle(const QString& oracleSql);

// PostgreSQL text: "$n" takes value n-1. Literals ('...', E'...', $tag$...$tag$), quoted
// identifiers and comments (--, nested /* */) are skipped.
MarkedStatement markPostgres(const QString& postgresSql);

}  // namespace platform::db::odbc
