#include "platform/db/postgres/postgres_driver.h"

#include "platform/db/cell_outputs.h"
#include "platform/db/connection_target.h"
#include "platform/db/error.h"
#include "platform/db/postgres/server_catalog.h"
#include "platform/format/day_count.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTime>
#include <QUrl>

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <list>
#include <optional>
#include <utility>

namespace platform::db::postgres {

namespace {

constexpr std::size_t kStatementCacheCapacity = 64;

// Type identifiers of the server's built-in types (stable across versions).
constexpr Oid kBool = 16, kBytea = 17, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114,
              kTimestampTz = 1184, kNumeric = 1700;

QString serverText(const PGresult* res, const pg_conn* conn)
{
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString msg = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
    if (msg.isEmpty())
        msg = QStringLiteral("erro desconhecido do servidor PostgreSQL");
    return msg;
}

// Every text of the login's password that a message could repeat (libpq quotes parts of a
// connection string it cannot read): the PASSWORD parameter and each password the
// connection string holds, as written and percent-decoded, with the part before a raw '/'
// that libpq takes for a port. Longest first, so that one holding another goes whole.
QStringList passwordTexts(const ParamList& params, const QString& target)
{
    QStringList texts;
    const auto add = [&](const QString& t) {
        if (!t.isEmpty() && !texts.contains(t))
            texts << t;
    };
    add(params.value(QStringLiteral("PASSWORD")));
    const QByteArray text = target.toUtf8();
    for (const auto& [at, length] : passwordSpans(text)) {
        const QString written = QString::fromUtf8(text.mid(at, length));
        add(written);
        add(QUrl::fromPercentEncoding(written.toUtf8()));
        add(written.section(u'/', 0, 0));
    }
    if (!isConnectionUri(target)) {
        if (PQconninfoOption* options = PQconninfoParse(text.constData(), nullptr)) {
            for (PQconninfoOption* o = options; o->keyword; ++o)
                if (qstrcmp(o->keyword, "password") == 0 && o->val)
                    add(QString::fromUtf8(o->val));
            PQconninfoFree(options);
        }
    }
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return texts;
}

QString withoutSecrets(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets)
        text.replace(secret, QStringLiteral("***"));
    return text;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

bool failed(const PGresult* r)
{
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_SINGLE_TUPLE && s != PGRES_EMPTY_QUERY;
}

const char* sqlState(const PGresult* r)
{
    const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
}

// Values as the server receives them: text for everything but blobs, which go in binary.
struct Binds {
    std::vector<Oid> types;
    std::vector<QByteArray> storage;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    QByteArray signature;  // the types, for the statement cache key

    Binds(const std::vector<Value>& vals, bool nullsAsText)
    {
        const std::size_t n = vals.size();
        types.resize(n);
        storage.resize(n);
        values.resize(n);
        lengths.resize(n);
        formats.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& s = vals[i].storage();
            char sig = 'n';
            if (std::holds_alternative<std::monostate>(s)) {
                types[i] = nullsAsText ? kText : 0;
                sig = nullsAsText ? 'u' : 'n';
            } else if (const auto* v = std::get_if<std::int64_t>(&s)) {
                types[i] = kInt8;
                storage[i] = QByteArray::number(static_cast<qlonglong>(*v));
                sig = 'i';
            } else if (const auto* d = std::get_if<double>(&s)) {
                types[i] = kFloat8;
                storage[i] = doubleText(*d);
                sig = 'f';
            } else if (const auto* t = std::get_if<QString>(&s)) {
                // Oracle has no empty text: '' travels as NULL.
                types[i] = kText;
                sig = 't';
                if (!t->isEmpty())
                    storage[i] = t->toUtf8();
            } else if (const auto* dt = std::get_if<Value::DateTimeDays>(&s)) {
                types[i] = kFloat8;
                storage[i] = doubleText(dt->days);
                sig = 'f';
            } else if (const auto* x = std::get_if<Value::Decimal>(&s)) {
                types[i] = kNumeric;
                storage[i] = x->digits;
                sig = 'x';
            } else if (const auto* b = std::get_if<QByteArray>(&s)) {
                types[i] = kBytea;
                storage[i] = *b;
                formats[i] = 1;
                sig = 'b';
            }
            const bool isNull = storage[i].isNull() || (types[i] == kText && storage[i].isEmpty());
            values[i] = isNull ? nullptr : storage[i].constData();
            lengths[i] = static_cast<int>(storage[i].size());
            signature += sig;
        }
    }

    // The statement's text with the values themselves: what a result sent ahead must match.
    QByteArray key(const QByteArray& text) const
    {
        QByteArray k = text + '\x1f' + signature;
        for (std::size_t i = 0; i < storage.size(); ++i)
            k += '\x1e' + (values[i] ? storage[i] : QByteArray());
        return k;
    }

    static QByteArray doubleText(double d)
    {
        if (std::isnan(d))
            return QByteArrayLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        return QByteArray::number(d, 'g', 17);
    }
};

FieldType typeOfOid(Oid oid)
{
    switch (oid) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return FieldType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric: return FieldType::Float;
    case kText:
    case kVarchar:
    case kBpchar:
    case kName: return FieldType::String;
    case kBytea: return FieldType::Blob;
    case kDate:
    case kTimestamp:
    case kTimestampTz: return FieldType::DateTime;
    default: return FieldType::Unknown;
    }
}

bool isDdl(const QString& sql)
{
    const QString head = sql.trimmed().left(9).toUpper();
    return head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("DROP"))
           || head.startsWith(QLatin1String("ALTER")) || head.startsWith(QLatin1String("TRUNCATE"))
           || head.startsWith(QLatin1String("DO"));
}

// Days since 1899-12-30 of a server date or timestamp text ("2024-03-15 10:20:30"), to the
// second.
double daysOfTimestamp(const char* text)
{
    const QString s = QString::fromUtf8(text);
    const QDate date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = s.size() >= 19 ? QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss")) : QTime();
    return format::daysOf(date, time);
}

// One cell of a text-format result as the server sent it; `len` < 0 for a null.
struct CellText {
    const char* text;
    int len;
};

CellText cellOf(const PGresult* res, int row, int col)
{
    if (PQgetisnull(res, row, col))
        return {nullptr, -1};
    return {PQgetvalue(res, row, col), PQgetlength(res, row, col)};
}

// The server's text of a number read as a double or a whole number. from_chars rounds as
// exactly as Qt's reader and takes a few nanoseconds where that takes tens, which counts
// on every numeric cell of a long result. It only reads what begins with a digit (after a
// sign): the server's "NaN" and "Infinity" stay unread, as Qt's reader leaves them, and
// whatever it does not read whole (a value out of range) goes to Qt's reader as before.
bool readDouble(const char* text, int len, double& out)
{
    const int lead = len > 0 && text[0] == '-' ? 1 : 0;
    const bool plain = lead < len && ((text[lead] >= '0' && text[lead] <= '9') || text[lead] == '.');
    const auto r = plain ? std::from_chars(text, text + len, out)
                         : std::from_chars_result{text, std::errc::invalid_argument};
    if (r.ec == std::errc() && r.ptr == text + len)
        return true;
    bool ok = false;
    out = QByteArray::fromRawData(text, len).toDouble(&ok);
    return ok;
}

bool readInteger(const char* text, int len, qlonglong& out)
{
    const auto r = std::from_chars(text, text + len, out);
    if (r.ec == std::errc() && r.ptr == text + len)
        return true;
    bool ok = false;
    out = QByteArray::fromRawData(text, len).toLongLong(&ok);
    return ok;
}

// True when a numeric's text has at most 15 significant digits, which a double always
// reads back: the common case, read as a double without looking further.
bool fewDigits(const char* text, int len)
{
    int digits = 0;
    bool leading = true;
    for (int i = 0; i < len; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            continue;
        if (leading && c == '0')
            continue;
        leading = false;
        if (++digits > 15)
            return false;
    }
    return true;
}

// A numeric of more digits: exact when neither an integer nor a double holds it.
template <typename Out>
bool putExact(const char* text, int len, int col, Out& out)
{
    Value v;
    try {
        v.assignExactNumber(text, len);
    } catch (const Error&) {
        return false;  // NaN, Infinity: read below as the server wrote them
    }
    const auto& s = v.storage();
    if (const auto* i = std::get_if<std::int64_t>(&s))
        out.integer(col, *i);
    else if (const auto* d = std::get_if<double>(&s))
        out.number(col, *d);
    else {
        const QByteArray& digits = std::get<Value::Decimal>(s).digits;
        out.decimal(col, digits.constData(), static_cast<std::size_t>(digits.size()));
    }
    return true;
}

// One cell as the engine hands it over: the kind the translator derived decides when
// there is one, else the column's server type. A numeric keeps every digit it has.
template <typename Out>
void putCell(const CellText& cell, int col, FieldType kind, Oid oid, Out& out)
{
    if (cell.len < 0) {
        out.null(col);
        return;
    }
    const char* text = cell.text;
    const int len = cell.len;
    if (kind == FieldType::Unknown)
        kind = typeOfOid(oid);
    switch (kind) {
    case FieldType::Integer: {
        if (oid == kBool) {
            out.integer(col, text[0] == 't' ? 1 : 0);
            return;
        }
        qlonglong v = 0;
        if (readInteger(text, len, v)) {
            out.integer(col, v);
            return;
        }
        if (oid == kNumeric && !fewDigits(text, len) && putExact(text, len, col, out))
            return;
        double d = 0;
        if (readDouble(text, len, d)) {
            if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
                out.integer(col, static_cast<std::int64_t>(d));
            else
                out.number(col, d);
            return;
        }
        break;
    }
    case FieldType::Float: {
        if (oid == kNumeric && !fewDigits(text, len) && putExact(text, len, col, out))
            return;
        if (oid == kInt8 && !fewDigits(text, len)) {
            // Past 2^53 a double no longer holds every whole number: the integer does.
            qlonglong v = 0;
            if (readInteger(text, len, v) && (v > (1LL << 53) || v < -(1LL << 53))) {
                out.integer(col, v);
                return;
            }
        }
        double d = 0;
        if (readDouble(text, len, d)) {
            out.number(col, d);
            return;
        }
        break;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        if (oid == kDate || oid == kTimestamp || oid == kTimestampTz) {
            out.dateTime(col, daysOfTimestamp(text));
            return;
        }
        double d = 0;
        if (readDouble(text, len, d)) {
            out.dateTime(col, d);
            return;
        }
        break;
    }
    case FieldType::Blob:
        if (oid == kBytea)
            break;  // unescaped below
        out.blob(col, text, static_cast<std::size_t>(len));
        return;
    case FieldType::String:
    case FieldType::Unknown: break;
    }
    if (oid == kBytea) {
        std::size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
        out.blob(col, reinterpret_cast<const char*>(raw), n);
        PQfreemem(raw);
        return;
    }
    out.text(col, text, static_cast<std::size_t>(len));
}

// Rows of a result read off the connection ahead of their reader, as the server sent
// them, each text followed by a terminating zero.
class KeptRows {
public:
    void append(const PGresult* row, int columns)
    {
        for (int c = 0; c < columns; ++c) {
            const CellText cell = cellOf(row, 0, c);
            if (cell.len < 0) {
                cells_.push_back(cell);
                continue;
            }
            char* at = place(static_cast<std::size_t>(cell.len) + 1);
            std::memcpy(at, cell.text, static_cast<std::size_t>(cell.len));
            at[cell.len] = '\0';
            cells_.push_back({at, cell.len});
        }
        ++rows_;
    }
    std::size_t rows() const { return rows_; }
    CellText cell(std::size_t row, int columns, int col) const
    {
        return cells_[row * static_cast<std::size_t>(columns) + static_cast<std::size_t>(col)];
    }

private:
    char* place(std::size_t n)
    {
        constexpr std::size_t kBlock = 64 * 1024;
        if (blocks_.empty() || n > room_) {
            const std::size_t size = std::max(kBlock, n);
            blocks_.push_back(std::make_unique<char[]>(size));
            used_ = 0;
            room_ = size;
        }
        char* at = blocks_.back().get() + used_;
        used_ += n;
        room_ -= n;
        return at;
    }

    std::vector<CellText> cells_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;
    std::size_t room_ = 0;
    std::size_t rows_ = 0;
};

class PostgresCursor;

}  // namespace

struct PostgresConnection::Impl final : CatalogRows {
    PGconn* conn = nullptr;
    QString user;
    // Prepared statements, most recently used first, found by text and value types.
    std::list<std::pair<QByteArray, QByteArray>> prepared;  // key, statement name
    QHash<QByteArray, std::list<std::pair<QByteArray, QByteArray>>::iterator> preparedIndex;
    quint64 nextStatement = 0;
    ServerCatalog catalog{*this};
    // The cursor whose rows are still arriving on the connection, one by one.
    PostgresCursor* streaming = nullptr;
    // What a message must never repeat (passwordTexts).
    QStringList secrets;
    // The session's preparation, run again on a fresh session (keepSessionStatement).
    struct SessionStatement {
        QString sql;
        std::vector<Value> values;
    };
    std::vector<SessionStatement> sessionStatements;
    // A transaction was open when the statement now running was sent: lost with the
    // server, it is not replaced by a fresh session behind the caller's back.
    bool transactionOpen = false;
    // The session is not (or not wholly) prepared: the next statement opens a fresh one.
    bool sessionIncomplete = false;
    bool reopening = false;
    // A statement to send right behind the next query (sendBehindNext); once sent, the key of
    // its text and values until its result is read, and then that result, which the next
    // query of the same statement takes instead of running it again.
    struct Behind {
        QString sql;
        std::vector<Value> values;
    };
    std::optional<Behind> behind;
    QByteArray pipelinedKey;
    QByteArray aheadKey;
    Result ahead;

    ~Impl();

    // The connection, free for a new statement: the rows of a cursor still arriving are
    // first read into that cursor, and a connection lost since the last statement is
    // opened again (reopen).
    PGconn* ready();

    // A fresh session on the same parameters after the server was lost: the driver's own
    // settings and the kept session statements run again. Refused while a transaction was
    // open; throws Error(Connection) while the server cannot be reached.
    void reopen();

    // A failure as the caller sees it: the server's own text (so an "ORA-nnnnn: ..." raised
    // by a server object stays at the start, where the error-text function looks for it),
    // never a password; a lost connection in Portuguese, its technical text kept.
    Error error(const PGresult* res) const
    {
        const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        const QString msg = withoutSecrets(serverText(res, conn), secrets);
        if (PQstatus(conn) == CONNECTION_BAD)
            return Error(ErrorCode::Connection,
                         QStringLiteral("A conexão com o servidor PostgreSQL foi perdida: %1").arg(msg),
                         transactionOpen ? lostTransactionText() : unreachableServerText());
        const bool syntax = state && qstrcmp(state, "42601") == 0;
        return Error(syntax && !msg.startsWith(QLatin1String("ORA-")) ? ErrorCode::SqlSyntax : ErrorCode::Server, msg);
    }

    [[noreturn]] void fail(const PGresult* res) const { throw error(res); }

    Result exec(const QByteArray& sql)
    {
        Result r(PQexec(ready(), sql.constData()));
        if (failed(r.get()))
            fail(r.get());
        return r;
    }

    // Runs a statement through the cache of prepared statements; `progress`, when given, is
    // called while the server works on it (see DriverConnection::queryWatched). With
    // `rowByRow` the server's rows are read one at a time: the result is the first row (or
    // the end of an empty result) and the rest stay on the connection for a cursor.
    Result run(const QString& sql, const std::vector<Value>& values, const std::function<bool()>& progress = {},
               bool rowByRow = false)
    {
        Binds binds(values, false);
        Result r = runPrepared(sql, binds, progress, rowByRow);
        const bool anyNull = std::any_of(values.begin(), values.end(), [](const Value& v) { return v.isNull(); });
        if (failed(r.get()) && anyNull
            && (qstrcmp(sqlState(r.get()), "42P18") == 0 || qstrcmp(sqlState(r.get()), "42804") == 0)) {
            // A null whose type the server cannot infer from its place: send it as text.
            Binds asText(values, true);
            r = runPrepared(sql, asText, progress, rowByRow);
        }
        if (failed(r.get())) {
            const char* state = sqlState(r.get());
            // A cached plan that no longer fits the schema: forget it, the next run prepares again.
            if (qstrcmp(state, "0A000") == 0 || qstrcmp(state, "26000") == 0)
                forgetPrepared();
            fail(r.get());
        }
        return r;
    }

    // The name of the statement prepared for `text` with values of these types, preparing it
    // on first use; empty, with the server's answer in `failure`, when it cannot be prepared.
    QByteArray preparedName(const QByteArray& text, const Binds& b, Result& failure)
    {
        const QByteArray key = text + '\x1f' + b.signature;
        if (auto it = preparedIndex.find(key); it != preparedIndex.end()) {
            prepared.splice(prepared.begin(), prepared, it.value());
            return it.value()->second;
        }
        const QByteArray name = "korvo_" + QByteArray::number(++nextStatement);
        Result p(PQprepare(conn, name.constData(), text.constData(), static_cast<int>(b.types.size()), b.types.data()));
        if (failed(p.get())) {
            failure = std::move(p);
            return {};
        }
        prepared.emplace_front(key, name);
        preparedIndex.insert(key, prepared.begin());
        while (prepared.size() > kStatementCacheCapacity) {
            const auto& last = prepared.back();
            exec("DEALLOCATE " + last.second);
            preparedIndex.remove(last.first);
            prepared.pop_back();
        }
        return name;
    }

    Result runPrepared(const QString& sql, const Binds& b, const std::function<bool()>& progress, bool rowByRow)
    {
        ready();
        ahead.reset();
        const std::optional<Behind> next = std::exchange(behind, std::nullopt);
        const QByteArray text = sql.toUtf8();
        Result failure;
        const QByteArray name = preparedName(text, b, failure);
        if (name.isEmpty())
            return failure;
        if (!progress && !rowByRow)
            return Result(PQexecPrepared(conn, name.constData(), static_cast<int>(b.values.size()), b.values.data(),
                                         b.lengths.data(), b.formats.data(), 0));
        if (next && rowByRow) {
            // Both statements go in one pipeline: the server runs the second as soon as it
            // has sent the rows of the first, while they are still being read here.
            const QByteArray nextText = next->sql.toUtf8();
            const Binds nb(next->values, false);
            Result nextFailure;
            const QByteArray nextName = preparedName(nextText, nb, nextFailure);
            if (!nextName.isEmpty() && PQenterPipelineMode(conn)) {
                if (!PQsendQueryPrepared(conn, name.constData(), static_cast<int>(b.values.size()), b.values.data(),
                                         b.lengths.data(), b.formats.data(), 0)
                    || !PQsendQueryPrepared(conn, nextName.constData(), static_cast<int>(nb.values.size()),
                                            nb.values.data(), nb.lengths.data(), nb.formats.data(), 0)
                    || !PQpipelineSync(conn))
                    fail(nullptr);
                pipelinedKey = nb.key(nextText);
                (void)PQsetSingleRowMode(conn);  // the first statement's rows only
                return firstResult(progress, rowByRow);
            }
        }
        if (!PQsendQueryPrepared(conn, name.constData(), static_cast<int>(b.values.size()), b.values.data(),
                                 b.lengths.data(), b.formats.data(), 0))
            fail(nullptr);
        if (rowByRow)
            (void)PQsetSingleRowMode(conn);
        return firstResult(progress, rowByRow);
    }

    Result firstResult(const std::function<bool()>& progress, bool rowByRow)
    {
        Result r = awaitResult(progress);
        const ExecStatusType status = PQresultStatus(r.get());
        if (!rowByRow || status != PGRES_SINGLE_TUPLE)
            discardPending();
        return r;
    }

    // Once the rows of a pipeline's first statement are read: reads the second one's result
    // (kept in `ahead` when it succeeded) and the pipeline's end, and leaves pipeline mode.
    void finishPipeline()
    {
        if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF)
            return;
        Result kept;
        for (int ends = 0; ends < 2 && PQstatus(conn) == CONNECTION_OK;) {
            Result r(PQgetResult(conn));
            if (!r) {
                ++ends;
                continue;
            }
            ends = 0;
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_PIPELINE_SYNC)
                break;
            if (status == PGRES_TUPLES_OK && !kept)
                kept = std::move(r);
        }
        (void)PQexitPipelineMode(conn);
        aheadKey = std::exchange(pipelinedKey, QByteArray());
        ahead = std::move(kept);
    }

    // The result of the statement sent ahead when it is this one (text and values); it is
    // taken once, and any other statement drops it.
    Result takeAhead(const QString& sql, const std::vector<Value>& values)
    {
        ready();
        if (!ahead)
            return {};
        Result r = std::move(ahead);
        if (aheadKey != Binds(values, false).key(sql.toUtf8()))
            r.reset();
        return r;
    }

    // The next result of the statement sent, asking `progress` (when given) between waits
    // of at most 50 ms whether to go on. Stopped, the server is told to cancel and its
    // answer read, so that the connection is ready for the next statement.
    Result awaitResult(const std::function<bool()>& progress)
    {
        while (progress) {
            // Only an empty buffer is read into: libpq moves what is left unread to the
            // front of its buffer on every read, so a read per row of a result streaming
            // in costs the whole buffer each time, and the buffer grows with the result.
            if (!PQisBusy(conn))
                break;
            if (!PQconsumeInput(conn))
                fail(nullptr);
            if (!PQisBusy(conn))
                break;
            pollfd fd{PQsocket(conn), POLLIN, 0};
            (void)::poll(&fd, 1, 50);
            bool goOn = false;
            try {
                goOn = progress();
            } catch (...) {
                cancelRunning();
                throw;
            }
            if (!goOn) {
                cancelRunning();
                throw Error(ErrorCode::Cancelled, QStringLiteral("Operação cancelada pelo usuário."));
            }
        }
        return Result(PQgetResult(conn));
    }

    void cancelRunning()
    {
        if (PGcancel* c = PQgetCancel(conn)) {
            char error[256];
            (void)PQcancel(c, error, sizeof error);
            PQfreeCancel(c);
        }
        discardPending();
    }

    // Reads what is left of the statement sent, to its end, so the connection takes the next.
    void discardPending()
    {
        while (PGresult* rest = PQgetResult(conn))
            PQclear(rest);
    }

    // Drops the rows still arriving for a cursor closed before its end: those already here
    // are read and dropped; if the server is still sending, it is told to stop.
    void abandonRows()
    {
        streaming = nullptr;
        if (PQconsumeInput(conn)) {
            while (!PQisBusy(conn)) {
                PGresult* r = PQgetResult(conn);
                if (!r)
                    return;
                PQclear(r);
            }
            cancelRunning();
            return;
        }
        discardPending();
    }

    void forgetPrepared()
    {
        ready();
        // Inside a failed transaction the server keeps them until it ends; fresh names follow.
        if (!prepared.empty() && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_INERROR)
            Result(PQexec(conn, "DEALLOCATE ALL"));
        prepared.clear();
        preparedIndex.clear();
    }

    void invalidate() { catalog.invalidate(); }

    // Catalog statements run unprepared: their plans would outlive the DDL they read.
    std::vector<std::vector<QString>> catalogRows(const char* sql, const std::vector<QString>& values) override
    {
        Result r;
        if (values.empty()) {
            r = exec(sql);
        } else {
            std::vector<QByteArray> texts;
            std::vector<const char*> pointers;
            for (const QString& v : values)
                texts.push_back(v.toUtf8());
            for (const QByteArray& t : texts)
                pointers.push_back(t.constData());
            r.reset(PQexecParams(ready(), sql, static_cast<int>(pointers.size()), nullptr, pointers.data(), nullptr,
                                 nullptr, 0));
            if (failed(r.get()))
                fail(r.get());
        }
        std::vector<std::vector<QString>> rows(static_cast<std::size_t>(PQntuples(r.get())));
        const int columns = PQnfields(r.get());
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (int c = 0; c < columns; ++c)
                rows[i].push_back(QString::fromUtf8(PQgetvalue(r.get(), static_cast<int>(i), c)));
        return rows;
    }
};

namespace {

// The rows of one statement. They are read off the connection one at a time as the
// reader asks for them, so that a report's rows never sit twice in memory (in the
// server's result and in the reader's store); when the connection is wanted for another
// statement before the reader is done, the rest is read into the cursor first.
class PostgresCursor final : public Cursor {
public:
    // `first` is the statement's first result: its first row, or the end of an empty result.
    PostgresCursor(PostgresConnection::Impl* owner, Result first, const std::vector<ColumnDesc>& hints)
    {
        const PGresult* res = first.get();
        const int n = PQnfields(res);
        columns_.reserve(static_cast<std::size_t>(n));
        oids_.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const Oid oid = PQftype(res, i);
            ColumnDesc c;
            c.name = QString::fromUtf8(PQfname(res, i));
            const auto hinted = static_cast<std::size_t>(i) < hints.size() ? hints[static_cast<std::size_t>(i)].type
                                                                           : FieldType::Unknown;
            c.type = hinted != FieldType::Unknown ? hinted : typeOfOid(oid);
            if (static_cast<std::size_t>(i) < hints.size() && !hints[static_cast<std::size_t>(i)].name.isEmpty())
                c.name = hints[static_cast<std::size_t>(i)].name;
            columns_.push_back(std::move(c));
            oids_.push_back(oid);
        }
        if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
            owner_ = owner;
            owner_->streaming = this;
        }
        // A result that came whole (the server would not send it row by row) is read the same way.
        if (PQntuples(res) > 0) {
            rows_ = std::move(first);
            rowPending_ = true;
        }
    }

    ~PostgresCursor() override
    {
        if (owner_)
            owner_->abandonRows();
    }

    const std::vector<ColumnDesc>& columns() const override { return columns_; }

    bool fetch(std::vector<Value>& row) override
    {
        if (!step())
            return false;
        row.resize(columns_.size());
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            ValueOut out{row[c]};
            put(static_cast<int>(c), out);
        }
        return true;
    }

    bool fetchInto(Value* row) override
    {
        if (!step())
            return false;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            AssignOut out{row[c], nullptr};
            put(static_cast<int>(c), out);
        }
        return true;
    }

    bool fetchCells(CellSink& sink) override
    {
        if (!step())
            return false;
        SinkOut out{sink};
        for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
            put(c, out);
        return true;
    }

    bool advance() override { return step(); }

    void readCell(int col, Value& into, Value* spare) override
    {
        if (!onRow_ || col < 0 || static_cast<std::size_t>(col) >= columns_.size())
            throw Error(ErrorCode::General, QStringLiteral("Não há registro corrente para ler a coluna %1.").arg(col));
        AssignOut out{into, spare};
        put(col, out);
    }

    void setProgressHandler(std::function<bool()> handler) override { progress_ = std::move(handler); }

    // Reads the rows still arriving into the cursor, so that the connection can take another
    // statement. A failure of the statement met there is raised where the reader meets it.
    void keepRest()
    {
        PostgresConnection::Impl* owner = std::exchange(owner_, nullptr);
        owner->streaming = nullptr;
        const int n = static_cast<int>(columns_.size());
        while (PGresult* r = PQgetResult(owner->conn)) {
            const Result res(r);
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_SINGLE_TUPLE)
                kept_.append(r, n);
            else if (status != PGRES_TUPLES_OK && !failure_)
                failure_ = owner->error(r);
        }
    }

private:
    // Moves to the next row: the first one, then those arriving, then those kept.
    bool step()
    {
        onRow_ = false;
        if (rowPending_) {
            rowPending_ = false;
            return onRow_ = true;
        }
        if (rows_ && rowAt_ + 1 < PQntuples(rows_.get())) {
            ++rowAt_;
            return onRow_ = true;
        }
        if (owner_) {
            PostgresConnection::Impl* owner = owner_;
            Result r;
            try {
                r = owner->awaitResult(progress_);
            } catch (...) {
                owner_ = nullptr;  // stopped: the connection has read the statement to its end
                owner->streaming = nullptr;
                rows_.reset();
                throw;
            }
            if (r && PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) {
                rows_ = std::move(r);
                rowAt_ = 0;
                return onRow_ = true;
            }
            owner_ = nullptr;
            owner->streaming = nullptr;
            rows_.reset();
            owner->discardPending();
            if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
                owner->fail(r.get());
            return false;
        }
        if (nextKept_ < kept_.rows()) {
            rows_.reset();
            keptRow_ = nextKept_++;
            return onRow_ = true;
        }
        rows_.reset();
        if (failure_) {
            const Error e = *failure_;
            failure_.reset();
            throw e;
        }
        return false;
    }

    template <typename Out>
    void put(int col, Out& out) const
    {
        const auto c = static_cast<std::size_t>(col);
        putCell(cell(col), col, columns_[c].type, oids_[c], out);
    }

    CellText cell(int col) const
    {
        if (rows_)
            return cellOf(rows_.get(), rowAt_, col);
        return kept_.cell(keptRow_, static_cast<int>(columns_.size()), col);
    }

    PostgresConnection::Impl* owner_ = nullptr;  // while rows are still arriving
    std::vector<ColumnDesc> columns_;
    std::vector<Oid> oids_;
    Result rows_;              // the result holding the current row, when it came off the connection
    int rowAt_ = 0;            // the current row's place in rows_
    bool rowPending_ = false;  // rows_ holds the first row, not yet stepped to
    bool onRow_ = false;
    KeptRows kept_;
    std::size_t nextKept_ = 0;
    std::size_t keptRow_ = 0;
    std::optional<Error> failure_;
    std::function<bool()> progress_;
};

}  // namespace

PostgresConnection::Impl::~Impl()
{
    if (streaming)
        streaming->keepRest();
    if (conn)
        PQfinish(conn);
}

PGconn* PostgresConnection::Impl::ready()
{
    if (streaming)
        streaming->keepRest();
    finishPipeline();
    if (!reopening && (sessionIncomplete || PQstatus(conn) == CONNECTION_BAD))
        reopen();
    const PGTransactionStatusType t = PQtransactionStatus(conn);
    transactionOpen = t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
    return conn;
}

void PostgresConnection::Impl::reopen()
{
    // Its changes went with the server; the caller learns of it and ends the transaction
    // (rollback) before the connection goes on.
    if (transactionOpen)
        throw Error(ErrorCode::Connection,
                    QStringLiteral("A conexão com o servidor PostgreSQL foi perdida com uma transação aberta; "
                                   "ela precisa ser desfeita (rollback) antes da próxima instrução."),
                    lostTransactionText());
    reopening = true;
    const auto done = qScopeGuard([this] { reopening = false; });
    // The statements the old session had prepared went with it.
    prepared.clear();
    preparedIndex.clear();
    sessionIncomplete = true;
    PQreset(conn);
    if (PQstatus(conn) != CONNECTION_OK)
        throw Error(ErrorCode::Connection,
                    QStringLiteral("Não foi possível reconectar ao servidor PostgreSQL: %1")
                        .arg(withoutSecrets(QString::fromUtf8(PQerrorMessage(conn)).trimmed(), secrets)),
                    unreachableServerText());
    for (const char* setting : kSessionSetup)
        exec(setting);
    for (const SessionStatement& s : sessionStatements)
        run(s.sql, s.values);
    sessionIncomplete = false;
}

bool isConnectionUri(const QString& text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

ParamList connectionParams(const QString& uri, const QString& fallbackUser)
{
    const auto decoded = [](const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); };
    const QString text = uri.trimmed();
    const qsizetype loginStart = text.indexOf(QLatin1String("://")) + 3;
    // The login as libpq reads it: before an '@' that comes before any '/'.
    qsizetype at = loginStart;
    while (at < text.size() && text.at(at) != u'@' && text.at(at) != u'/')
        ++at;
    QString user, password;
    QString server = text.left(loginStart);
    QString rest = text.mid(loginStart);
    if (at < text.size() && text.at(at) == u'@') {
        const QString login = text.mid(loginStart, at - loginStart);
        const qsizetype colon = login.indexOf(u':');
        const QString rawUser = colon < 0 ? login : login.left(colon);
        user = decoded(rawUser);
        if (colon >= 0)
            password = decoded(login.mid(colon + 1));
        if (!rawUser.isEmpty())
            server += rawUser + u'@';
        rest = text.mid(at + 1);
    }
    // A "password=" option leaves the connection string as well (the last one counts, as for libpq).
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        QStringList kept;
        for (const QString& option : rest.mid(question + 1).split(u'&')) {
            const qsizetype eq = option.indexOf(u'=');
            if (decoded(eq < 0 ? option : option.left(eq))
                    .trimmed()
                    .compare(QLatin1String("password"), Qt::CaseInsensitive)
                == 0) {
                password = eq < 0 ? QString() : decoded(option.mid(eq + 1));
                continue;
            }
            kept << option;
        }
        rest.truncate(question);
        if (!kept.isEmpty())
            rest += u'?' + kept.join(u'&');
    }
    server += rest;

    ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("POSTGRES"));
    p.set(QStringLiteral("SERVER NAME"), server);
    if (!user.isEmpty())
        p.set(QStringLiteral("USER NAME"), user);
    else if (!fallbackUser.isEmpty())
        p.set(QStringLiteral("USER NAME"), fallbackUser);
    if (!password.isEmpty())
        p.set(QStringLiteral("PASSWORD"), password);
    return p;
}

std::unique_ptr<DriverConnection> PostgresDriver::open(const ParamList& params)
{
    return std::make_unique<PostgresConnection>(params);
}

PostgresConnection::PostgresConnection(const ParamList& params) : impl_(std::make_unique<Impl>())
{
    QString target = params.value(QStringLiteral("CONNECTION STRING")).trimmed();
    if (target.isEmpty())
        target = params.value(QStringLiteral("SERVER NAME")).trimmed();
    const QString database = params.value(QStringLiteral("DATABASE NAME")).trimmed();
    if (target.isEmpty() && isConnectionUri(database))
        target = database;
    if (target.isEmpty() && database.isEmpty())
        throw Error(ErrorCode::Connection,
                    QStringLiteral("Informe o servidor PostgreSQL (parâmetro SERVER NAME ou CONNECTION STRING)."));

    // Later keys override earlier ones; the first, expanded, is the connection string.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> vals;
    auto add = [&](const char* k, const QString& v) {
        if (!v.isEmpty()) {
            keys.emplace_back(k);
            vals.push_back(v.toUtf8());
        }
    };
    add("dbname", target);
    if (!target.isEmpty() && !database.isEmpty() && !isConnectionUri(database))
        add("dbname", database);
    else if (target.isEmpty())
        add("dbname", database);
    add("user", params.value(QStringLiteral("USER NAME")).trimmed());
    add("password", params.value(QStringLiteral("PASSWORD")));
    add("client_encoding", QStringLiteral("UTF8"));
    add("application_name", QStringLiteral("korvo"));
    std::vector<const char*> k;
    std::vector<const char*> v;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(vals[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    impl_->secrets = passwordTexts(params, target.isEmpty() ? database : target);
    impl_->conn = PQconnectdbParams(k.data(), v.data(), 1);
    if (!impl_->conn || PQstatus(impl_->conn) != CONNECTION_OK) {
        const QString msg = QString::fromUtf8(impl_->conn ? PQerrorMessage(impl_->conn) : "sem memória").trimmed();
        throw Error(ErrorCode::Connection, QStringLiteral("Não foi possível conectar ao servidor PostgreSQL: %1")
                                               .arg(withoutSecrets(msg, impl_->secrets)));
    }
    for (const char* setting : kSessionSetup)
        impl_->exec(setting);
    Result r = impl_->exec(kSessionUserQuery);
    impl_->user = QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

PostgresConnection::~PostgresConnection() = default;

std::unique_ptr<Cursor> PostgresConnection::query(const QString& targetSql, const std::vector<Value>& values,
                                                  const std::vector<ColumnDesc>& columnHints)
{
    if (Result r = impl_->takeAhead(targetSql, values))
        return std::make_unique<PostgresCursor>(impl_.get(), std::move(r), columnHints);
    return std::make_unique<PostgresCursor>(impl_.get(), impl_->run(targetSql, values, {}, true), columnHints);
}

std::unique_ptr<Cursor> PostgresConnection::queryWatched(const QString& targetSql, const std::vector<Value>& values,
                                                         const std::vector<ColumnDesc>& columnHints,
                                                         const std::function<bool()>& progress)
{
    if (Result r = impl_->takeAhead(targetSql, values))
        return std::make_unique<PostgresCursor>(impl_.get(), std::move(r), columnHints);
    return std::make_unique<PostgresCursor>(impl_.get(), impl_->run(targetSql, values, progress, true), columnHints);
}

long long PostgresConnection::execute(const QString& targetSql, const std::vector<Value>& values)
{
    const bool ddl = isDdl(targetSql);
    if (ddl) {
        // DDL is not prepared: a plan of it would outlive what it changed.
        impl_->forgetPrepared();
        impl_->invalidate();
        if (!values.empty())
            throw Error(ErrorCode::General, QStringLiteral("Instruções de definição de dados não aceitam parâmetros."));
        Result r = impl_->exec(targetSql.toUtf8());
        impl_->invalidate();
        return 0;
    }
    Result r = impl_->run(targetSql, values);
    const char* n = PQcmdTuples(r.get());
    return n && *n ? QByteArray(n).toLongLong() : 0;
}

void PostgresConnection::executeScript(const QString& script)
{
    impl_->forgetPrepared();
    impl_->invalidate();
    impl_->exec(script.toUtf8());
    impl_->invalidate();
}

void PostgresConnection::commit()
{
    if (PQtransactionStatus(impl_->ready()) != PQTRANS_IDLE)
        impl_->exec("COMMIT");
}

void PostgresConnection::rollback()
{
    // A transaction lost with the server is over: the connection may open a fresh session.
    impl_->transactionOpen = false;
    if (PQtransactionStatus(impl_->ready()) != PQTRANS_IDLE)
        impl_->exec("ROLLBACK");
}

void PostgresConnection::sendBehindNext(const QString& targetSql, const std::vector<Value>& values)
{
    impl_->behind = Impl::Behind{targetSql, values};
}

void PostgresConnection::keepSessionStatement(const QString& targetSql, const std::vector<Value>& values)
{
    for (Impl::SessionStatement& kept : impl_->sessionStatements) {
        if (kept.sql == targetSql) {
            kept.values = values;
            return;
        }
    }
    impl_->sessionStatements.push_back({targetSql, values});
}

QString PostgresConnection::userName() const { return impl_->user; }

QByteArray PostgresConnection::catalogKey() const { return impl_->catalog.key(); }

std::optional<std::vector<sql::CatalogColumn>> PostgresConnection::columns(const QString& schema,
                                                                           const QString& table) const
{
    return impl_->catalog.columns(schema, table);
}

QString PostgresConnection::physicalName(const QString& schema, const QString& table) const
{
    return impl_->catalog.physicalName(schema, table);
}

FieldType PostgresConnection::functionType(const QString& dottedName) const
{
    return impl_->catalog.functionType(dottedName);
}

pg_conn* PostgresConnection::raw() const { return impl_->ready(); }

void PostgresConnection::invalidateCatalog()
{
    impl_->forgetPrepared();
    impl_->invalidate();
}

int PostgresConnection::preparedCount() const { return static_cast<int>(impl_->prepared.size()); }

}  // namespace platform::db::postgres
