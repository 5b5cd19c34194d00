/*
 * Presents an open database query as the row cursor a report reads. Moves act on the query itself,
 * so the report and the query's owner share one position. Reads by name resolve to a column index
 * and then go by index; a missing or inactive query counts as being at the end.
 */
#include "platform/report/query_pipeline.h"

#include "platform/db/query.h"

#include <QDateTime>

namespace platform::report {

void QueryPipeline::first()
{
    if (query_ && query_->active())
        query_->first();
}

void QueryPipeline::next()
{
    if (query_ && query_->active())
        query_->next();
}

bool QueryPipeline::eof() const { return !query_ || !query_->active() || query_->eof(); }

QVariant QueryPipeline::value(const QString& field) const { return valueAt(fieldIndex(field)); }

// The first match wins when columns share a name; -1 goes on to valueAt(), which answers it with
// an invalid QVariant.
int QueryPipeline::fieldIndex(const QString& field) const
{
    if (!query_)
        return -1;
    const int n = query_->fieldCount();
    for (int i = 0; i < n; ++i)
        if (query_->field(i).name().compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The view points into the query's own string, so it must not be used after that value changes.
// False leaves text untouched and covers empty strings and other types alike.
bool QueryPipeline::textAt(int index, QStringView& text) const
{
    if (!query_ || index < 0 || index >= query_->fieldCount() || query_->eof())
        return false;
    const auto* s = std::get_if<QString>(&query_->field(index).value().storage());
    if (!s || s->isEmpty())
        return false;
    text = *s;
    return true;
}

QStringList QueryPipeline::fieldNames() const
{
    QStringList names;
    if (!query_ || !query_->active())
        return names;
    const int n = query_->fieldCount();
    for (int i = 0; i < n; ++i)
        names.append(query_->field(i).name());
    return names;
}

QVariant QueryPipeline::valueAt(int index) const
{
    if (!query_ || index < 0 || index >= query_->fieldCount() || query_->eof())
        return {};
    const platform::db::Value& v = query_->field(index).value();
    if (v.isDateTime()) {
        // A report only prints a date's fields, so it needs no time zone: a local-time
        // QDateTime asks the C library for the zone (a stat of /etc/localtime) per value.
        return platform::db::fromDays(v.asDays(), Qt::UTC);
    }
    return v.toVariant();
}

}  // namespace platform::report
