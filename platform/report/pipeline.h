#pragma once
// Where a report reads its rows: a forward cursor with values by field name. The engine
// resolves each field it uses once (fieldIndex) and then reads by index, so a pipeline
// that can map names to columns avoids a name look-up per value.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace platform::report {

class DataPipeline {
public:
    virtual ~DataPipeline() = default;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // Null -> invalid QVariant; dates and times -> QDateTime; numbers -> double or qlonglong.
    virtual QVariant value(const QString& field) const = 0;

    // Optional fast path: a column number for the name (-1 = unknown or not supported) and
    // the value by that number.
    virtual int fieldIndex(const QString& field) const
    {
        Q_UNUSED(field);
        return -1;
    }
    virtual QVariant valueAt(int index) const
    {
        Q_UNUSED(index);
        return {};
    }
    // Optional fast path for a reader that copies the cells: true, with the characters
    // (valid until the pipeline moves on), when the value at `index` is a text that is not
    // empty; false means valueAt() gives the value.
    virtual bool textAt(int index, QStringView& text) const
    {
        Q_UNUSED(index);
        Q_UNUSED(text);
        return false;
    }
    // Every field the pipeline has, in column order; empty when it cannot tell. A report
    // whose rows are read on another thread than its layout needs them all: the layout's
    // handlers may ask for any field by name.
    virtual QStringList fieldNames() const { return {}; }
};

// Rows held in memory (small data sets, sub-reports fed by code, benchmarks).
class MemoryPipeline : public DataPipeline {
public:
    MemoryPipeline() = default;
    explicit MemoryPipeline(QStringList fields) : fields_(std::move(fields)) {}

    void setFields(QStringList fields) { fields_ = std::move(fields); }
    const QStringList& fields() const { return fields_; }
    void addRow(std::vector<QVariant> row) { rows_.push_back(std::move(row)); }
    void clearRows() { rows_.clear(); }
    std::size_t rowCount() const { return rows_.size(); }

    void first() override { pos_ = 0; }
    void next() override
    {
        if (pos_ < rows_.size())
            ++pos_;
    }
    bool eof() const override { return pos_ >= rows_.size(); }
    QVariant value(const QString& field) const override { return valueAt(fieldIndex(field)); }
    int fieldIndex(const QString& field) const override
    {
        for (int i = 0; i < fields_.size(); ++i)
            if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QStringList fieldNames() const override { return fields_; }
    QVariant valueAt(int index) const override
    {
        if (pos_ >= rows_.size() || index < 0 || index >= static_cast<int>(rows_[pos_].size()))
            return {};
        return rows_[pos_][index];
    }

private:
    QStringList fields_;
    std::vector<std::vector<QVariant>> rows_;
    std::size_t pos_ = 0;
};

}  // namespace platform::report
