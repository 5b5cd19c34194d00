#include "platform/report/query_pipeline.h"

#include "platform/db/query.h"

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

bool QueryPipeline::eof() const
{
    return !query_ || !query_->active() || query_->eof();
}

QVariant QueryPipeline::value(const QString& field) const
{
    return valueAt(fieldIndex(field));
}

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

QVariant QueryPipeline::valueAt(int index) const
{
    if (!query_ || index < 0 || index >= query_->fieldCount() || query_->eof())
        return {};
    return query_->field(index).value().toVariant();
}

}  // namespace platform::report
