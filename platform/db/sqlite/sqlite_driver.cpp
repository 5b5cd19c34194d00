#include "platform/db/sqlite/sqlite_driver.h"

#include "platform/db/cell_outputs.h"
#include "platform/db/error.h"
#include "platform/db/sqlite/server_objects.h"
#include "platform/db/sqlite/session_state.h"
#include "platform/format/decimal.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <exception>
#include <functional>
#include <list>
#include <unordered_set>
#include <utility>

namespace platform::db::sqlite {

namespace {

constexpr std::size_t kStatementCacheCapacity = 64;

bool isSyntaxMessage(const QString& msg)
{
    return msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input"))
           || msg.contains(QLatin1String("unrecognized token"));
}

// The server's own text travels unchanged, so an "ORA-nnnnn: ..." raised by the runtime
// stays at the start where the error-text function looks for it.
[[noreturn]] void throwSqlite(sqlite3* db, const char* fallback = nullptr)
{
    const char* raw = db ? sqlite3_errmsg(db) : fallback;
    const QString msg = QString::fromUtf8(raw ? raw : fallback ? fallback : "erro desconhecido do SQLite");
    const ErrorCode code = !msg.startsWith(QLatin1String("ORA-")) && isSyntaxMessage(msg) ? ErrorCode::SqlSyntax
                                                                                          : ErrorCode::Server;
    throw Error(code, msg, serverErrorUserText(msg));
}

// Oracle's implicit number -> text: "100", "1.5", ".5", "-.5".
QString oracleNumberText(double v)
{
    if (!std::isfinite(v))
        return v != v ? QStringLiteral("NaN") : v > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    const auto d = platform::format::shortestDecimalDigits(v);
    if (d.isZero())
        return QStringLiteral("0");
    std::string s = d.negative ? "-" : "";
    s += d.integerPart();
    const std::string frac = d.fractionPart();
    if (!frac.empty()) {
        s += '.';
        s += frac;
    }
    return QString::fromStdString(s);
}

enum class Kind { Auto, Integer, Float, String, DateTime, Blob };

Kind kindOf(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return Kind::Integer;
    case FieldType::Float: return Kind::Float;
    case FieldType::String: return Kind::String;
    case FieldType::Date:
    case FieldType::DateTime: return Kind::DateTime;
    case FieldType::Blob: return Kind::Blob;
    case FieldType::Unknown: break;
    }
    return Kind::Auto;
}

FieldType typeOfKind(Kind k)
{
    switch (k) {
    case Kind::Integer: return FieldType::Integer;
    case Kind::Float: return FieldType::Float;
    case Kind::String: return FieldType::String;
    case Kind::DateTime: return FieldType::DateTime;
    case Kind::Blob: return FieldType::Blob;
    case Kind::Auto: break;
    }
    return FieldType::Unknown;
}

inline QString columnText(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(st, i));
}

std::optional<double> textNumber(sqlite3_value* cell)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(cell));
    bool ok = false;
    const double d = QString::fromUtf8(p, sqlite3_value_bytes(cell)).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

template <typename Out>
void emitText(Out& out, int i, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out.text(i, utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

template <typename Out>
void emitStoredText(Out& out, sqlite3_value* cell, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(cell));
    out.text(i, p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(cell)));
}

template <typename Out>
void emitStoredBlob(Out& out, sqlite3_value* cell, int i)
{
    const auto* p = static_cast<const char*>(sqlite3_value_blob(cell));
    out.blob(i, p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(cell)));
}

// One column of the current row as the engine hands it over. The kind (from the
// translator's hint, else the declared type) decides, not the storage class: SQLite
// keeps whatever was written, Oracle would have converted.
template <typename Out>
void readColumn(sqlite3_stmt* st, int i, Kind kind, Out& out)
{
    // The cell is taken once and read through the value interface: each column call
    // would repeat the statement's checks and error bookkeeping for every read.
    sqlite3_value* const cell = sqlite3_column_value(st, i);
    const int storage = sqlite3_value_type(cell);
    if (storage == SQLITE_NULL) {
        out.null(i);
        return;
    }
    switch (kind) {
    case Kind::Auto: break;
    case Kind::Integer:
        if (storage == SQLITE_INTEGER) {
            out.integer(i, sqlite3_value_int64(cell));
            return;
        }
        if (storage == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(cell);
            if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
                out.integer(i, static_cast<std::int64_t>(d));
            else
                out.number(i, d);
            return;
        }
        if (storage == SQLITE_TEXT) {
            if (const auto d = textNumber(cell)) {
                out.number(i, *d);
                return;
            }
        }
        break;
    case Kind::Float:
        // A whole number stored as such converts here, as SQLite would, without its detour.
        if (storage == SQLITE_INTEGER) {
            out.number(i, static_cast<double>(sqlite3_value_int64(cell)));
            return;
        }
        if (storage == SQLITE_FLOAT) {
            out.number(i, sqlite3_value_double(cell));
            return;
        }
        if (storage == SQLITE_TEXT) {
            if (const auto d = textNumber(cell)) {
                out.number(i, *d);
                return;
            }
        }
        break;
    case Kind::DateTime:
        if (storage == SQLITE_INTEGER) {
            out.dateTime(i, static_cast<double>(sqlite3_value_int64(cell)));
            return;
        }
        if (storage == SQLITE_FLOAT) {
            out.dateTime(i, sqlite3_value_double(cell));
            return;
        }
        break;
    case Kind::String:
        switch (storage) {
        case SQLITE_INTEGER: emitText(out, i, QString::number(sqlite3_value_int64(cell))); return;
        case SQLITE_FLOAT: emitText(out, i, oracleNumberText(sqlite3_value_double(cell))); return;
        default: emitStoredText(out, cell, i); return;
        }
    case Kind::Blob: emitStoredBlob(out, cell, i); return;
    }
    switch (storage) {
    case SQLITE_INTEGER: out.integer(i, sqlite3_value_int64(cell)); return;
    case SQLITE_FLOAT: out.number(i, sqlite3_value_double(cell)); return;
    case SQLITE_TEXT: emitStoredText(out, cell, i); return;
    default: emitStoredBlob(out, cell, i); return;
    }
}

void bindValue(sqlite3_stmt* st, int index, const Value& v)
{
    const auto& s = v.storage();
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(s)) {
        rc = sqlite3_bind_null(st, index);
    } else if (const auto* i = std::get_if<std::int64_t>(&s)) {
        rc = sqlite3_bind_int64(st, index, *i);
    } else if (const auto* d = std::get_if<double>(&s)) {
        rc = sqlite3_bind_double(st, index, *d);
    } else if (const auto* t = std::get_if<QString>(&s)) {
        const QByteArray utf8 = t->toUtf8();
        rc = sqlite3_bind_text64(st, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (const auto* dt = std::get_if<Value::DateTimeDays>(&s)) {
        rc = sqlite3_bind_double(st, index, dt->days);
    } else if (v.isDecimal()) {
        rc = sqlite3_bind_double(st, index, v.asFloat());  // the embedded engine's numbers are doubles
    } else if (const auto* b = std::get_if<QByteArray>(&s)) {
        rc = sqlite3_bind_blob64(st, index, b->constData(), static_cast<sqlite3_uint64>(b->size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        throwSqlite(sqlite3_db_handle(st));
}

void bindAll(sqlite3_stmt* st, const std::vector<Value>& values)
{
    // A block's statements share one value list; each takes the markers it has.
    const int count = sqlite3_bind_parameter_count(st);
    for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i)
        bindValue(st, i + 1, values[static_cast<std::size_t>(i)]);
}

bool isDdl(const QString& sql)
{
    const QString head = sql.trimmed().left(8).toUpper();
    return head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("DROP"))
           || head.startsWith(QLatin1String("ALTER"));
}

QString physicalBase(const QString& schema, const QString& table)
{
    return schema.isEmpty() ? table : schema + QLatin1String("__") + table;
}

class SqliteCursor;

}  // namespace

FieldType fieldTypeOfDeclared(const QString& declaredType)
{
    const QString t = declaredType.trimmed().toUpper();
    if (t.isEmpty())
        return FieldType::Unknown;
    if (t.startsWith(QLatin1String("INT")) || t == QLatin1String("BIGINT") || t == QLatin1String("SMALLINT"))
        return FieldType::Integer;
    if (t.startsWith(QLatin1String("NUMBER")) || t.startsWith(QLatin1String("NUMERIC"))
        || t.startsWith(QLatin1String("DECIMAL")) || t.startsWith(QLatin1String("FLOAT"))
        || t.startsWith(QLatin1String("REAL")) || t.startsWith(QLatin1String("DOUBLE"))
        || t.startsWith(QLatin1String("BINARY_")))
        return FieldType::Float;
    if (t.startsWith(QLatin1String("DATE")) || t.startsWith(QLatin1String("TIMESTAMP")))
        return FieldType::DateTime;
    if (t.startsWith(QLatin1String("BLOB")) || t.startsWith(QLatin1String("RAW"))
        || t.startsWith(QLatin1String("LONG RAW")))
        return FieldType::Blob;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.startsWith(QLatin1String("TEXT"))
        || t.startsWith(QLatin1String("LONG")))
        return FieldType::String;
    return FieldType::Unknown;
}

// ---------------------------------------------------------------------------------------

struct SqliteConnection::Impl {
    QString path;
    SessionState state;
    sqlite3* db = nullptr;

    // Idle prepared statements, most recently used first. A statement in use by a cursor
    // is out of the cache, so two open cursors over one text never share a statement.
    using Idle = std::pair<QString, sqlite3_stmt*>;
    std::list<Idle> idle;
    QMultiHash<QString, std::list<Idle>::iterator> idleIndex;

    std::unordered_set<SqliteCursor*> cursors;
    // The cursor whose progress handler the connection calls: set only while that
    // cursor's statement steps.
    SqliteCursor* progressOwner = nullptr;

    // Catalog cache, valid while the schema versions stay as stamped.
    mutable QHash<QString, std::optional<std::vector<sql::CatalogColumn>>> columnCache;
    mutable std::int64_t mainVersion = -1;
    mutable std::int64_t tempVersion = -1;
    mutable QByteArray key;
    mutable std::int64_t keyMainVersion = -2;
    mutable std::int64_t keyTempVersion = -2;

    ~Impl();

    sqlite3_stmt* acquire(const QString& sql);
    void release(const QString& sql, sqlite3_stmt* st);
    void finalizeIdle();
    std::int64_t pragmaInt(const QString& sql);
    bool refreshSchemaStamp() const;  // true when the schema changed since the last look
    void invalidateCatalog() const
    {
        columnCache.clear();
        mainVersion = tempVersion = -1;
    }
};

namespace {

class SqliteCursor : public Cursor {
public:
    SqliteCursor(SqliteConnection::Impl* conn, QString sql, sqlite3_stmt* st, const std::vector<ColumnDesc>& hints)
        : conn_(conn), sql_(std::move(sql)), st_(st)
    {
        const int n = sqlite3_column_count(st);
        const bool useHints = static_cast<int>(hints.size()) == n;
        columns_.reserve(static_cast<std::size_t>(n));
        kinds_.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            ColumnDesc c;
            FieldType type = useHints ? hints[static_cast<std::size_t>(i)].type : FieldType::Unknown;
            if (type == FieldType::Unknown)
                if (const char* decl = sqlite3_column_decltype(st, i))
                    type = fieldTypeOfDeclared(QString::fromUtf8(decl));
            if (useHints && !hints[static_cast<std::size_t>(i)].name.isEmpty())
                c.name = hints[static_cast<std::size_t>(i)].name;
            else
                c.name = QString::fromUtf8(sqlite3_column_name(st, i));
            kinds_.push_back(kindOf(type));
            c.type = typeOfKind(kinds_.back());
            columns_.push_back(std::move(c));
        }
        conn_->cursors.insert(this);
    }

    ~SqliteCursor() override
    {
        if (conn_) {
            conn_->cursors.erase(this);
            if (st_)
                conn_->release(sql_, st_);
        }
    }

    const std::vector<ColumnDesc>& columns() const override { return columns_; }

    void setProgressHandler(std::function<bool()> handler) override { progress_ = std::move(handler); }

    bool fetch(std::vector<Value>& row) override
    {
        row.resize(kinds_.size());
        return fetchInto(row.data());
    }

    bool fetchInto(Value* row) override
    {
        if (!step())
            return false;
        const int n = static_cast<int>(kinds_.size());
        for (int i = 0; i < n; ++i) {
            ValueOut out{row[i]};
            readColumn(st_, i, kinds_[static_cast<std::size_t>(i)], out);
        }
        return true;
    }

    bool fetchCells(CellSink& sink) override
    {
        if (!step())
            return false;
        SinkOut out{sink};
        const int n = static_cast<int>(kinds_.size());
        for (int i = 0; i < n; ++i)
            readColumn(st_, i, kinds_[static_cast<std::size_t>(i)], out);
        return true;
    }

    bool advance() override { return step(); }

    void readCell(int col, Value& into, Value* spare) override
    {
        if (!st_ || col < 0 || static_cast<std::size_t>(col) >= kinds_.size())
            throw Error(ErrorCode::General, QStringLiteral("Não há registro corrente para ler a coluna %1.").arg(col));
        AssignOut out{into, spare};
        readColumn(st_, col, kinds_[static_cast<std::size_t>(col)], out);
    }

    bool advanceRow(Value* row, Value* spare) override
    {
        if (!step())
            return false;
        const int n = static_cast<int>(kinds_.size());
        for (int i = 0; i < n; ++i) {
            AssignOut out{row[i], spare ? spare + i : nullptr};
            readColumn(st_, i, kinds_[static_cast<std::size_t>(i)], out);
        }
        return true;
    }

    // The connection goes away under an open dataset: the statement dies with it.
    void detach()
    {
        if (st_)
            sqlite3_finalize(st_);
        st_ = nullptr;
        conn_ = nullptr;
    }

private:
    // Steps to the next row; false at the end (the statement then goes back to the cache).
    bool step()
    {
        if (!conn_)
            throw Error(ErrorCode::Connection, QStringLiteral("A conexão deste conjunto de dados foi fechada."));
        if (!st_)
            return false;
        const int rc = progress_ ? stepWatched() : sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_stmt* st = st_;
        st_ = nullptr;
        if (rc == SQLITE_DONE) {
            conn_->release(sql_, st);
            return false;
        }
        if (stopped_) {
            conn_->release(sql_, st);
            if (handlerFailure_)
                std::rethrow_exception(std::exchange(handlerFailure_, nullptr));
            throw Error(ErrorCode::Cancelled, QStringLiteral("Operação cancelada pelo usuário."));
        }
        sqlite3* db = conn_->db;
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        if ((rc & 0xff) == SQLITE_SCHEMA)
            conn_->invalidateCatalog();
        conn_->release(sql_, st);
        throw Error(!msg.startsWith(QLatin1String("ORA-")) && isSyntaxMessage(msg) ? ErrorCode::SqlSyntax
                                                                                   : ErrorCode::Server,
                    msg, serverErrorUserText(msg));
    }

    // One step with this cursor's handler installed on the connection. The handler the
    // connection had before (a statement stepping around this one, as when a server
    // function runs a query) is put back afterwards, so no other statement is watched by it.
    int stepWatched()
    {
        stopped_ = false;
        SqliteCursor* const outer = conn_->progressOwner;
        watchWith(this);
        const int rc = sqlite3_step(st_);
        watchWith(outer);
        return rc;
    }

    void watchWith(SqliteCursor* owner)
    {
        conn_->progressOwner = owner;
        if (owner)
            sqlite3_progress_handler(conn_->db, kProgressPeriod, &SqliteCursor::onProgress, owner);
        else
            sqlite3_progress_handler(conn_->db, 0, nullptr, nullptr);
    }

    // Called by SQLite inside sqlite3_step: nothing may be thrown through it, so a failing
    // handler stops the statement and its exception is raised once the step is back.
    static int onProgress(void* self)
    {
        auto* c = static_cast<SqliteCursor*>(self);
        try {
            if (c->progress_())
                return 0;
        } catch (...) {
            c->handlerFailure_ = std::current_exception();
        }
        c->stopped_ = true;
        return 1;
    }

    // Virtual machine instructions between two calls of the handler: a fraction of a
    // millisecond, often enough for a cancel button, rare enough to cost nothing.
    static constexpr int kProgressPeriod = 4000;

    SqliteConnection::Impl* conn_;
    QString sql_;
    sqlite3_stmt* st_;
    std::vector<ColumnDesc> columns_;
    std::vector<Kind> kinds_;
    std::function<bool()> progress_;
    bool stopped_ = false;
    std::exception_ptr handlerFailure_;
};

}  // namespace

SqliteConnection::Impl::~Impl()
{
    for (SqliteCursor* c : std::unordered_set<SqliteCursor*>(cursors))
        c->detach();
    cursors.clear();
    finalizeIdle();
    if (db)
        sqlite3_close_v2(db);
}

void SqliteConnection::Impl::finalizeIdle()
{
    for (auto& [sql, st] : idle)
        sqlite3_finalize(st);
    idle.clear();
    idleIndex.clear();
}

sqlite3_stmt* SqliteConnection::Impl::acquire(const QString& sql)
{
    if (auto it = idleIndex.find(sql); it != idleIndex.end()) {
        auto pos = it.value();
        sqlite3_stmt* st = pos->second;
        idleIndex.erase(it);
        idle.erase(pos);
        return st;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), static_cast<int>(utf8.size()) + 1,
                                      SQLITE_PREPARE_PERSISTENT, &st, &tail);
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_SCHEMA)
            invalidateCatalog();
        throwSqlite(db);
    }
    if (!st)
        throw Error(ErrorCode::SqlSyntax, QStringLiteral("A instrução SQL está vazia."));
    if (tail) {
        for (const char* p = tail; *p; ++p)
            if (*p != ';' && !std::isspace(static_cast<unsigned char>(*p))) {
                sqlite3_finalize(st);
                throw Error(ErrorCode::SqlSyntax, QStringLiteral("Só uma instrução pode ser executada por vez: \"%1\".")
                                                      .arg(QString::fromUtf8(p).left(60)));
            }
    }
    return st;
}

void SqliteConnection::Impl::release(const QString& sql, sqlite3_stmt* st)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    idle.emplace_front(sql, st);
    idleIndex.insert(sql, idle.begin());
    while (idle.size() > kStatementCacheCapacity) {
        auto last = std::prev(idle.end());
        for (auto it = idleIndex.find(last->first); it != idleIndex.end() && it.key() == last->first; ++it)
            if (it.value() == last) {
                idleIndex.erase(it);
                break;
            }
        sqlite3_finalize(last->second);
        idle.erase(last);
    }
}

std::int64_t SqliteConnection::Impl::pragmaInt(const QString& sql)
{
    sqlite3_stmt* st = acquire(sql);
    std::int64_t v = -1;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const QByteArray msg = sqlite3_errmsg(db);
        release(sql, st);
        throwSqlite(nullptr, msg.constData());
    }
    release(sql, st);
    return v;
}

bool SqliteConnection::Impl::refreshSchemaStamp() const
{
    auto* self = const_cast<Impl*>(this);
    const std::int64_t m = self->pragmaInt(QStringLiteral("PRAGMA main.schema_version"));
    const std::int64_t t = self->pragmaInt(QStringLiteral("PRAGMA temp.schema_version"));
    if (m == mainVersion && t == tempVersion)
        return false;
    columnCache.clear();
    mainVersion = m;
    tempVersion = t;
    return true;
}

// ---------------------------------------------------------------------------------------

std::unique_ptr<DriverConnection> SqliteDriver::open(const ParamList& params)
{
    return std::make_unique<SqliteConnection>(params);
}

SqliteConnection::SqliteConnection(const ParamList& params) : impl_(std::make_unique<Impl>())
{
    QString path = params.value(QStringLiteral("DATABASE NAME")).trimmed();
    if (path.isEmpty())
        path = params.value(QStringLiteral("PATH")).trimmed();
    if (path.isEmpty())
        throw Error(ErrorCode::Connection,
                    QStringLiteral("Informe o arquivo do banco de dados (parâmetro DATABASE NAME ou PATH)."));
    impl_->path = path;
    const QString user = params.value(QStringLiteral("USER NAME")).trimmed().toUpper();
    impl_->state.user = user.isEmpty() ? QStringLiteral("KORVO") : user;

    const bool readOnly =
        params.value(QStringLiteral("OPEN MODE")).trimmed().compare(QLatin1String("READ ONLY"), Qt::CaseInsensitive)
        == 0;
    const bool inMemory = path == QLatin1String(":memory:") || path.contains(QLatin1String("mode=memory"));
    // An empty file is no plant: SQLite would quietly make a new database of it.
    if (!inMemory && !path.startsWith(QLatin1String("file:"))) {
        const QFileInfo file(path);
        if (file.exists() && file.isFile() && file.size() == 0)
            throw Error(ErrorCode::Connection,
                        QStringLiteral("O arquivo \"%1\" está vazio: não é um banco de dados.").arg(path));
    }
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                      | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(ErrorCode::Connection,
                    QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(path, msg),
                    QStringLiteral("Não foi possível abrir o banco de dados \"%1\".").arg(path));
    }
    impl_->db = db;
    sqlite3_extended_result_codes(db, 1);

    bool ok = false;
    const int timeout = params.value(QStringLiteral("BUSY TIMEOUT")).toInt(&ok);
    sqlite3_busy_timeout(db, ok && timeout >= 0 ? timeout : 5000);

    auto exec = [db, &path](const char* sql, bool mayFail) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK && !mayFail) {
            const QString msg = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            throw Error(ErrorCode::Connection,
                        QStringLiteral("Não foi possível preparar a conexão com \"%1\": %2").arg(path, msg),
                        QStringLiteral("Não foi possível preparar a conexão com o banco de dados \"%1\".").arg(path));
        }
        sqlite3_free(err);
    };
    // Oracle's LIKE tells upper from lower case.
    exec("PRAGMA case_sensitive_like = ON", false);
    exec("PRAGMA foreign_keys = OFF", false);
    // The journal mode is the plant's own, chosen by whoever created it; a connection only
    // reads. Reading the schema here tells a file that is no database at once.
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, &err);
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        if ((rc & 0xFF) == SQLITE_NOTADB)
            throw Error(ErrorCode::Connection,
                        QStringLiteral("O arquivo \"%1\" não é um banco de dados (ou está danificado).").arg(path));
        if (rc != SQLITE_OK)
            throw Error(ErrorCode::Connection,
                        QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(path, msg));
    }

    installOracleFunctions(db, &impl_->state);
    installServerObjects(db, &impl_->state);
}

SqliteConnection::~SqliteConnection() = default;

std::unique_ptr<Cursor> SqliteConnection::query(const QString& targetSql, const std::vector<Value>& values,
                                                const std::vector<ColumnDesc>& columnHints)
{
    sqlite3_stmt* st = impl_->acquire(targetSql);
    try {
        bindAll(st, values);
    } catch (...) {
        impl_->release(targetSql, st);
        throw;
    }
    return std::make_unique<SqliteCursor>(impl_.get(), targetSql, st, columnHints);
}

long long SqliteConnection::execute(const QString& targetSql, const std::vector<Value>& values)
{
    sqlite3_stmt* st = impl_->acquire(targetSql);
    int rc = SQLITE_OK;
    try {
        bindAll(st, values);
        do
            rc = sqlite3_step(st);
        while (rc == SQLITE_ROW);
    } catch (...) {
        impl_->release(targetSql, st);
        throw;
    }
    if (rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(impl_->db));
        if ((rc & 0xff) == SQLITE_SCHEMA)
            impl_->invalidateCatalog();
        impl_->release(targetSql, st);
        throw Error(!msg.startsWith(QLatin1String("ORA-")) && isSyntaxMessage(msg) ? ErrorCode::SqlSyntax
                                                                                   : ErrorCode::Server,
                    msg, serverErrorUserText(msg));
    }
    const long long changed = sqlite3_stmt_readonly(st) ? 0 : sqlite3_changes64(impl_->db);
    impl_->release(targetSql, st);
    if (isDdl(targetSql))
        impl_->invalidateCatalog();
    return changed;
}

void SqliteConnection::commit()
{
    if (!sqlite3_get_autocommit(impl_->db))
        execute(QStringLiteral("COMMIT"), {});
}

void SqliteConnection::rollback()
{
    if (!sqlite3_get_autocommit(impl_->db))
        execute(QStringLiteral("ROLLBACK"), {});
}

QString SqliteConnection::userName() const { return impl_->state.user; }

// The shape of the schema (main and temp) as a digest: plant files built from one schema
// share translations, a file with other tables does not.
QByteArray SqliteConnection::catalogKey() const
{
    impl_->refreshSchemaStamp();
    if (impl_->keyMainVersion == impl_->mainVersion && impl_->keyTempVersion == impl_->tempVersion)
        return impl_->key;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QString sql = QStringLiteral(
        "SELECT type, name, sql FROM main.sqlite_schema UNION ALL SELECT type, name, sql FROM temp.sqlite_schema "
        "ORDER BY 2, 1");
    sqlite3_stmt* st = impl_->acquire(sql);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        for (int i = 0; i < 3; ++i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            hash.addData(QByteArrayView(p ? p : "", p ? sqlite3_column_bytes(st, i) : 0));
            hash.addData(QByteArrayView("\x1f", 1));
        }
    // A schema read cut short is no shape of the schema: the key of a partial read would
    // hand out translations made for another catalog.
    if (rc != SQLITE_DONE) {
        const QByteArray msg = sqlite3_errmsg(impl_->db);
        impl_->release(sql, st);
        throwSqlite(nullptr, msg.constData());
    }
    impl_->release(sql, st);
    impl_->key = hash.result();
    impl_->keyMainVersion = impl_->mainVersion;
    impl_->keyTempVersion = impl_->tempVersion;
    return impl_->key;
}

std::optional<std::vector<sql::CatalogColumn>> SqliteConnection::columns(const QString& schema,
                                                                         const QString& table) const
{
    impl_->refreshSchemaStamp();
    const QString name = physicalBase(schema, table);
    const QString cacheKey = name.toUpper();
    if (auto it = impl_->columnCache.constFind(cacheKey); it != impl_->columnCache.constEnd())
        return it.value();

    std::optional<std::vector<sql::CatalogColumn>> result;
    // Unqualified names resolve in temp before main, as the statements will.
    for (const char* db : {"temp", "main"}) {
        const QString sql = QStringLiteral("SELECT name, type, hidden FROM pragma_table_xinfo(?1, '%1') ORDER BY cid")
                                .arg(QLatin1String(db));
        sqlite3_stmt* st = impl_->acquire(sql);
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(st, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        std::vector<sql::CatalogColumn> cols;
        bool any = false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            any = true;
            if (sqlite3_column_int(st, 2) == 1)  // hidden column of a virtual table
                continue;
            sql::CatalogColumn c;
            c.name = columnText(st, 0);
            const QString declared = columnText(st, 1);
            c.type = fieldTypeOfDeclared(declared);
            c.blankPadded = sql::isBlankPaddedType(declared);
            cols.push_back(std::move(c));
        }
        impl_->release(sql, st);
        if (rc != SQLITE_DONE)
            throwSqlite(impl_->db);
        if (any) {
            result = std::move(cols);
            break;
        }
    }
    impl_->columnCache.insert(cacheKey, result);
    return result;
}

FieldType SqliteConnection::functionType(const QString& dottedName) const { return serverFunctionType(dottedName); }

QString SqliteConnection::physicalName(const QString& schema, const QString& table) const
{
    QString name = physicalBase(schema, table);
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

sqlite3* SqliteConnection::raw() const { return impl_->db; }

SessionState& SqliteConnection::sessionState() { return impl_->state; }

const QString& SqliteConnection::path() const { return impl_->path; }

void SqliteConnection::invalidateCatalog()
{
    impl_->invalidateCatalog();
    impl_->keyMainVersion = impl_->keyTempVersion = -2;
}

}  // namespace platform::db::sqlite
