#pragma once
// The report pipeline over an open database query (the query stays owned by the caller).

#include "platform/report/pipeline.h"

namespace platform::db {
class Query;
}

namespace platform::report {

class QueryPipeline : public DataPipeline {
public:
    explicit QueryPipeline(platform::db::Query* query = nullptr) : query_(query) {}
    void setQuery(platform::db::Query* query) { query_ = query; }
    platform::db::Query* query() const { return query_; }

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString& field) const override;
    int fieldIndex(const QString& field) const override;
    QVariant valueAt(int index) const override;
    bool textAt(int index, QStringView& text) const override;
    QStringList fieldNames() const override;

private:
    platform::db::Query* query_;
};

}  // namespace platform::report
