#pragma once
// A composed statement: its SQL lines and the typed values of its parameters, ready to
// be put on a query. Composition stays a pure function of the filter; only applyTo()
// touches a query.

#include "platform/db/value.h"
#include "platform/error/error.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace platform::db {
class Query;
}

namespace shipping {

// Failures of composition (a bad line list). The text is the user's message.
class ShippingError : public platform::Error {
public:
    using platform::Error::Error;
};

struct StatementParam {
    QString name;  // as written in the statement (bound by name, case ignored)
    platform::db::FieldType type = platform::db::FieldType::Unknown;
    platform::db::Value value;
};

// The parameters of a statement in binding order, with their positions by case-folded
// name kept beside them: a "Linhas" filter binds one parameter per code, tens of
// thousands of them, and a search of the list for each would make binding quadratic.
// Every change goes through set() or a whole assignment, so the index cannot go stale.
class StatementParams {
public:
    StatementParams() = default;
    // Implicit, so that a plain list can be assigned. Of equal names in it, the first is
    // the one found and replaced.
    StatementParams(std::vector<StatementParam> params);

    const StatementParam* find(const QString& name) const;
    // Replaces the value of the name (case ignored) or appends it.
    void set(const QString& name, platform::db::FieldType type, const platform::db::Value& value);

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const StatementParam& operator[](std::size_t i) const { return items_[i]; }
    std::vector<StatementParam>::const_iterator begin() const { return items_.begin(); }
    std::vector<StatementParam>::const_iterator end() const { return items_.end(); }

private:
    std::vector<StatementParam> items_;
    QHash<QString, std::size_t> index_;
};

struct Statement {
    QStringList sql;
    StatementParams params;

    // Parameter by name (case ignored); nullptr when the statement binds no such name.
    const StatementParam* param(const QString& name) const;
    // Adds or replaces a parameter value (one value per name).
    void bind(const QString& name, platform::db::FieldType type, const platform::db::Value& value);
    void bindFloat(const QString& name, double v);
    void bindString(const QString& name, const QString& v);
    void bindDate(const QString& name, double days);  // time part cut
    void bindDateTime(const QString& name, double days);

    QString text() const { return sql.join(QLatin1Char('\n')); }

    // Replaces the query's statement (which closes it) and binds every parameter with
    // its type. Parameters the text does not name are an error of the composition and
    // throw platform::db::Error(UnknownParameter).
    void applyTo(platform::db::Query& query) const;
};

}  // namespace shipping
