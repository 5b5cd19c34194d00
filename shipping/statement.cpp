#include "shipping/statement.h"

#include "platform/db/query.h"

#include <cmath>

namespace shipping {

using platform::db::FieldType;
using platform::db::Value;

const StatementParam* Statement::param(const QString& name) const
{
    for (const auto& p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void Statement::bind(const QString& name, FieldType type, const Value& value)
{
    for (auto& p : params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.type = type;
            p.value = value;
            return;
        }
    }
    params.push_back({name, type, value});
}

void Statement::bindFloat(const QString& name, double v)
{
    bind(name, FieldType::Float, Value::number(v));
}

void Statement::bindString(const QString& name, const QString& v)
{
    bind(name, FieldType::String, Value::text(v));
}

void Statement::bindDate(const QString& name, double days)
{
    bind(name, FieldType::Date, Value::dateTime(std::floor(days)));
}

void Statement::bindDateTime(const QString& name, double days)
{
    bind(name, FieldType::DateTime, Value::dateTime(days));
}

void Statement::applyTo(platform::db::Query& query) const
{
    query.close();
    query.setSql(sql);
    for (const auto& p : params) {
        auto& qp = query.paramByName(p.name);
        switch (p.type) {
        case FieldType::Float:
            qp.setFloat(p.value.asFloat());
            break;
        case FieldType::Integer:
            qp.setInteger(p.value.asInteger());
            break;
        case FieldType::String:
            qp.setString(p.value.asString());
            break;
        case FieldType::Date:
            qp.setDate(p.value.asDays());
            break;
        case FieldType::DateTime:
            qp.setDateTime(p.value.asDays());
            break;
        default:
            qp.setValue(p.value);
            break;
        }
    }
}

}  // namespace shipping
