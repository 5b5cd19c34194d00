#include "forms/dbgrid.h"

#include "platform/format/format.h"
#include "platform/ui/guard.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace forms {

using platform::db::Value;

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void QueryModel::setQuery(platform::db::Query* q)
{
    query_ = q;
    reload();
}

void QueryModel::reload()
{
    beginResetModel();
    rows_ = 0;
    fields_ = open() ? query_->fieldCount() : 0;
    if (open()) {
        // What the query already holds, at least one batch, never the whole result.
        if (query_->fetchedCount() < kFetchBatch && !query_->fetchedAll())
            query_->fetchMore(kFetchBatch - query_->fetchedCount());
        rows_ = int(query_->fetchedCount());
    }
    endResetModel();
}

void QueryModel::syncFetched()
{
    if (!open())
        return;
    const int now = int(query_->fetchedCount());
    if (now <= rows_)
        return;
    beginInsertRows({}, rows_, now - 1);
    rows_ = now;
    endInsertRows();
}

void QueryModel::setColumnFields(std::vector<int> fields)
{
    beginResetModel();
    columnFields_ = std::move(fields);
    endResetModel();
}

int QueryModel::fieldOfColumn(int column) const
{
    if (columnFields_.empty())
        return column < fields_ ? column : -1;
    if (column < 0 || column >= int(columnFields_.size()))
        return -1;
    const int f = columnFields_[std::size_t(column)];
    return f < fields_ ? f : -1;
}

int QueryModel::columnOfField(int field) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (fieldOfColumn(c) == field)
            return c;
    return -1;
}

void QueryModel::setCheckColumn(int column, bool editable)
{
    checkColumn_ = column;
    checkEditable_ = editable;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void QueryModel::setColumnTitle(int column, const QString& title)
{
    if (column >= int(titles_.size()))
        titles_.resize(std::size_t(column) + 1);
    titles_[std::size_t(column)] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int QueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int QueryModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return columnFields_.empty() ? fields_ : int(columnFields_.size());
}

Value QueryModel::value(int row, int field) const
{
    if (!open() || field < 0)
        return {};
    return query_->valueAt(row, field);
}

void QueryModel::setLocalValue(int row, int field, const Value& v)
{
    if (!open())
        return;
    const long long keep = query_->recNo() - 1;
    query_->moveTo(row);
    query_->field(field).setValue(v);
    if (keep >= 0)
        query_->moveTo(keep);
    const int column = columnOfField(field);
    if (column >= 0)
        emit dataChanged(index(row, column), index(row, column));
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !open())
        return {};
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return {};
    if (role == Qt::ForegroundRole) {
        if (rowColour_)
            if (auto c = rowColour_(index.row()))
                return *c;
        return {};
    }
    const Value v = value(index.row(), field);
    if (index.column() == checkColumn_) {
        if (role == Qt::CheckStateRole)
            return v.asString() == QStringLiteral("1") ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        const QString& fmt = query_->field(field).displayFormat();
        if (!fmt.isEmpty() && v.isNumber())
            return platform::format::formatFloat(fmt, v.asFloat());
        return v.asString();
    }
    case Qt::TextAlignmentRole: {
        const auto t = query_->field(field).dataType();
        const bool numeric = t == platform::db::FieldType::Integer || t == platform::db::FieldType::Float;
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    default: return {};
    }
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != checkColumn_ || !checkEditable_ || role != Qt::CheckStateRole)
        return false;
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    setLocalValue(index.row(), field, Value::integer(checked ? 1 : 0));
    return true;
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < int(titles_.size()) && titles_[std::size_t(section)])
        return *titles_[std::size_t(section)];
    const int field = fieldOfColumn(section);
    if (field < 0 || !open())
        return {};
    return query_->field(field).name();
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == checkColumn_ && checkEditable_)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && open() && (!query_->fetchedAll() || query_->fetchedCount() > rows_);
}

void QueryModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !open())
        return;
    if (query_->fetchedCount() <= rows_)
        query_->fetchMore(kFetchBatch);
    syncFetched();
}

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new QueryModel(this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    // Fixed row heights keep scrolling cheap however many rows arrive.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // Fitting widths looks at a sample of rows, never at the whole result.
    horizontalHeader()->setResizeContentsPrecision(200);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::TitleClick);
}

void TDBGrid::setQuery(platform::db::Query* q)
{
    model_->setQuery(q);
    reload();
}

void TDBGrid::reload()
{
    model_->reload();
    // A new result shape gets widths that fit its contents; a re-sort keeps the user's.
    QStringList fields;
    if (query() && query()->active())
        fields = query()->fieldNames();
    if (fields != shownFields_) {
        shownFields_ = fields;
        if (!fields.isEmpty())
            resizeColumnsToContents();
    }
    if (model_->rowCount() > 0 && model_->columnCount() > 0) {
        int column = 0;
        while (column < model_->columnCount() - 1 && isColumnHidden(column))
            ++column;
        setCurrentIndex(model_->index(0, column));
    }
}

int TDBGrid::selectedIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void TDBGrid::setSelectedIndex(int column)
{
    const int row = std::max(0, currentRow());
    if (model_->rowCount() == 0) {
        return;
    }
    setCurrentIndex(model_->index(row, column));
}

int TDBGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TDBGrid::setCurrentRow(int row)
{
    while (row >= model_->rowCount() && model_->canFetchMore({}))
        model_->fetchMore({});
    if (row < 0 || row >= model_->rowCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(model_->index(row, column));
    scrollTo(currentIndex());
}

QString TDBGrid::fieldNameOfColumn(int column) const
{
    const int field = model_->fieldOfColumn(column);
    if (field < 0 || !query() || !query()->active())
        return {};
    return query()->field(field).name();
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    auto* q = query();
    if (current.isValid() && q && q->active() && current.row() != previous.row())
        platform::ui::guarded([&] { q->moveTo(current.row()); });
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    emit DblClick();
}

}  // namespace forms
