#include "shipping/statement.h"

#include "platform/db/query.h"

#include <cmath>

namespace shipping {

using platform::db::FieldType;
using platform::db::Value;

StatementParams::StatementParams(std::vector<StatementParam> params) : items_(std::move(params))
{
    index_.reserve(qsizetype(items_.size()));
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const QString key = items_[i].name.toCaseFolded();
        if (!index_.contains(key))
            index_.insert(key, i);
    }
}

const StatementParam* StatementParams::find(const QString& name) const
{
    const auto it = index_.constFind(name.toCaseFolded());
    return it == index_.cend() ? nullptr : &items_[*it];
}

void StatementParams::set(const QString& name, FieldType type, const Value& value)
{
    const QString key = name.toCaseFolded();
    if (const auto it = index_.constFind(key); it != index_.cend()) {
        items_[*it].type = type;
        items_[*it].value = value;
        return;
    }
    items_.push_back({name, type, value});
    index_.insert(key, items_.size() - 1);
}

const StatementParam* Statement::param(const QString& name) const { return params.find(name); }

void Statement::bind(const QString& name, FieldType type, const Value& value) { params.set(name, type, value); }

void Statement::bindFloat(const QString& name, double v) { bind(name, FieldType::Float, Value::number(v)); }

void Statement::bindString(const QString& name, const QString& v) { bind(name, FieldType::String, Value::text(v)); }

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
        case FieldType::Float: qp.setFloat(p.value.asFloat()); break;
        case FieldType::Integer: qp.setInteger(p.value.asInteger()); break;
        case FieldType::String: qp.setString(p.value.asString()); break;
        case FieldType::Date: qp.setDate(p.value.asDays()); break;
        case FieldType::DateTime: qp.setDateTime(p.value.asDays()); break;
        default: qp.setValue(p.value); break;
        }
    }
}

}  // namespace shipping
