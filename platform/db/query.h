#pragma once
// A query: SQL as a list of lines, typed named parameters, a result that is read row
// by row (fetched from the server as it is needed) with bookmarks, display formats and
// a local cached-edit mode.

#include "platform/db/sql/translator.h"
#include "platform/db/trace.h"
#include "platform/db/value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform::db {

class Database;
class Session;
class Cursor;
class DriverConnection;
class RowStore;

class Param {
public:
    explicit Param(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }  // upper case
    FieldType dataType() const { return type_; }
    void setDataType(FieldType t);  // converts a value already held
    const Value& value() const { return value_; }
    bool isBound() const { return bound_; }

    void setFloat(double v);
    void setInteger(std::int64_t v);
    void setString(const QString& v);
    void setDate(const QDate& d);
    void setDate(double days);  // time part cut
    void setDateTime(const QDateTime& dt);
    void setDateTime(double days);
    void setBlob(const QByteArray& b);
    void setNull();
    void setValue(const Value& v);  // keeps the type implied by the value
    void clear();                   // unbound again

private:
    QString name_;
    FieldType type_ = FieldType::Unknown;
    Value value_;
    bool bound_ = false;
};

class Query;

class Field {
public:
    const QString& name() const { return name_; }
    FieldType dataType() const { return type_; }
    bool isNull() const;
    const Value& value() const;  // refers to the current row: read it before moving on
    double asFloat() const;
    std::int64_t asInteger() const;
    QString asString() const;
    QDateTime asDateTime() const;
    double asDays() const;
    QByteArray asBlob() const;

    // Delphi-style display format ("0.000", "#,0.000;-#,0.000"); empty = default text.
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& f) { displayFormat_ = f; }
    QString displayText() const;

    // Cached-edit mode only: changes the dataset's local copy of the current row.
    void setValue(const Value& v);

private:
    friend class Query;
    Field(Query* q, int index, QString name, FieldType type)
        : query_(q), index_(index), name_(std::move(name)), type_(type)
    {
    }
    Query* query_;
    int index_;
    QString name_;
    FieldType type_;
    QString displayFormat_;
};

using Bookmark = long long;  // row number in the fetched result; stable while the query stays open

class Query {
public:
    explicit Query(QString databaseName = QStringLiteral("Data_Base"), Session* session = nullptr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& databaseName() const { return databaseName_; }
    void setDatabaseName(const QString& n);

    // The statement. Changing it closes the query and rebuilds the parameter list from
    // the text; values of parameters whose name survives are kept.
    const QStringList& sql() const { return sql_; }
    void setSql(const QStringList& lines);
    void setSql(const QString& text);  // split at line breaks
    void addLine(const QString& line);
    void clearSql();
    QString sqlText() const;  // lines joined with "\n"

    std::vector<Param>& params() { return params_; }
    Param& paramByName(const QString& name);  // ignores case; throws Error(UnknownParameter)
    Param* findParam(const QString& name);

    // The statement as the connection would run it now: the translation for the
    // connection's dialect and the bound values, one per marker. For plan inspection
    // (EXPLAIN) by the tools and benchmarks; opens the connection when needed, runs nothing.
    struct TargetStatement {
        DriverConnection* connection = nullptr;  // the query's database's connection
        std::shared_ptr<const sql::Translation> translation;
        std::vector<Value> values;
    };
    TargetStatement targetStatement();

    void open();  // throws when the statement returns no result set
    // Has the connection send this query's statement right behind the next query opened on
    // it, so that the database works on it while that query's rows are read (PostgreSQL,
    // in one pipeline); open() afterwards takes its rows. Elsewhere open() runs it then.
    void sendBehindNext();
    void execSql();  // statement without result; returns nothing, rowsAffected() tells
    // Runs a statement that prepares the session (the role, the national-language
    // settings, the current company) as execSql() does, and has the connection keep it:
    // a driver that opens a fresh session after the server was lost runs it again there
    // (DriverConnection::keepSessionStatement).
    void execSessionSetup();
    void close();
    bool active() const { return active_; }
    long long rowsAffected() const { return rowsAffected_; }

    // Navigation (the query must be open).
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    long long recordCount();      // fetches the rest of the result
    long long recNo() const;      // 1-based, 0 when empty
    void moveTo(long long row0);  // 0-based row; fetches as needed (for grids)
    long long fetchedCount() const;
    bool fetchedAll() const;
    void fetchMore(long long n);             // fetch up to n more rows (for grids)
    Value valueAt(long long row0, int col);  // fetches as needed

    Bookmark bookmark() const;
    void gotoBookmark(Bookmark b);

    int fieldCount() const;
    Field& field(int i);
    Field& fieldByName(const QString& name);  // ignores case; throws Error(UnknownField)
    Field* findField(const QString& name);
    QStringList fieldNames() const;

    // Forward-only mode, for readers that walk the result once (exports, report
    // pipelines, batch tools): set before open() (raises on an open query); off by default.
    // The query then keeps only the current row: each row's cells are refilled into the
    // current row's Values as the row comes (one call to the driver per row, text buffers
    // reused), so a result of any size costs the memory of one row.
    // What needs another row raises Error(General) and leaves the query where it was:
    // prior(), last(), first() once the query has moved, moveTo() backwards, valueAt()
    // of another row, bookmark()/gotoBookmark(), fetchMore() and cached edits.
    // - next() past the last row leaves no current row: eof() is true and reading a
    //   field raises (an empty result reads nulls, as in the normal mode).
    // - recordCount() is known only once the end was reached and raises before that
    //   (counting would have to pass, and lose, the current row); fetchedCount() tells
    //   the rows read so far, recNo() the current one, isEmpty() works from the start.
    // - A column nobody could type takes the type of its first value that is not null,
    //   as in the normal mode; it stays Unknown until the row holding that value is reached.
    void setUniDirectional(bool on);
    bool uniDirectional() const { return uniDirectional_; }

    // Called every so often while the statement works: while open() executes it (a
    // grouped or sorted result may take seconds before its first row) and while rows are
    // fetched (next(), last(), recordCount()...). Returning false stops the statement:
    // the query is closed, ready to be opened again, and the call throws
    // Error(ErrorCode::Cancelled); an exception of the handler stops it too, closes the
    // query alike and travels out unchanged. Kept across opens; an empty function removes
    // it. Other queries on the same connection are not affected. Drivers that cannot
    // interrupt a statement never call it.
    void setProgressHandler(std::function<bool()> handler);

    // Cached edits: edits change only the dataset's copy, never the database.
    void setCachedUpdates(bool on) { cachedUpdates_ = on; }
    bool cachedUpdates() const { return cachedUpdates_; }

    // Raised after every successful open (display formats are usually set here).
    std::function<void(Query&)> afterOpen;

private:
    friend class Field;
    friend class Database;
    const Value& current(int col) const;
    const Value& loadCurrent(int col) const;
    const Value& loadCell(std::size_t col);  // col in range, current row present
    [[noreturn]] static void noSuchField(int i);
    void setCurrent(int col, const Value& v);
    void execute(bool preparesSession);
    bool fetchOne();
    bool stepForward();
    void watchCursor();
    std::function<bool()> watchedProgress();
    const Value& readForward(std::size_t col);
    void refuseWhenForwardOnly() const;
    void rebuildParams();
    Database& database();

    QString databaseName_;
    Session* session_;
    Database* attachedTo_ = nullptr;
    QStringList sql_;
    std::vector<Param> params_;
    // Position of each parameter in params_ by its case-folded name; rebuilt with params_.
    QHash<QString, std::size_t> paramIndex_;
    void indexParams();
    bool active_ = false;
    bool cachedUpdates_ = false;
    bool uniDirectional_ = false;
    long long rowsAffected_ = 0;
    std::unique_ptr<Cursor> cursor_;
    std::function<bool()> progress_;
    bool handlerThrew_ = false;  // the progress handler threw during the cursor's last call
    bool cursorDone_ = true;
    long long pos_ = 0;  // 0-based current row
    bool eof_ = true;
    bool bof_ = true;
    std::vector<std::unique_ptr<Field>> fields_;
    std::unique_ptr<RowStore> store_;       // every fetched row, a few bytes per cell
    long long rowCount_ = 0;                // rows fetched so far
    std::vector<Value> currentRow_;         // the current row as Values (what Field::value() refers to)
    std::vector<long long> currentLoaded_;  // per column: the row whose cell currentRow_ holds
    std::vector<Value> spareText_;          // per column: a text buffer kept while the column reads no text
    bool untyped_ = false;                  // some field still waits for a value to be typed by
    TracedStatement trace_;                 // while the statement trace is on
};

// Reading a field is the inner loop of every caller: a cell already read on the current
// row is handed out here without a call.
inline const Value& Query::current(int col) const
{
    const auto c = static_cast<std::size_t>(col);
    if (c < currentLoaded_.size() && active_ && rowCount_ != 0)
        return currentLoaded_[c] == pos_ ? currentRow_[c] : const_cast<Query*>(this)->loadCell(c);
    return loadCurrent(col);
}

inline Field& Query::field(int i)
{
    if (static_cast<std::size_t>(i) >= fields_.size())
        noSuchField(i);
    return *fields_[static_cast<std::size_t>(i)];
}

inline const Value& Field::value() const { return query_->current(index_); }

}  // namespace platform::db
