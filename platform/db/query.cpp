/*
 * Runs a statement through translation, parameter binding and execution, and presents its rows as
 * a data set with a current position. Changing the text closes the query and rebuilds its
 * parameters; open() then translates, binds, starts a cursor, builds the fields and fetches the
 * first row. Navigation moves pos_ and calls fetchOne() when it needs a row not fetched yet.
 * Normally rows gather in store_ and can be revisited, while a forward-only query holds just the
 * current row. Cells of the current row are converted when read and stamped with their row number,
 * so moving needs no clearing.
 */
#include "platform/db/query.h"

#include "platform/db/database.h"
#include "platform/db/driver.h"
#include "platform/db/error.h"
#include "platform/db/row_store.h"
#include "platform/db/session.h"
#include "platform/db/sql/target.h"
#include "platform/db/sql/translator.h"
#include "platform/db/text_conversions.h"
#include "platform/db/translation_cache.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace platform::db {

namespace {

Error notOpen()
{
    return Error(ErrorCode::NotOpen, QStringLiteral("Operação não permitida em um conjunto de dados fechado."));
}

Error forwardOnly()
{
    return Error(ErrorCode::General, QStringLiteral("Operação não permitida em um conjunto de dados unidirecional."));
}

// One shared null with static lifetime, so that functions returning a reference have something to
// refer to when there is no row.
const Value& nullValue()
{
    static const Value v;
    return v;
}

// A null gives Unknown, which fetchOne() and stepForward() take to mean that the column still
// waits for a typing value.
FieldType typeOfValue(const Value& v)
{
    if (v.isInteger())
        return FieldType::Integer;
    if (v.isFloat() || v.isDecimal())
        return FieldType::Float;
    if (v.isText())
        return FieldType::String;
    if (v.isDateTime())
        return FieldType::DateTime;
    if (v.isBlob())
        return FieldType::Blob;
    return FieldType::Unknown;
}

// A value as a column or parameter of type `t` holds it. Oracle has no empty text: an
// empty string is NULL wherever it goes.
Value convertTo(FieldType t, const Value& v)
{
    if (v.isNull())
        return v;
    switch (t) {
    case FieldType::Integer: return Value::integer(v.asInteger());
    // A decimal is passed on as it is, because going through a double could change its digits.
    case FieldType::Float: return v.isDecimal() ? v : Value::number(v.asFloat());
    case FieldType::String: {
        QString s = v.asString();
        return s.isEmpty() ? Value() : Value::text(std::move(s));
    }
    // A Date has no time of day: 45000.75 becomes 45000.
    case FieldType::Date: return Value::dateTime(std::trunc(v.asDays()));
    case FieldType::DateTime: return Value::dateTime(v.asDays());
    case FieldType::Blob: return Value::blob(v.asBlob());
    case FieldType::Unknown: break;
    }
    if (v.isText() && v.asString().isEmpty())
        return {};
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Param

void Param::setDataType(FieldType t)
{
    // The conversion comes before type_ is assigned, so if it throws, the parameter keeps both its
    // old type and its old value.
    if (bound_)
        value_ = convertTo(t, value_);
    type_ = t;
}

void Param::setFloat(double v)
{
    type_ = FieldType::Float;
    value_ = Value::number(v);
    bound_ = true;
}

void Param::setInteger(std::int64_t v)
{
    type_ = FieldType::Integer;
    value_ = Value::integer(v);
    bound_ = true;
}

void Param::setString(const QString& v)
{
    type_ = FieldType::String;
    // An empty text is stored as given here; bindValues() turns it into a null through convertTo()
    // when the statement is run.
    value_ = Value::text(v);
    bound_ = true;
}

void Param::setDate(const QDate& d)
{
    type_ = FieldType::Date;
    // An invalid date binds a null instead of failing, and the parameter still counts as bound.
    value_ = d.isValid() ? Value::dateTime(toDays(d)) : Value();
    bound_ = true;
}

void Param::setDate(double days)
{
    type_ = FieldType::Date;
    value_ = Value::dateTime(std::trunc(days));
    bound_ = true;
}

void Param::setDateTime(const QDateTime& dt)
{
    type_ = FieldType::DateTime;
    value_ = dt.isValid() ? Value::dateTime(dt) : Value();
    bound_ = true;
}

void Param::setDateTime(double days)
{
    type_ = FieldType::DateTime;
    value_ = Value::dateTime(days);
    bound_ = true;
}

void Param::setBlob(const QByteArray& b)
{
    type_ = FieldType::Blob;
    value_ = Value::blob(b);
    bound_ = true;
}

// The type stays as it was, and the null is a real value to send. clear() differs: it leaves the
// parameter unbound, and bindValues() then refuses to run the statement.
void Param::setNull()
{
    value_ = Value();
    bound_ = true;
}

void Param::setValue(const Value& v)
{
    // A null carries no type, so the type declared earlier is kept.
    if (!v.isNull())
        type_ = typeOfValue(v);
    value_ = v;
    bound_ = true;
}

void Param::clear()
{
    value_ = Value();
    bound_ = false;
}

// ---------------------------------------------------------------------------------------
// Field

bool Field::isNull() const { return value().isNull(); }

double Field::asFloat() const { return value().asFloat(); }

std::int64_t Field::asInteger() const { return value().asInteger(); }

QString Field::asString() const
{
    // A date column may deliver its value as a plain day count. Going through dateTime() makes it
    // read as a date instead of a number such as 45000.
    const Value& v = value();
    if ((type_ == FieldType::Date || type_ == FieldType::DateTime) && v.isNumber())
        return Value::dateTime(v.asFloat()).asString();
    return v.asString();
}

QDateTime Field::asDateTime() const { return value().asDateTime(); }

double Field::asDays() const { return value().asDays(); }

QByteArray Field::asBlob() const { return value().asBlob(); }

QString Field::displayText() const
{
    const Value& v = value();
    if (v.isNull())
        return {};
    // The date test precedes the number test because a day count is a number too, and would
    // otherwise be formatted with a numeric mask.
    const bool dateLike = type_ == FieldType::Date || type_ == FieldType::DateTime || v.isDateTime();
    if (dateLike && (v.isNumber() || v.isDateTime()))
        return detail::formatDays(displayFormat_, v.asDays());
    if (v.isNumber() && !displayFormat_.isEmpty())
        return detail::formatNumber(displayFormat_, v.asFloat());
    return v.asString();
}

// Changes the current row in the local row store and sends nothing to the database. The value is
// converted to the field's type first, since setCurrent() stores what it is given.
void Field::setValue(const Value& v)
{
    if (!query_->cachedUpdates())
        throw Error(
            ErrorCode::General,
            QStringLiteral("Não é possível modificar um conjunto de dados somente leitura (campo \"%1\").").arg(name_));
    query_->setCurrent(index_, convertTo(type_, v));
}

// ---------------------------------------------------------------------------------------
// Query

Query::Query(QString databaseName, Session* session)
    : databaseName_(std::move(databaseName)), session_(session ? session : &Session::defaultSession())
{
}

Query::~Query()
{
    // The cursor is released before the query detaches, while the database it came from is still
    // the attached one. Detaching then leaves the database without a pointer to a destroyed query.
    close();
    if (attachedTo_)
        attachedTo_->detach(this);
}

void Query::setUniDirectional(bool on)
{
    // open() decides between a row store and a single row buffer from this flag, so it must not
    // change under an open result. Setting the value it already has is accepted.
    if (active_ && on != uniDirectional_)
        throw Error(ErrorCode::General,
                    QStringLiteral("O modo unidirecional só pode ser alterado com o conjunto de dados fechado."));
    uniDirectional_ = on;
}

void Query::refuseWhenForwardOnly() const
{
    if (uniDirectional_)
        throw forwardOnly();
}

void Query::setDatabaseName(const QString& n)
{
    // The attachment to the former database remains until database() next resolves the new name.
    close();
    databaseName_ = n;
}

void Query::setSql(const QStringList& lines)
{
    close();
    sql_ = lines;
    rebuildParams();
}

void Query::setSql(const QString& text)
{
    // The two-character break is tried first, so a CR LF pair counts as one break. "A\r\nB\n"
    // splits into "A", "B" and an empty last piece, which is then dropped.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A text that ends with a line break has no empty line after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    setSql(lines);
}

// Parameters that are already bound keep their values as further lines arrive, because
// rebuildParams() carries them over by name.
void Query::addLine(const QString& line)
{
    close();
    sql_.append(line);
    rebuildParams();
}

void Query::clearSql()
{
    close();
    sql_.clear();
    rebuildParams();
}

QString Query::sqlText() const { return sql_.join(QLatin1Char('\n')); }

namespace {

// The parameter names of a statement text. The same statements are set again and again (a
// report's statements on every print), and reading their names means tokenizing the whole
// text: the names of recent texts are kept, for every query of the process.
QStringList parameterNamesOf(const QString& text)
{
    constexpr qsizetype kKept = 256;
    static QMutex mutex;
    static QHash<QString, QStringList> kept;
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = kept.constFind(text); it != kept.constEnd())
            return it.value();
    }
    // Tokenizing runs outside the lock so that other threads are not held up. Two threads may work
    // on the same text at once; the second insert merely replaces an equal entry.
    QStringList names = sql::parameterNames(text);
    const QMutexLocker lock(&mutex);
    // At 256 texts the whole cache is emptied instead of evicting single entries, which bounds its
    // size without tracking use.
    if (kept.size() >= kKept)
        kept.clear();
    kept.insert(text, names);
    return names;
}

}  // namespace

void Query::rebuildParams()
{
    QStringList names;
    try {
        names = parameterNamesOf(sqlText());
    } catch (const Error&) {
        // A statement still being assembled line by line may not tokenize yet (a literal
        // spanning lines); the parameters are rebuilt with the next line, and open()
        // reports what is still wrong.
        return;
    }
    std::vector<Param> rebuilt;
    rebuilt.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        const QString upper = name.toUpper();
        // params_ and its index still describe the old list at this point, so a name found here
        // brings its type and value along. Going from a text with :A to one with :A and :B keeps
        // A's value and adds B unbound.
        if (Param* old = findParam(upper))
            rebuilt.push_back(std::move(*old));
        else
            rebuilt.emplace_back(upper);
    }
    params_ = std::move(rebuilt);
    // The index stores positions in params_, so it has to be rebuilt once the new list is in
    // place.
    indexParams();
}

// Keys are case-folded names. Should a name occur twice in the list, the first position is the one
// indexed.
void Query::indexParams()
{
    paramIndex_.clear();
    paramIndex_.reserve(static_cast<qsizetype>(params_.size()));
    for (std::size_t i = 0; i < params_.size(); ++i)
        if (const QString key = params_[i].name().toCaseFolded(); !paramIndex_.contains(key))
            paramIndex_.insert(key, i);
}

// One hash look-up per name, so binding n parameters costs time linear in n. The list is
// reachable through params(): when it no longer matches the index, the index is rebuilt.
Param* Query::findParam(const QString& name)
{
    const QString key = name.toCaseFolded();
    // The first attempt uses the index as it stands and the second a freshly built one. The range
    // and name checks on a hit catch an index that has gone stale because the list was changed
    // from outside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = paramIndex_.constFind(key);
        if (it != paramIndex_.cend() && *it < params_.size()
            && params_[*it].name().compare(name, Qt::CaseInsensitive) == 0)
            return &params_[*it];
        // A miss is accepted without rebuilding when the index has as many entries as the list,
        // which keeps look-ups of unknown names cheap.
        if (it == paramIndex_.cend() && paramIndex_.size() == static_cast<qsizetype>(params_.size()))
            return nullptr;
        indexParams();
    }
    return nullptr;
}

Param& Query::paramByName(const QString& name)
{
    if (Param* p = findParam(name))
        return *p;
    throw Error(ErrorCode::UnknownParameter, QStringLiteral("Parâmetro \"%1\" não encontrado.").arg(name));
}

// Resolves the name anew at every call and moves the attachment when the answer differs from last
// time, so the query is registered with one database at a time.
Database& Query::database()
{
    Database* db = session_->findDatabase(databaseName_);
    if (!db)
        throw Error(ErrorCode::UnknownAlias, QStringLiteral("Banco de dados \"%1\" não encontrado na sessão \"%2\".")
                                                 .arg(databaseName_, session_->name()));
    if (attachedTo_ != db) {
        if (attachedTo_)
            attachedTo_->detach(this);
        db->attach(this);
        attachedTo_ = db;
    }
    return *db;
}

namespace {

// Values follow the order of the translation's parameter list, not that of the query's own
// params_. A parameter set to null passes; one never set is an error.
std::vector<Value> bindValues(const sql::Translation& t, Query& q)
{
    std::vector<Value> values;
    values.reserve(t.parameters.size());
    for (const QString& name : t.parameters) {
        Param* p = q.findParam(name);
        if (!p || !p->isBound())
            throw Error(ErrorCode::MissingParameter, QStringLiteral("Nenhum valor para o parâmetro \"%1\".").arg(name));
        try {
            values.push_back(convertTo(p->dataType(), p->value()));
        } catch (const Error& e) {
            // The conversion error is rethrown with the parameter's name and type, which the
            // original message could not know.
            throw Error(ErrorCode::TypeMismatch,
                        QStringLiteral("Valor inválido para o parâmetro \"%1\" do tipo %2: %3")
                            .arg(name, QLatin1String(fieldTypeName(p->dataType())), e.message()));
        }
    }
    return values;
}

// The kind of each bound value as it will travel (after conversion to the parameter's
// type): the translation compares texts with parameters as those kinds ask. A null or a
// value that does not convert (reported when binding) leaves its parameter untyped.
sql::BindTypes bindTypesOf(const std::vector<Param>& params)
{
    sql::BindTypes types;
    for (const Param& p : params) {
        if (!p.isBound())
            continue;
        Value v;
        try {
            v = convertTo(p.dataType(), p.value());
        } catch (const Error&) {
            continue;
        }
        if (v.isText())
            types.insert(p.name(), FieldType::String);
        else if (v.isNumber() || v.isDateTime())  // a date travels as its day count
            types.insert(p.name(), FieldType::Float);
    }
    return types;
}

std::shared_ptr<const sql::Translation> translationFor(const QString& text, DriverConnection& conn,
                                                       const std::vector<Param>& params)
{
    // Refusing a blank text here gives open(), execute(), sendBehindNext() and targetStatement()
    // the same syntax error.
    if (text.trimmed().isEmpty())
        throw Error(ErrorCode::SqlSyntax, QStringLiteral("A instrução SQL está vazia."));
    return cachedTranslation(text, conn.dialect(), conn.catalogKey(), conn.catalog(), bindTypesOf(params));
}

QString dialectName(sql::Dialect d) { return QString::fromLatin1(sql::targetOf(d).name); }

// The text of the exception being handled, for the statement trace.
QString handledErrorText()
{
    try {
        // Rethrows the exception in flight to find out its type, so this may be called from inside
        // a catch block only; with no exception being handled, a bare throw ends the program.
        throw;
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

}  // namespace

// Translates and binds without running anything and without closing an open result. The connection
// in the answer is borrowed from the database.
Query::TargetStatement Query::targetStatement()
{
    DriverConnection& conn = database().connection();
    TargetStatement st;
    st.connection = &conn;
    st.translation = translationFor(sqlText(), conn, params_);
    st.values = bindValues(*st.translation, *this);
    return st;
}

void Query::open()
{
    close();
    Database& db = database();
    DriverConnection& conn = db.connection();
    const auto t = translationFor(sqlText(), conn, params_);
    // The kind Other is let through because such a statement may return rows; the check for an
    // empty column list below settles it once the statement has run.
    if (t->kind != sql::StatementKind::Select && t->kind != sql::StatementKind::Other)
        throw Error(ErrorCode::General, QStringLiteral("A instrução não retorna um conjunto de resultados."));
    const std::vector<Value> values = bindValues(*t, *this);

    // The translator's column names and types go to the driver, and they fill in by position below
    // for a column whose type the driver reports as Unknown.
    std::vector<ColumnDesc> hints;
    hints.reserve(t->columns.size());
    for (const auto& c : t->columns)
        hints.push_back({c.name, c.type});

    trace_.begin(dialectName(conn.dialect()), t->sql, t->parameters, values);
    try {
        // A flag left over from an earlier statement would make an ordinary fetch error close this
        // query.
        handlerThrew_ = false;
        cursor_ = progress_ ? conn.queryWatched(t->sql, values, hints, watchedProgress())
                            : conn.query(t->sql, values, hints);
        // queryWatched() covers the wait for the statement itself; this call hands the handler to
        // the cursor for the fetches that follow.
        watchCursor();
        const auto& cols = cursor_->columns();
        if (cols.empty())
            throw Error(ErrorCode::General, QStringLiteral("A instrução não retorna um conjunto de resultados."));
        fields_.clear();
        fields_.reserve(cols.size());
        for (std::size_t i = 0; i < cols.size(); ++i) {
            FieldType type = cols[i].type;
            if (type == FieldType::Unknown && i < hints.size())
                type = hints[i].type;
            fields_.emplace_back(new Field(this, static_cast<int>(i), cols[i].name, type));
        }
        cursorDone_ = false;
        if (uniDirectional_) {
            // The stamp -1 matches no row, as rows count from 0, so no cell passes for loaded
            // before the first row arrives.
            currentRow_.assign(fields_.size(), Value());
            spareText_.assign(fields_.size(), Value());
            currentLoaded_.assign(fields_.size(), -1);
        } else {
            store_ = std::make_unique<RowStore>(static_cast<int>(fields_.size()));
        }
        rowCount_ = 0;
        untyped_ = false;
        for (const auto& f : fields_)
            untyped_ = untyped_ || f->type_ == FieldType::Unknown;
        // Fetching one row now lets eof_ and isEmpty() be right as soon as open() returns, and
        // gives untyped columns a first chance to take a type.
        fetchOne();
        trace_.opened(rowCount_);
    } catch (...) {
        if (trace_.active())
            trace_.failed(handledErrorText());
        // Everything built so far is undone, so the query is left closed and can be opened again.
        // fetchOne() may have closed it already, in which case these resets change nothing.
        cursor_.reset();
        cursorDone_ = true;
        store_.reset();
        rowCount_ = 0;
        currentRow_.clear();
        spareText_.clear();
        currentLoaded_.clear();
        fields_.clear();
        throw;
    }
    pos_ = 0;
    bof_ = true;
    eof_ = (rowCount_ == 0);
    active_ = true;
    // Runs outside the try block with the query already active: the callback can read the first
    // row, and if it throws, the result stays open.
    if (afterOpen)
        afterOpen(*this);
}

void Query::sendBehindNext()
{
    DriverConnection& conn = database().connection();
    const auto t = translationFor(sqlText(), conn, params_);
    // Other kinds of statement are passed over silently. Parameter values are taken at this
    // moment, so they must be bound before the call.
    if (t->kind == sql::StatementKind::Select)
        conn.sendBehindNext(t->sql, bindValues(*t, *this));
}

void Query::execSql() { execute(false); }

void Query::execSessionSetup() { execute(true); }

void Query::execute(bool preparesSession)
{
    close();
    Database& db = database();
    DriverConnection& conn = db.connection();
    const auto t = translationFor(sqlText(), conn, params_);
    const std::vector<Value> values = bindValues(*t, *this);
    // The joined text serves the trace alone, so it is not built when tracing is off.
    if (statementTraceOn()) {
        QStringList sent{t->sql};
        sent << t->extraStatements;
        trace_.begin(dialectName(conn.dialect()), sent.join(QStringLiteral(";\n")), t->parameters, values);
    }
    long long affected = 0;
    try {
        affected = conn.execute(t->sql, values);
        // A statement is kept for replay after it has succeeded, so one that fails is never run
        // again on a fresh session.
        if (preparesSession)
            conn.keepSessionStatement(t->sql, values);
        // Every extra statement receives the same full list of values, and the row counts add up:
        // 3 rows from the main one and 2 from an extra give 5.
        for (const QString& extra : t->extraStatements) {
            affected += conn.execute(extra, values);
            if (preparesSession)
                conn.keepSessionStatement(extra, values);
        }
    } catch (...) {
        if (trace_.active())
            trace_.failed(handledErrorText());
        throw;
    }
    trace_.finished(affected, true);
    rowsAffected_ = affected;
}

void Query::close()
{
    // The trace is closed first because it reports rowCount_, which is reset below.
    if (trace_.active())
        trace_.closed(rowCount_);
    active_ = false;
    cursor_.reset();
    cursorDone_ = true;
    store_.reset();
    rowCount_ = 0;
    currentRow_.clear();
    spareText_.clear();
    currentLoaded_.clear();
    // Destroys the Field objects, so pointers and references from findField() and fieldByName()
    // end with the result. The statement text and the parameters survive for the next open().
    fields_.clear();
    pos_ = 0;
    eof_ = true;
    bof_ = true;
}

void Query::setProgressHandler(std::function<bool()> handler)
{
    progress_ = std::move(handler);
    watchCursor();
}

// The handler as the database calls it: a wrapper that remembers when the handler itself
// threw, which stops the statement as surely as a false, and must close the query the same way.
std::function<bool()> Query::watchedProgress()
{
    // The wrapper reads progress_ each time it is called, so it must not be installed while
    // progress_ is empty; watchCursor() passes an empty function in that case.
    return [this] {
        try {
            return progress_();
        } catch (...) {
            handlerThrew_ = true;
            throw;
        }
    };
}

void Query::watchCursor()
{
    if (!cursor_)
        return;
    cursor_->setProgressHandler(progress_ ? watchedProgress() : std::function<bool()>());
}

// Appends the next row to what has been fetched and returns true, or returns false once the result
// is exhausted. It does not touch pos_, so callers can read ahead without moving the current row.
bool Query::fetchOne()
{
    if (cursorDone_ || !cursor_)
        return false;
    if (!store_)
        return stepForward();
    // beginRow() opens a row that must end in commitRow() or abortRow(); each path below,
    // including the exceptions and the end of the result, closes it with one of the two.
    store_->beginRow();
    bool fetched = false;
    try {
        fetched = cursor_->fetchCells(*store_);
    } catch (const Error& e) {
        if (trace_.active())
            trace_.failed(e.message());
        store_->abortRow();
        // Stopped by its handler, the rows fetched so far are not the result that was asked
        // for: none of them stays readable, and the query may be opened again.
        if (e.code() == ErrorCode::Cancelled || std::exchange(handlerThrew_, false))
            close();
        // Other errors leave the query open, with the rows fetched before them still readable.
        throw;
    } catch (...) {
        store_->abortRow();
        if (std::exchange(handlerThrew_, false))
            close();
        throw;
    }
    if (fetched) {
        store_->commitRow();
        ++rowCount_;
        // Columns nobody could type (an expression over a bind value, a server function)
        // take the type of the first value that is not null.
        if (untyped_) {
            // The flag is worked out again on each row and stays set while some column has seen
            // nothing but nulls. A column with null in row 0 and 5 in row 1 becomes Integer at row
            // 1.
            untyped_ = false;
            for (auto& f : fields_)
                if (f->type_ == FieldType::Unknown) {
                    f->type_ = typeOfValue(store_->get(rowCount_ - 1, f->index_));
                    untyped_ = untyped_ || f->type_ == FieldType::Unknown;
                }
        }
        return true;
    }
    store_->abortRow();
    // The statement goes back to the driver as soon as the result is exhausted.
    cursor_.reset();
    cursorDone_ = true;
    trace_.finished(rowCount_);
    return false;
}

// Forward-only: the cursor moves to the next row, which becomes the only one there is.
// A consumer of such a query reads nearly every cell, so the row is converted whole,
// in one call, instead of one call per cell read.
bool Query::stepForward()
{
    bool stepped = false;
    try {
        // The cursor writes straight into currentRow_, so the previous row's values are
        // overwritten here.
        stepped = cursor_->advanceRow(currentRow_.data(), spareText_.data());
    } catch (const Error& e) {
        if (trace_.active())
            trace_.failed(e.message());
        if (e.code() == ErrorCode::Cancelled || std::exchange(handlerThrew_, false))
            close();
        throw;
    } catch (...) {
        if (std::exchange(handlerThrew_, false))
            close();
        throw;
    }
    if (!stepped) {
        cursor_.reset();
        cursorDone_ = true;
        trace_.finished(rowCount_);
        return false;
    }
    ++rowCount_;
    // advanceRow() has filled every cell, so all are stamped with the new row's number: with
    // rowCount_ now 4 that is row 3, the value pos_ takes when next() returns.
    std::fill(currentLoaded_.begin(), currentLoaded_.end(), rowCount_ - 1);
    // Untyped columns are typed as in the normal mode, by the first value that is not
    // null, here from the row that just came.
    if (untyped_) {
        untyped_ = false;
        for (auto& f : fields_)
            if (f->type_ == FieldType::Unknown) {
                const auto c = static_cast<std::size_t>(f->index_);
                f->type_ = typeOfValue(currentRow_[c]);
                untyped_ = untyped_ || f->type_ == FieldType::Unknown;
            }
    }
    return true;
}

void Query::first()
{
    if (!active_)
        throw notOpen();
    // A forward-only query cannot go back, but calling this while still on the first row is
    // allowed. The statement is not run again in either mode.
    if (uniDirectional_ && pos_ != 0)
        throw forwardOnly();
    pos_ = 0;
    bof_ = true;
    eof_ = (rowCount_ == 0);
}

void Query::next()
{
    if (!active_)
        throw notOpen();
    if (eof_)
        return;
    bof_ = false;
    // A row already fetched is used without asking the cursor. On row 4 of 5 fetched rows, 5 < 5
    // fails and fetchOne() is called.
    if (pos_ + 1 < rowCount_ || fetchOne()) {
        ++pos_;
    } else {
        // In normal mode pos_ remains on the last row, which therefore stays readable after the
        // end is reached.
        eof_ = true;
        // The row left behind is gone with the statement: no cell of it is readable now.
        if (uniDirectional_ && rowCount_ != 0)
            pos_ = rowCount_;
    }
}

void Query::prior()
{
    if (!active_)
        throw notOpen();
    refuseWhenForwardOnly();
    if (rowCount_ == 0)
        return;
    eof_ = false;
    // Coming back from the end also moves: with 5 rows and pos_ at 4, this goes to row 3. On row 0
    // the position stays and bof_ is raised.
    if (pos_ > 0) {
        --pos_;
        bof_ = false;
    } else {
        bof_ = true;
    }
}

void Query::last()
{
    if (!active_)
        throw notOpen();
    refuseWhenForwardOnly();
    // Reads the whole remaining result into the store, which can be costly for a large one.
    while (fetchOne()) {
    }
    if (rowCount_ == 0)
        return;
    pos_ = rowCount_ - 1;
    bof_ = false;
    // The end is flagged while the last row is current, so a next() after this does nothing.
    eof_ = true;
}

// A closed query reports both ends, so a loop that runs until eof() stops at once instead of
// reaching the exception in next().
bool Query::eof() const { return !active_ || eof_; }

bool Query::bof() const { return !active_ || bof_; }

bool Query::isEmpty() const { return !active_ || (rowCount_ == 0); }

long long Query::recordCount()
{
    if (!active_)
        throw notOpen();
    // Counting means reading to the end, which would consume the rows of a forward-only query; its
    // total is given once the cursor is done. In normal mode the rest is fetched and pos_ stays
    // put.
    if (uniDirectional_ && !cursorDone_)
        throw Error(ErrorCode::General,
                    QStringLiteral(
                        "O total de registros de um conjunto de dados unidirecional só é conhecido ao chegar ao fim."));
    while (fetchOne()) {
    }
    return rowCount_;
}

long long Query::recNo() const
{
    if (!active_ || (rowCount_ == 0))
        return 0;
    // Numbers count from 1. The minimum matters after a forward-only query has run past its end:
    // with 5 rows pos_ is 5, and the answer is 5 rather than 6.
    return std::min(pos_ + 1, rowCount_);
}

// row0 counts from 0. A target beyond the result is not an error: with 4 rows, asking for row 10
// in normal mode ends on row 3 with eof_ set.
void Query::moveTo(long long row0)
{
    if (!active_)
        throw notOpen();
    if (uniDirectional_) {
        if (row0 < pos_)
            throw forwardOnly();
        // Steps through next() so that each row passed is really taken from the cursor; it stops
        // early if the result ends first.
        while (pos_ < row0 && !eof_)
            next();
        return;
    }
    if (row0 <= 0) {
        first();
        return;
    }
    while (rowCount_ <= row0 && fetchOne()) {
    }
    if (rowCount_ == 0)
        return;
    if (row0 >= rowCount_) {
        last();
        return;
    }
    pos_ = row0;
    bof_ = false;
    eof_ = false;
}

long long Query::fetchedCount() const { return rowCount_; }

bool Query::fetchedAll() const { return cursorDone_; }

void Query::fetchMore(long long n)
{
    if (!active_)
        throw notOpen();
    refuseWhenForwardOnly();
    // Reads up to n further rows ahead, without moving the current row.
    for (long long i = 0; i < n && fetchOne(); ++i) {
    }
}

Value Query::valueAt(long long row0, int col)
{
    if (!active_)
        throw notOpen();
    if (uniDirectional_) {
        // The second test matters past the end, where pos_ equals rowCount_ and would match row0
        // although no row is there.
        if (row0 != pos_ || row0 >= rowCount_)
            throw forwardOnly();
        if (col < 0 || col >= fieldCount())
            throw Error(ErrorCode::General,
                        QStringLiteral("Registro %1, coluna %2 fora do resultado.").arg(row0).arg(col));
        return current(col);
    }
    // Fetches as far as the row asked for and leaves pos_ where it is.
    while (row0 >= 0 && rowCount_ <= row0 && fetchOne()) {
    }
    if (row0 < 0 || row0 >= rowCount_ || col < 0 || col >= fieldCount())
        throw Error(ErrorCode::General, QStringLiteral("Registro %1, coluna %2 fora do resultado.").arg(row0).arg(col));
    return store_->get(row0, col);
}

Bookmark Query::bookmark() const
{
    if (!active_)
        throw notOpen();
    refuseWhenForwardOnly();
    // A bookmark is the plain row number, so it is meaningful for this result only; after a reopen
    // the same number may be another row.
    return pos_;
}

void Query::gotoBookmark(Bookmark b)
{
    if (!active_)
        throw notOpen();
    refuseWhenForwardOnly();
    while (b >= 0 && rowCount_ <= b && fetchOne()) {
    }
    // Unlike moveTo(), a position outside the result is refused, and the current row stays as it
    // was although rows may have been fetched.
    if (b < 0 || b >= rowCount_)
        throw Error(ErrorCode::General, QStringLiteral("Marcador inválido."));
    pos_ = b;
    bof_ = false;
    eof_ = false;
}

int Query::fieldCount() const { return static_cast<int>(fields_.size()); }

// loadCurrent() counts on this never returning: it goes on to use the column number as an index.
void Query::noSuchField(int i)
{
    throw Error(ErrorCode::UnknownField, QStringLiteral("Campo de índice %1 não existe.").arg(i));
}

Field* Query::findField(const QString& name)
{
    // Names compare without regard to case, and among columns of the same name the first one is
    // found.
    for (auto& f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& Query::fieldByName(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    throw Error(ErrorCode::UnknownField, QStringLiteral("Campo \"%1\" não encontrado.").arg(name));
}

QStringList Query::fieldNames() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(fields_.size()));
    for (const auto& f : fields_)
        names.append(f->name());
    return names;
}

const Value& Query::loadCurrent(int col) const
{
    if (!active_)
        throw notOpen();
    // An empty result reads as null in every column, and this comes before the check of the column
    // number.
    if (rowCount_ == 0)
        return nullValue();
    if (col < 0 || col >= fieldCount())
        noSuchField(col);
    auto* self = const_cast<Query*>(this);
    // open() sizes these buffers for forward-only queries; in normal mode that happens here, at
    // the first read. The const_cast is there because reading fills the cache.
    if (currentLoaded_.size() != fields_.size()) {
        self->currentRow_.resize(fields_.size());
        self->spareText_.resize(fields_.size());
        self->currentLoaded_.assign(fields_.size(), -1);
    }
    return self->loadCell(static_cast<std::size_t>(col));
}

// Each cell becomes a Value when it is first read on its row, into the Value the column
// held for the row read before (its text buffer is reused when nobody kept a copy).
const Value& Query::loadCell(std::size_t c)
{
    // The stamp tells whether the cached Value belongs to the current row. The reference returned
    // is overwritten when the same column is read on another row, so callers that keep a value
    // must copy it.
    if (currentLoaded_[c] != pos_) {
        if (store_)
            store_->load(pos_, static_cast<int>(c), currentRow_[c], &spareText_[c]);
        else
            readForward(c);
        currentLoaded_[c] = pos_;
    }
    return currentRow_[c];
}

const Value& Query::readForward(std::size_t c)
{
    // stepForward() stamps whole rows, so a read gets this far mainly once pos_ has moved past the
    // last row and the cursor is gone.
    if (!cursor_ || pos_ >= rowCount_)
        throw Error(ErrorCode::General,
                    QStringLiteral(
                        "Não há registro corrente: o conjunto de dados unidirecional passou do último registro."));
    cursor_->readCell(static_cast<int>(c), currentRow_[c], &spareText_[c]);
    return currentRow_[c];
}

void Query::setCurrent(int col, const Value& v)
{
    if (!active_)
        throw notOpen();
    refuseWhenForwardOnly();
    if (rowCount_ == 0)
        throw Error(ErrorCode::General, QStringLiteral("Não há registro corrente para alterar."));
    if (col < 0 || col >= fieldCount())
        throw Error(ErrorCode::UnknownField, QStringLiteral("Campo de índice %1 não existe.").arg(col));
    // The value goes in unconverted; Field::setValue() has already brought it to the column's
    // type.
    store_->set(pos_, col, v);
    // The edit reaches the Value of the current row when that cell was already read.
    if (static_cast<std::size_t>(col) < currentLoaded_.size() && currentLoaded_[static_cast<std::size_t>(col)] == pos_)
        currentRow_[static_cast<std::size_t>(col)] = v;
}

}  // namespace platform::db
