#pragma once
// The data-aware grid: a table view over an engine query. The model reads the query's
// rows as the view scrolls (the query fetches from the server on demand), so a result of
// tens of thousands of rows opens as fast as one of ten. The grid's current row is the
// query's current record, as with a data source.

#include "platform/db/query.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>

#include <functional>
#include <optional>
#include <vector>

namespace forms {

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kFetchBatch = 256;

    explicit QueryModel(QObject* parent = nullptr);

    void setQuery(platform::db::Query* q);
    platform::db::Query* query() const { return query_; }

    // Re-reads the result's shape; call after the query was opened, closed or re-opened.
    void reload();
    // Takes in rows that the query fetched on its own (a walk to the end, a record count).
    void syncFetched();

    // Which field each grid column shows (-1: none). Empty: every field, in order.
    void setColumnFields(std::vector<int> fields);
    int fieldOfColumn(int column) const;
    int columnOfField(int field) const;

    // A column drawn as a check box: checked when the field reads "1". When editable, a
    // click changes the query's local copy of the row only (cached edits).
    void setCheckColumn(int column, bool editable);
    int checkColumn() const { return checkColumn_; }

    // Text colour of a row that is not the selected one (nullopt: the default).
    void setRowColour(std::function<std::optional<QColor>(int row)> colour) { rowColour_ = std::move(colour); }

    // Heading overrides per column (an empty text hides the field name).
    void setColumnTitle(int column, const QString& title);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // A row's field value (the row must be fetched or fetchable).
    platform::db::Value value(int row, int field) const;
    // Sets a field of a row in the query's local copy and tells the views.
    void setLocalValue(int row, int field, const platform::db::Value& v);

private:
    bool open() const { return query_ && query_->active(); }

    platform::db::Query* query_ = nullptr;
    int rows_ = 0;
    int fields_ = 0;
    std::vector<int> columnFields_;
    int checkColumn_ = -1;
    bool checkEditable_ = false;
    std::function<std::optional<QColor>(int)> rowColour_;
    std::vector<std::optional<QString>> titles_;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    QueryModel* queryModel() const { return model_; }
    void setQuery(platform::db::Query* q);
    platform::db::Query* query() const { return model_->query(); }

    // After the query was (re)opened: new columns, first row current.
    void reload();

    // The selected column and the current row (-1 when none).
    int selectedIndex() const;
    void setSelectedIndex(int column);
    int currentRow() const;
    void setCurrentRow(int row);

    // Field name behind a grid column (empty when none).
    QString fieldNameOfColumn(int column) const;

signals:
    void TitleClick(int column);
    void DblClick();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QueryModel* model_;
    QStringList shownFields_;  // the columns the widths were last fitted to
};

}  // namespace forms
