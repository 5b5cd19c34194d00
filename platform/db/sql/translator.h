#pragma once
// Oracle-dialect translation.
//
// The module writes Oracle SQL. For a target that is not Oracle the statement is
// tokenized, parsed into a tree, typed against the target's catalog and emitted in
// the target's dialect. Bind values never enter the text: parameters are emitted as
// positional markers and the translation says which name each position takes.

#include "platform/db/value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace platform::db::sql {

enum class Dialect { Oracle, SQLite, PostgreSQL };

// Column of a table or view as the catalog knows it.
struct CatalogColumn {
    QString name;  // exact (upper case for unquoted Oracle names)
    FieldType type = FieldType::Unknown;
    bool blankPadded = false;  // CHAR / NCHAR: compared with blank padding, as Oracle does
};

// Whether a declared column type is a fixed-length character type (CHAR(n), NCHAR(n),
// CHARACTER(n), the server's bpchar), whose values Oracle compares with blank padding.
bool isBlankPaddedType(const QString& declaredType);

// What the translator needs to know of the target database.
class Catalog {
public:
    virtual ~Catalog() = default;
    // schema may be empty (unqualified name). Names as written after Oracle folding
    // (unquoted -> upper case). Returns nullopt when no such table or view exists.
    virtual std::optional<std::vector<CatalogColumn>> columns(const QString& schema, const QString& table) const = 0;
    // Name of the object in the target, already quoted for the target, e.g. "KORVO_VEN__PEDIDO".
    virtual QString physicalName(const QString& schema, const QString& table) const = 0;
    // Result type of a server function or package function, by its upper-case dotted
    // Oracle name ("KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE"). Unknown
    // when the catalog does not know it; the column then takes no declared type.
    virtual FieldType functionType(const QString& dottedName) const
    {
        (void)dottedName;
        return FieldType::Unknown;
    }
};

enum class StatementKind { Select, Delete, Insert, Update, Block /* BEGIN ... END; */, Other };

struct ResultColumn {
    QString name;  // the name the caller reads (Oracle rules: alias, or folded column name)
    FieldType type = FieldType::Unknown;
};

struct Translation {
    StatementKind kind = StatementKind::Other;
    QString sql;                        // target text; parameters as ?1, ?2, ... (SQLite) or $1, $2 (PostgreSQL)
    std::vector<QString> parameters;    // parameters[i] = name (upper-cased) bound to marker i+1
    std::vector<ResultColumn> columns;  // for Select: every result column with its type
    // A BEGIN...END block may become several target statements, run in order.
    QStringList extraStatements;  // statements after `sql`, same parameter markers
};

// Names of parameters as they appear in the Oracle text, in order of first appearance,
// upper-cased ("EMPRESA", "1"). Used by Query to build its parameter list.
QStringList parameterNames(const QString& oracleSql);

// Translate one Oracle statement. Throws TranslationError (SqlSyntax or Unsupported)
// naming the construct and its position. What is done for `target` is its descriptor's
// (sql/target.h); for a target that takes the text as it is (Oracle) the text passes
// unchanged (parameters still listed).
Translation translate(const QString& oracleSql, Dialect target, const Catalog& catalog);

// The kind of value each parameter will be bound with, by upper-case name: String for a
// text, Float for a number (a date travels as its day count, a number too). A text
// compared with a parameter of known kind is then compared as Oracle would for that kind
// (plain text comparison, which an index serves, or as numbers); a parameter left out,
// or Unknown (a null, say), gets a comparison that decides when it runs.
using BindTypes = QHash<QString, FieldType>;
Translation translate(const QString& oracleSql, Dialect target, const Catalog& catalog, const BindTypes& bindTypes);

}  // namespace platform::db::sql
