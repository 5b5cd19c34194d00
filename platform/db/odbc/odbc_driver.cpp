/*
 * Runs SQL through an ODBC driver: opens the connection, prepares and executes statements with
 * bound values, reads rows back as typed values and turns driver diagnostics into Error. A query
 * or ordinary statement goes through run(), which takes a prepared handle from a cache or prepares
 * one, binds and executes; the handle then goes to an OdbcCursor or straight back to the cache.
 * Impl owns the ODBC handles, the cache, the password used for masking and the server profile,
 * which decides what differs between servers. Cursors hold Impl weakly, so they may outlive the
 * connection but cannot read from it afterwards.
 */
#include "platform/db/odbc/odbc_driver.h"

#include "platform/db/error.h"
#include "platform/db/odbc/markers.h"
#include "platform/db/odbc/server_profile.h"
#include "platform/format/day_count.h"
#include "platform/format/decimal.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cmath>
#include <list>

namespace platform::db::odbc {

// wide() and fromWide() reinterpret QString's buffer instead of converting it. With a four-byte
// SQLWCHAR both would read two characters as one, so such a build must stop here.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's wide characters are UTF-16 code units");

namespace {

// Counts idle statements; those held by an open cursor are outside the cache and outside this
// limit.
constexpr std::size_t kStatementCacheCapacity = 64;
// Texts and blobs longer than this travel as long types.
constexpr qsizetype kLongText = 4000;
// Counted in bytes, while kLongText counts UTF-16 units. The limit itself still travels as the
// short type: 8000 bytes go as VARBINARY, 8001 as LONGVARBINARY.
constexpr qsizetype kLongBinary = 8000;

// SQL_NO_DATA is not a success here, so callers for which "no row touched" is a normal outcome
// test for it separately.
bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The pointer leads into the string's own null-terminated buffer, which is why callers can pass
// SQL_NTS. The string must stay alive and unchanged for as long as ODBC may read it.
const SQLWCHAR* wide(const QString& s) { return reinterpret_cast<const SQLWCHAR*>(s.utf16()); }

// Takes a length in UTF-16 units and copies them, so the result does not depend on the caller's
// stack buffer. A length in bytes must be halved first, as info() does.
QString fromWide(const SQLWCHAR* s, qsizetype chars) { return QString(reinterpret_cast<const QChar*>(s), chars); }

// ---- diagnostics and errors --------------------------------------------------------------

struct Diagnostic {
    QString state;
    SQLINTEGER native = 0;
    QString text;
};

// Copies the records out of the handle, which must happen before it is freed or used for another
// ODBC call, since either one loses them. A null handle gives an empty list.
std::vector<Diagnostic> diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::vector<Diagnostic> out;
    if (!handle)
        return out;
    // Records are numbered from 1. The bound ends the loop at 31 records even if a driver keeps
    // answering.
    for (SQLSMALLINT i = 1; i < 32; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(1024);
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &len);
        if (rc == SQL_NO_DATA || !ok(rc))
            break;
        // The reported length leaves out the terminator, so 1024 units hold at most 1023 of text.
        // A message of 1500 arrives cut with len 1500, and the same record is read again into 1501
        // units.
        if (len >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<std::size_t>(len) + 1);
            SQLGetDiagRecW(type, handle, i, state, &native, text.data(), static_cast<SQLSMALLINT>(text.size()), &len);
        }
        Diagnostic d;
        d.state = fromWide(state, 5);
        d.native = native;
        // If the second read reports a longer text than the first, the length is still held within
        // the buffer.
        d.text = fromWide(text.data(), std::min<qsizetype>(len, static_cast<qsizetype>(text.size()) - 1)).trimmed();
        out.push_back(std::move(d));
    }
    return out;
}

// The server's words in a driver's message: without the "[vendor][component]" tags in
// front, a PostgreSQL severity word, or the lines the driver adds after the first.
QString serverWords(const QString& raw)
{
    static const QRegularExpression tags(QStringLiteral("^(\\s*\\[[^\\]]*\\])+\\s*"));
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC|ERRO):\\s+"));
    // The order matters, because both patterns are anchored at the start: the severity word is in
    // front only once the tags are gone. "[a][b]ERROR: no such table;\nLINE 1" becomes "ERROR: no
    // such table;\nLINE 1", then "no such table;\nLINE 1", then "no such table;" and at last "no
    // such table".
    QString s = raw;
    s.remove(tags);
    s.remove(severity);
    const qsizetype nl = s.indexOf(QLatin1Char('\n'));
    if (nl >= 0)
        s.truncate(nl);
    s = s.trimmed();
    if (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s.trimmed();
}

// Portuguese reasons for the states a failed connection reports most.
QString connectionReason(const QString& state, const QString& words)
{
    // unixODBC tells a driver library it cannot load with a bare warning state.
    if (state == QLatin1String("IM003") || words.contains(QLatin1String("Can't open lib")))
        return QStringLiteral("o driver ODBC indicado não pôde ser carregado");
    if (state == QLatin1String("IM002"))
        return QStringLiteral("a fonte de dados (DSN) não foi encontrada e nenhum driver ODBC foi indicado");
    if (state == QLatin1String("28000"))
        return QStringLiteral("usuário ou senha recusados pelo servidor");
    if (state == QLatin1String("08001"))
        return QStringLiteral("o servidor não pôde ser alcançado");
    if (state == QLatin1String("HYT00"))
        return QStringLiteral("o servidor não respondeu a tempo");
    // The general answer for other states; the caller prints the SQLSTATE beside it, so the
    // message still tells such cases apart.
    return QStringLiteral("o servidor ou o driver ODBC recusou a conexão");
}

// Picks the state by the same rule as throwDiagnostics(), but without throwing, so run() can
// decide on a second attempt first. Empty when the handle has no records.
QString primaryState(SQLSMALLINT type, SQLHANDLE handle)
{
    const std::vector<Diagnostic> diags = diagnostics(type, handle);
    for (const Diagnostic& d : diags)
        if (!d.state.startsWith(QLatin1String("01")))
            return d.state;
    return diags.empty() ? QString() : diags.front().state;
}

// Borrows the password by pointer from Impl, so a context must not outlive the connection it came
// from.
struct ErrorContext {
    const QString* password = nullptr;
    bool connecting = false;
};

// Copies what it needs from the handle before it throws. Callers that own the handle therefore
// call this first, free the handle in a catch block and rethrow; freeing it earlier would lose the
// message.
[[noreturn]] void throwDiagnostics(SQLSMALLINT type, SQLHANDLE handle, const ErrorContext& ctx,
                                   const QString& what = {})
{
    const QString password = ctx.password ? *ctx.password : QString();
    const std::vector<Diagnostic> diags = diagnostics(type, handle);
    QString technical;
    QString words;
    QString state;
    // The first record that is no warning says what failed (a driver manager may put a
    // warning of its own in front).
    for (const Diagnostic& d : diags)
        if (!d.state.startsWith(QLatin1String("01"))) {
            state = d.state;
            words = serverWords(d.text);
            break;
        }
    // With nothing but warnings on the handle, the first of them has to serve as the reason.
    if (state.isEmpty() && !diags.empty()) {
        state = diags.front().state;
        words = serverWords(diags.front().text);
    }
    // The technical text lists the warnings too: with states 01000 and 28000 the error is classed
    // by 28000, but both appear in the details.
    for (const Diagnostic& d : diags) {
        technical += QStringLiteral("\nODBC: SQLSTATE %1, código nativo %2: %3").arg(d.state).arg(d.native).arg(d.text);
    }
    if (diags.empty())
        technical = QStringLiteral("\nODBC: o driver não deu diagnóstico");
    if (words.isEmpty())
        words = what.isEmpty() ? QStringLiteral("falha sem descrição do driver ODBC") : what;
    // Masking comes after the texts are complete and before the first throw, because a driver may
    // quote the connection string in its message. The short words are masked as well, since they
    // can reach the user's text.
    technical = withoutPassword(words + technical, password);
    words = withoutPassword(words, password);

    // Tested before the 08 class: 08001 while connecting means the server was not reached, whereas
    // the same class later on means an open connection was lost.
    if (ctx.connecting)
        throw Error(ErrorCode::Connection, technical,
                    QStringLiteral("Não foi possível conectar ao banco de dados pelo ODBC: %1 (SQLSTATE %2). "
                                   "Os detalhes estão nas informações técnicas.")
                        .arg(connectionReason(state, words), state.isEmpty() ? QStringLiteral("-") : state));
    if (state.startsWith(QLatin1String("08")))
        throw Error(ErrorCode::Connection, technical,
                    QStringLiteral(
                        "A conexão com o banco de dados foi perdida. Os detalhes estão nas informações técnicas."));
    if (state == QLatin1String("HY008"))
        throw Error(ErrorCode::Cancelled, technical, QStringLiteral("A instrução foi interrompida."));
    // Words that begin with "ORA-" are kept out of the syntax case and go on to
    // serverErrorUserText(), so Oracle's own error number can still shape the user's text instead
    // of a general syntax message.
    const bool syntax = state == QLatin1String("42000") || state == QLatin1String("42601")
                        || state == QLatin1String("37000");
    if (syntax && !words.startsWith(QLatin1String("ORA-")))
        throw Error(ErrorCode::SqlSyntax, technical,
                    QStringLiteral(
                        "O banco de dados não entendeu a instrução SQL. Os detalhes estão nas informações técnicas."));
    throw Error(ErrorCode::Server, technical, serverErrorUserText(words));
}

// ---- values ------------------------------------------------------------------------------

SQL_TIMESTAMP_STRUCT timestampOf(double days)
{
    // The time is taken apart from the milliseconds of the day: 45296789 gives hour 12, minute 754
    // % 60 = 34, second 45296 % 60 = 56 and 789 ms left over.
    const format::DayParts p = format::partsOf(days);
    const QDate& d = p.date;
    const int ms = p.msecs;
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<SQLSMALLINT>(d.year());
    ts.month = static_cast<SQLUSMALLINT>(d.month());
    ts.day = static_cast<SQLUSMALLINT>(d.day());
    ts.hour = static_cast<SQLUSMALLINT>(ms / 3600000);
    ts.minute = static_cast<SQLUSMALLINT>(ms / 60000 % 60);
    ts.second = static_cast<SQLUSMALLINT>(ms / 1000 % 60);
    // ODBC counts the fraction in nanoseconds, so 789 ms becomes 789000000.
    ts.fraction = static_cast<SQLUINTEGER>(ms % 1000 * 1000000);
    return ts;
}

// The way back from timestampOf(), with the time as a fraction of a day: 18:00:00 is 64800
// seconds, and 64800 / 86400 = 0.75.
double daysOf(const SQL_TIMESTAMP_STRUCT& ts)
{
    const double seconds = ts.hour * 3600.0 + ts.minute * 60.0 + ts.second + ts.fraction / 1e9;
    return format::daysAt(QDate(ts.year, ts.month, ts.day), seconds / 86400.0);
}

// NUMERIC and DECIMAL are left out even when they have no decimals; such a column becomes Integer
// through a hint and is then read by way of a double.
bool isIntegerType(SQLSMALLINT t)
{
    return t == SQL_BIT || t == SQL_TINYINT || t == SQL_SMALLINT || t == SQL_INTEGER || t == SQL_BIGINT;
}

// Accepts the type codes of ODBC 2 as well as those of ODBC 3, since a driver may report either.
bool isDateType(SQLSMALLINT t)
{
    return t == SQL_TYPE_DATE || t == SQL_TYPE_TIMESTAMP || t == SQL_DATE || t == SQL_TIMESTAMP;
}

bool isBinaryType(SQLSMALLINT t) { return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY; }

// The field type used when the caller gives no hint. A type not listed, such as a time of day,
// becomes Unknown, which readColumn() fetches as text.
FieldType fieldTypeOf(SQLSMALLINT t)
{
    if (isIntegerType(t))
        return FieldType::Integer;
    switch (t) {
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL: return FieldType::Float;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID: return FieldType::String;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return FieldType::Blob;
    default: return isDateType(t) ? FieldType::DateTime : FieldType::Unknown;
    }
}

// The buffers of one execution's parameters: they must stay put until it has run.
struct Binds {
    struct One {
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLULEN size = 1;
        SQLSMALLINT digits = 0;
        // ODBC keeps the address of this field and reads it at execution. It holds a length in
        // bytes, or SQL_NULL_DATA.
        SQLLEN indicator = SQL_NULL_DATA;
        std::int64_t integer = 0;
        double number = 0;
        SQL_TIMESTAMP_STRUCT timestamp{};
        QString text;
        QByteArray bytes;
        // A valid address to bind for a NULL or an empty blob, which have no data of their own to
        // point to.
        char none = 0;
        const Value* value = nullptr;
    };
    // Sized once before binding starts. Growing it between two markers would move the elements and
    // leave the driver with addresses of the old ones.
    std::vector<One> params;
    QString signature;
};

}  // namespace

// ---- connection parameters ----------------------------------------------------------------

sql::Dialect dialectOf(const QString& value)
{
    // Case and outer blanks do not count, and no value at all means Oracle: " Postgres " selects
    // PostgreSQL, "" selects Oracle.
    const QString v = value.trimmed().toLower();
    if (v.isEmpty() || v == QLatin1String("oracle"))
        return sql::Dialect::Oracle;
    if (v == QLatin1String("postgresql") || v == QLatin1String("postgres"))
        return sql::Dialect::PostgreSQL;
    if (v == QLatin1String("sqlite"))
        throw Error(ErrorCode::Connection,
                    QStringLiteral(
                        "O dialeto \"sqlite\" não é atendido pelo ODBC: o banco SQLite precisa das funções do "
                        "motor registradas na própria conexão. Use DRIVER=SQLITE."));
    throw Error(ErrorCode::Connection,
                QStringLiteral("Dialeto SQL desconhecido para a conexão ODBC: \"%1\" (use oracle ou postgresql).")
                    .arg(value.trimmed()));
}

namespace {

// Braces are added where a plain value would be misread: at a semicolon, at a brace, or at outer
// blanks. "x;y" becomes "{x;y}".
QString attributeValue(const QString& v)
{
    const bool plain = !v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}'))
                       && v == v.trimmed();
    if (plain)
        return v;
    QString escaped = v;
    // Inside braces a closing brace is written twice, otherwise it would end the value: "a}b"
    // becomes "{a}}b}". An opening brace needs no doubling.
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

}  // namespace

// CONNECTION STRING wins over SERVER NAME; a SERVER NAME with "=" in it is taken as a connection
// string, and one without as a DSN. "vendas" with user "app" and no password gives
// "DSN=vendas;UID=app;". An empty result means that no source was named, which the constructor
// reports as an error.
QString connectionString(const ParamList& params)
{
    QString base = params.value(QStringLiteral("CONNECTION STRING")).trimmed();
    if (base.isEmpty()) {
        const QString server = params.value(QStringLiteral("SERVER NAME")).trimmed();
        if (server.contains(QLatin1Char('=')))
            base = server;
        else if (!server.isEmpty())
            base = QStringLiteral("DSN=") + attributeValue(server);
    }
    if (base.isEmpty())
        return {};
    if (!base.endsWith(QLatin1Char(';')))
        base += QLatin1Char(';');
    const QString user = params.value(QStringLiteral("USER NAME")).trimmed();
    // Unlike the other parameters the password is not trimmed, because blanks at its ends may
    // belong to it; attributeValue() then puts it in braces.
    const QString password = params.value(QStringLiteral("PASSWORD"));
    if (!user.isEmpty())
        base += QStringLiteral("UID=") + attributeValue(user) + QLatin1Char(';');
    if (!password.isEmpty())
        base += QStringLiteral("PWD=") + attributeValue(password) + QLatin1Char(';');
    return base;
}

// Works in two passes. The pattern masks whatever follows PWD= or PASSWORD=, so "PWD={a;b};UID=x"
// becomes "PWD=***;UID=x"; the second pass catches the known password where it stands without its
// attribute name.
QString withoutPassword(const QString& text, const QString& password)
{
    // The braced form is tried first and may contain semicolons and doubled closing braces. The
    // plain form ends at a semicolon or a blank, so the attributes after it stay readable.
    static const QRegularExpression attribute(QStringLiteral(
                                                  "\\b(PWD|PASSWORD)(\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}|[^;\\s]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString s = text;
    s.replace(attribute, QStringLiteral("\\1\\2***"));
    if (!password.isEmpty())
        s.replace(password, QStringLiteral("***"));
    return s;
}

// ---- the connection ------------------------------------------------------------------------

namespace {

// Has no destructor that frees the handle: whoever holds one must end with release() or discard().
// Merely dropping the pointer is right when the connection, and the handle with it, is already
// gone.
struct Prepared {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    QString key;
    // Maps markers to values, so one value can feed several markers: ":A, :B, :A" gives 0, 1, 0.
    std::vector<int> valueIndex;
};

}  // namespace

// Owned by a shared_ptr so that cursors can watch it weakly and catalogRows() can hand it to a
// cursor. The ProfileConnection side is what the server profile calls back into to run its own
// statements.
struct OdbcConnection::Impl final : std::enable_shared_from_this<OdbcConnection::Impl>, ProfileConnection {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // Becomes true once the driver has connected, and tells the destructor whether there is a
    // session to end.
    bool connected = false;
    bool autoCommit = true;
    QString password;  // only to keep it out of every text
    QString user;
    QString product;

    std::list<std::unique_ptr<Prepared>> idle;  // most recently used first
    // Finds the list node for a cache key. List iterators stay valid while other nodes come and
    // go, which is what makes storing them possible; the list and this index must change together.
    QHash<QString, std::list<std::unique_ptr<Prepared>>::iterator> idleIndex;

    std::unique_ptr<ServerProfile> profile;  // the server behind the driver (DIALECT)

    ErrorContext context(bool connecting = false) const { return {&password, connecting}; }

    ~Impl()
    {
        // Handles go from child to parent: statements first, then the connection, then the
        // environment. ODBC refuses to free a parent that still has children in use.
        forgetPrepared();
        if (connected) {
            // Work not committed is dropped, as closing a database without a commit does;
            // a transaction still open would also keep the driver from disconnecting.
            if (!autoCommit)
                SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLDisconnect(dbc);
        }
        // A constructor that throws part way also ends up here, with some handles still null,
        // hence the separate tests.
        if (dbc)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    // The handle passed must be the one that carries the diagnostics. When allocating a statement
    // fails there is no statement yet, so those calls name the connection instead.
    void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const QString& what = {}) const
    {
        if (!ok(rc))
            throwDiagnostics(type, h, context(), what);
    }

    // Reaches the idle statements. One that a cursor is still reading stays valid and enters the
    // cache when the cursor releases it.
    void forgetPrepared()
    {
        for (auto& p : idle)
            SQLFreeHandle(SQL_HANDLE_STMT, p->handle);
        idle.clear();
        idleIndex.clear();
    }

    void invalidate() { profile->invalidateCatalog(); }

    // A prepared statement for the text and the kinds of its values: an idle one from the
    // cache, or a new one. The caller gives it back (release) or drops it (discard).
    std::unique_ptr<Prepared> take(const QString& sql, const QString& signature)
    {
        // The same text with other kinds of values is another statement, because the profile marks
        // it by the signature and the server may plan it by the parameter types. "A = :1" with the
        // number 42 ends in "i", with the text "42" in "t".
        const QString cacheKey = sql + QChar(0x1f) + signature;
        if (auto it = idleIndex.find(cacheKey); it != idleIndex.end()) {
            // The statement leaves the cache while it is in use, so a second query with the same
            // key cannot disturb its open rows and prepares a twin instead. The list node is
            // erased before the index entry, since its iterator is read from that entry.
            std::unique_ptr<Prepared> p = std::move(*it.value());
            idle.erase(it.value());
            idleIndex.erase(it);
            return p;
        }
        MarkedStatement marked = profile->mark(sql, signature);
        auto p = std::make_unique<Prepared>();
        p->key = cacheKey;
        p->valueIndex = std::move(marked.valueIndex);
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &p->handle), SQL_HANDLE_DBC, dbc);
        const SQLRETURN rc = SQLPrepareW(p->handle, const_cast<SQLWCHAR*>(wide(marked.sql)), SQL_NTS);
        if (!ok(rc)) {
            // The diagnostics live on the statement handle, so the error is built first and the
            // handle freed on its way out.
            try {
                throwDiagnostics(SQL_HANDLE_STMT, p->handle, context());
            } catch (...) {
                SQLFreeHandle(SQL_HANDLE_STMT, p->handle);
                throw;
            }
        }
        return p;
    }

    void release(std::unique_ptr<Prepared> p)
    {
        if (!p)
            return;
        // Closing drops unread rows but keeps the prepared plan, which is the point of caching it.
        SQLFreeStmt(p->handle, SQL_CLOSE);
        // The parameter buffers belonged to a Binds object that is gone since run() returned; this
        // makes the driver forget their addresses.
        SQLFreeStmt(p->handle, SQL_RESET_PARAMS);
        if (idleIndex.contains(p->key)) {
            // A twin prepared while this one was busy is already kept.
            SQLFreeHandle(SQL_HANDLE_STMT, p->handle);
            return;
        }
        // Copied because the statement is moved into the list before the index needs its key.
        const QString k = p->key;
        idle.push_front(std::move(p));
        idleIndex.insert(k, idle.begin());
        // The least recently used statement stands at the back. A 65th entry pushes one out, and
        // its index entry goes first because the key is stored in the statement being freed.
        while (idle.size() > kStatementCacheCapacity) {
            idleIndex.remove(idle.back()->key);
            SQLFreeHandle(SQL_HANDLE_STMT, idle.back()->handle);
            idle.pop_back();
        }
    }

    // For a statement that failed or whose state is in doubt: its handle is freed instead of going
    // back to the cache. Null is accepted, which lets catch blocks call it after the statement has
    // been moved away.
    static void discard(std::unique_ptr<Prepared> p)
    {
        if (p)
            SQLFreeHandle(SQL_HANDLE_STMT, p->handle);
    }

    // The kinds of the values, one letter each (see server_profile.h).
    static QString signatureOf(const std::vector<Value>& values)
    {
        // Follows the order of the values, not of the markers: 5, an empty text and a NULL give
        // "ien". Empty text has its own letter although it binds as NULL, so it does not set off
        // the retry in run(), which looks for "n".
        QString sig;
        sig.reserve(static_cast<qsizetype>(values.size()));
        for (const Value& v : values) {
            const auto& s = v.storage();
            if (std::holds_alternative<std::int64_t>(s))
                sig += QLatin1Char('i');
            else if (std::holds_alternative<double>(s))
                sig += QLatin1Char('f');
            else if (const auto* t = std::get_if<QString>(&s))
                sig += t->isEmpty() ? QLatin1Char('e') : QLatin1Char('t');
            else if (std::holds_alternative<Value::DateTimeDays>(s))
                sig += QLatin1Char('d');
            else if (std::holds_alternative<QByteArray>(s))
                sig += QLatin1Char('b');
            else if (std::holds_alternative<Value::Decimal>(s))
                sig += QLatin1Char('x');
            else
                sig += QLatin1Char('n');
        }
        return sig;
    }

    // Hands the driver addresses inside b, not copies, so b must live and stay unchanged until the
    // statement has executed. On a retry the same b is filled again for the new handle.
    void bind(Prepared& p, const std::vector<Value>& values, Binds& b)
    {
        b.params.resize(p.valueIndex.size());
        for (std::size_t k = 0; k < p.valueIndex.size(); ++k) {
            const int index = p.valueIndex[k];
            // The index counts from 0 and the message from 1: a "$3" with two values has index 2
            // and is reported as marker 3.
            if (index < 0 || static_cast<std::size_t>(index) >= values.size())
                throw Error(ErrorCode::MissingParameter,
                            QStringLiteral("A instrução tem o marcador de parâmetro %1 sem valor.").arg(index + 1));
            Binds::One& one = b.params[k];
            const auto& s = values[static_cast<std::size_t>(index)].storage();
            // The default for NULL; the branches that have data replace it.
            SQLPOINTER data = &one.none;
            SQLLEN capacity = 0;
            if (const auto* i = std::get_if<std::int64_t>(&s)) {
                one.cType = SQL_C_SBIGINT;
                one.sqlType = SQL_BIGINT;
                one.size = 19;
                one.integer = *i;
                one.indicator = 0;
                data = &one.integer;
            } else if (const auto* d = std::get_if<double>(&s)) {
                one.cType = SQL_C_DOUBLE;
                one.sqlType = SQL_DOUBLE;
                one.size = 15;
                one.number = *d;
                one.indicator = 0;
                data = &one.number;
            } else if (const auto* dt = std::get_if<Value::DateTimeDays>(&s)) {
                // Some profiles keep dates as day numbers, and there the value goes as a plain
                // double. readColumn() does the reverse for a date field whose column is not of a
                // date type.
                if (profile->datesAsDays()) {
                    one.cType = SQL_C_DOUBLE;
                    one.sqlType = SQL_DOUBLE;
                    one.size = 15;
                    one.number = dt->days;
                    data = &one.number;
                } else {
                    one.cType = SQL_C_TYPE_TIMESTAMP;
                    one.sqlType = SQL_TYPE_TIMESTAMP;
                    one.timestamp = timestampOf(dt->days);
                    // A whole second binds as a plain date-time, which a DATE column compares
                    // with as it is.
                    one.size = one.timestamp.fraction ? 23 : 19;
                    // The size is the length of the written form: "2024-01-31 10:20:30" has 19
                    // characters, and ".500" makes it 23 with 3 decimals.
                    one.digits = one.timestamp.fraction ? 3 : 0;
                    data = &one.timestamp;
                }
                one.indicator = 0;
            } else if (const auto* t = std::get_if<QString>(&s); t && !t->isEmpty()) {
                one.cType = SQL_C_WCHAR;
                one.text = *t;
                one.sqlType = one.text.size() > kLongText ? SQL_LONGVARCHAR : SQL_VARCHAR;
                one.size = static_cast<SQLULEN>(one.text.size());
                // The size counts UTF-16 units but this length counts bytes: "abc" has size 3 and
                // indicator 6.
                one.indicator = static_cast<SQLLEN>(one.text.size() * 2);
                capacity = one.indicator;
                data = const_cast<ushort*>(one.text.utf16());
            } else if (const auto* x = std::get_if<Value::Decimal>(&s)) {
                // An exact number goes as its digits, which the server reads as a decimal.
                one.cType = SQL_C_CHAR;
                one.sqlType = SQL_NUMERIC;
                one.bytes = x->digits;
                // For "-12.50" the point is at index 3 of 6 characters, so the scale is 6 - 3 - 1
                // = 2. The precision counts digits alone, without sign and point, and is 4.
                const qsizetype point = one.bytes.indexOf('.');
                one.digits = static_cast<SQLSMALLINT>(point < 0 ? 0 : one.bytes.size() - point - 1);
                one.size = static_cast<SQLULEN>(
                    std::count_if(one.bytes.cbegin(), one.bytes.cend(), [](char c) { return c >= '0' && c <= '9'; }));
                one.indicator = static_cast<SQLLEN>(one.bytes.size());
                capacity = one.indicator;
                data = one.bytes.data();
            } else if (const auto* bytes = std::get_if<QByteArray>(&s)) {
                one.cType = SQL_C_BINARY;
                one.bytes = *bytes;
                one.sqlType = one.bytes.size() > kLongBinary ? SQL_LONGVARBINARY : SQL_VARBINARY;
                // An empty blob declares a size of 1 but a length of 0, so the server receives an
                // empty value and not a NULL.
                one.size = static_cast<SQLULEN>(std::max<qsizetype>(one.bytes.size(), 1));
                one.indicator = static_cast<SQLLEN>(one.bytes.size());
                capacity = one.indicator;
                data = one.bytes.isEmpty() ? static_cast<SQLPOINTER>(&one.none) : one.bytes.data();
            } else {
                // NULL, or Oracle's empty text: a VARCHAR NULL, which a server takes for
                // whatever its place asks.
                one.cType = SQL_C_CHAR;
                one.sqlType = SQL_VARCHAR;
                one.size = 1;
                one.indicator = SQL_NULL_DATA;
            }
            // Markers count from 1. The address of the indicator is kept by the driver too and
            // read when the statement runs.
            check(SQLBindParameter(p.handle, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT, one.cType, one.sqlType,
                                   one.size, one.digits, data, capacity, &one.indicator),
                  SQL_HANDLE_STMT, p.handle);
        }
    }

    // Takes, binds and runs a statement; on failure the statement is dropped (a plan the
    // server no longer holds is prepared afresh next time).
    std::unique_ptr<Prepared> run(const QString& sql, const std::vector<Value>& values, SQLRETURN* result = nullptr)
    {
        QString signature = signatureOf(values);
        std::unique_ptr<Prepared> p = take(sql, signature);
        try {
            Binds b;
            bind(*p, values, b);
            SQLRETURN rc = SQLExecute(p->handle);
            // SQL_NO_DATA is how ODBC 3 reports an UPDATE or DELETE that matched no row, so it
            // counts as a success. A retry is considered only if some value is a NULL.
            if (!ok(rc) && rc != SQL_NO_DATA && signature.contains(QLatin1Char('n'))) {
                // The state is read from the failed handle, so this has to come before the handle
                // is discarded.
                if (profile->retriesNullsAsText(primaryState(SQL_HANDLE_STMT, p->handle))) {
                    // A NULL the server could not type: sent again as text.
                    discard(std::move(p));
                    // The letter "u" gives the resent statement its own cache key and tells the
                    // profile to mark it differently: "in" becomes "iu". The values stay the same,
                    // and a second failure is final.
                    signature.replace(QLatin1Char('n'), QLatin1Char('u'));
                    // Should this throw, p is still empty from the move above, and the discard in
                    // the handler has nothing to do.
                    p = take(sql, signature);
                    bind(*p, values, b);
                    rc = SQLExecute(p->handle);
                }
            }
            if (!ok(rc) && rc != SQL_NO_DATA)
                throwDiagnostics(SQL_HANDLE_STMT, p->handle, context());
            if (result)
                *result = rc;
        } catch (...) {
            discard(std::move(p));
            throw;
        }
        return p;
    }

    // For statements without parameters that should leave no plan behind. The text goes to the
    // driver as it is, without a search for markers, and the handle is freed whether it succeeds
    // or not.
    void execDirect(const QString& sql) override
    {
        SQLHSTMT h = SQL_NULL_HSTMT;
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h), SQL_HANDLE_DBC, dbc);
        const SQLRETURN rc = SQLExecDirectW(h, const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS);
        if (!ok(rc) && rc != SQL_NO_DATA) {
            try {
                throwDiagnostics(SQL_HANDLE_STMT, h, context());
            } catch (...) {
                SQLFreeHandle(SQL_HANDLE_STMT, h);
                throw;
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, h);
    }

    // An item the driver cannot supply gives an empty string and no error, since what is asked for
    // here is descriptive.
    QString info(SQLUSMALLINT what) const
    {
        SQLWCHAR buf[256] = {};
        SQLSMALLINT len = 0;
        if (!ok(SQLGetInfoW(dbc, what, buf, sizeof(buf), &len)))
            return {};
        // SQLGetInfoW reports bytes, hence the division: 20 bytes are 10 characters. The limit of
        // 255 leaves out the terminator.
        return fromWide(buf, std::min<qsizetype>(len / 2, 255));
    }

    // Defined further down, because it reads its rows with OdbcCursor, which in turn needs the
    // complete Impl.
    std::vector<std::vector<QString>> catalogRows(const char* sql, const std::vector<QString>& values) override;

    QString reportedUser() const override { return info(SQL_USER_NAME); }

    // With manual commit, what ran so far sits in an open transaction, and a later rollback would
    // undo it unless it is committed here. Under autocommit there is nothing to end.
    void commitSetup() override
    {
        if (!autoCommit)
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    }
};

namespace {

// Reads the rows of one executed statement, forwards only. It owns the statement until the rows
// end, a call fails or the cursor is destroyed; an empty st_ means that there is nothing more to
// read.
class OdbcCursor final : public Cursor {
public:
    OdbcCursor(std::shared_ptr<OdbcConnection::Impl> impl, std::unique_ptr<Prepared> st,
               const std::vector<ColumnDesc>& hints)
        : impl_(impl), st_(std::move(st))
    {
        // The destructor does not run for an object whose constructor throws, so the handle must
        // be freed here.
        try {
            describe(*impl, hints);
        } catch (...) {
            OdbcConnection::Impl::discard(std::move(st_));
            throw;
        }
    }

    ~OdbcCursor() override { finish(); }

    const std::vector<ColumnDesc>& columns() const override { return columns_; }

    bool fetch(std::vector<Value>& row) override
    {
        row.resize(columns_.size());
        return fetchInto(row.data());
    }

    // The caller provides room for as many values as columns() lists; fetch() does so by resizing
    // its vector.
    bool fetchInto(Value* row) override
    {
        // Asking again after the last row is allowed and keeps answering false without calling the
        // driver.
        if (!st_)
            return false;
        // Detects a closed connection and, while the row is being read, keeps an open one from
        // being destroyed.
        auto impl = impl_.lock();
        if (!impl)
            throw Error(ErrorCode::Connection, QStringLiteral("A conexão ODBC desta consulta já foi fechada."));
        const SQLRETURN rc = SQLFetch(st_->handle);
        if (rc == SQL_NO_DATA) {
            // The statement returns to the cache at the last row, not when the cursor is
            // destroyed, so the next query with the same key can use it.
            finish();
            return false;
        }
        if (!ok(rc))
            fail(*impl);
        // Columns are read from left to right, once each: many drivers allow SQLGetData in no
        // other order.
        for (std::size_t c = 0; c < columns_.size(); ++c)
            readColumn(*impl, static_cast<SQLUSMALLINT>(c + 1), columns_[c].type, sqlTypes_[c], row[c]);
        return true;
    }

private:
    void describe(OdbcConnection::Impl& impl, const std::vector<ColumnDesc>& hints)
    {
        SQLSMALLINT n = 0;
        impl.check(SQLNumResultCols(st_->handle, &n), SQL_HANDLE_STMT, st_->handle);
        columns_.reserve(static_cast<std::size_t>(n));
        sqlTypes_.reserve(static_cast<std::size_t>(n));
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            SQLWCHAR name[256] = {};
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            impl.check(SQLDescribeColW(st_->handle, static_cast<SQLUSMALLINT>(i), name, 256, &nameLen, &type, &size,
                                       &digits, &nullable),
                       SQL_HANDLE_STMT, st_->handle);
            ColumnDesc c;
            c.name = fromWide(name, std::min<qsizetype>(nameLen, 255));
            c.type = fieldTypeOf(type);
            const auto h = static_cast<std::size_t>(i - 1);
            // Hints go by position and may be fewer than the columns. An Unknown type or an empty
            // name in a hint leaves what the driver reported.
            if (h < hints.size()) {
                if (hints[h].type != FieldType::Unknown)
                    c.type = hints[h].type;
                if (!hints[h].name.isEmpty())
                    c.name = hints[h].name;
            }
            columns_.push_back(std::move(c));
            // The driver's own type is kept even where a hint replaced the field type, because
            // readColumn() needs both: one for how to ask, the other for what to deliver.
            sqlTypes_.push_back(type);
        }
        // A statement without result columns has no rows to fetch, so it is given back at once and
        // the first fetch answers false.
        if (n == 0)
            finish();
    }

    // Leaves st_ empty, so a cursor that has failed answers false if it is asked again, and the
    // failed statement does not return to the cache.
    [[noreturn]] void fail(OdbcConnection::Impl& impl)
    {
        try {
            throwDiagnostics(SQL_HANDLE_STMT, st_->handle, impl.context());
        } catch (...) {
            OdbcConnection::Impl::discard(std::move(st_));
            throw;
        }
    }

    // Gives the statement back to the connection's cache once its rows are read.
    void finish()
    {
        // Called at the last row and again by the destructor; the second call finds nothing left
        // to do.
        if (!st_)
            return;
        if (auto impl = impl_.lock())
            impl->release(std::move(st_));
        else
            st_.reset();  // its handle went with the connection
    }

    // For values that fit in one call. A NULL is not an error and shows in ind alone, so callers
    // must look there before they use the buffer.
    void getData(OdbcConnection::Impl& impl, SQLUSMALLINT col, SQLSMALLINT cType, SQLPOINTER buf, SQLLEN cap,
                 SQLLEN* ind)
    {
        const SQLRETURN rc = SQLGetData(st_->handle, col, cType, buf, cap, ind);
        if (!ok(rc))
            fail(impl);
    }

    // Reads a long value in pieces; false for NULL.
    template <typename Unit>
    bool getLong(OdbcConnection::Impl& impl, SQLUSMALLINT col, SQLSMALLINT cType, std::vector<Unit>& out)
    {
        // Clearing keeps the capacity, so the buffer the cursor passes in is reused from row to
        // row.
        out.clear();
        // The driver ends a piece of text with a null character, which takes up room but is not
        // data. Binary pieces have none.
        const std::size_t terminator = cType == SQL_C_BINARY ? 0 : 1;
        std::vector<Unit> buf(1024);
        for (;;) {
            SQLLEN ind = 0;
            const auto cap = static_cast<SQLLEN>(buf.size() * sizeof(Unit));
            const SQLRETURN rc = SQLGetData(st_->handle, col, cType, buf.data(), cap, &ind);
            // After at least one piece this means that the value was already complete.
            if (rc == SQL_NO_DATA)
                return true;
            if (!ok(rc))
                fail(impl);
            if (ind == SQL_NULL_DATA)
                return false;
            // A success with information can be some other warning, so the length must also show
            // that the piece was cut. For 3000 characters and 1024 units, ind is 6000 and over
            // 2046, so 1023 units are kept and the reading goes on.
            const bool more = rc == SQL_SUCCESS_WITH_INFO
                              && (ind == SQL_NO_TOTAL || ind > cap - static_cast<SQLLEN>(terminator * sizeof(Unit)));
            if (!more) {
                out.insert(out.end(), buf.begin(), buf.begin() + ind / static_cast<SQLLEN>(sizeof(Unit)));
                return true;
            }
            out.insert(out.end(), buf.begin(), buf.end() - static_cast<std::ptrdiff_t>(terminator));
            // A known length worth more than a doubling is used directly: 3000 characters ask for
            // 3001 units, and the second call then brings the remaining 1977. The jump stops at
            // 4194304 units, and doubling ends once the buffer has reached 1048576.
            if (ind != SQL_NO_TOTAL && static_cast<std::size_t>(ind) / sizeof(Unit) + terminator > buf.size() * 2)
                buf.resize(std::min<std::size_t>(static_cast<std::size_t>(ind) / sizeof(Unit) + terminator, 1 << 22));
            else if (buf.size() < (1 << 20))
                buf.resize(buf.size() * 2);
        }
    }

    // The field type decides which kind of value comes out, the SQL type how the driver is asked
    // for it. Blobs, and binary columns wanted as text, leave the switch and are read as bytes at
    // the end.
    void readColumn(OdbcConnection::Impl& impl, SQLUSMALLINT col, FieldType kind, SQLSMALLINT sqlType, Value& into)
    {
        SQLLEN ind = 0;
        switch (kind) {
        case FieldType::Integer: {
            if (isIntegerType(sqlType)) {
                std::int64_t v = 0;
                getData(impl, col, SQL_C_SBIGINT, &v, 0, &ind);
                if (ind == SQL_NULL_DATA)
                    into.assignNull();
                else
                    into.assignInteger(v);
                return;
            }
            // A column that is not an integer type but is wanted as Integer: 7.0 becomes the
            // integer 7, while 7.5 stays a number and loses nothing. The limit of 9.2e18 lies just
            // below 2^63, beyond which the cast would overflow.
            double d = 0;
            getData(impl, col, SQL_C_DOUBLE, &d, 0, &ind);
            if (ind == SQL_NULL_DATA)
                into.assignNull();
            else if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
                into.assignInteger(static_cast<std::int64_t>(d));
            else
                into.assignNumber(d);
            return;
        }
        case FieldType::Float: {
            if (sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL) {
                // Read as its digits, so that a number a double does not hold keeps them all.
                char digits[512];
                getData(impl, col, SQL_C_CHAR, digits, sizeof digits, &ind);
                if (ind == SQL_NULL_DATA) {
                    into.assignNull();
                    return;
                }
                // getData() lets a cut value pass as a success, so the length must be tested here.
                // The buffer holds 511 characters and the terminator; anything longer is refused
                // instead of being delivered with digits missing.
                if (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof digits))
                    throw Error(ErrorCode::TypeMismatch,
                                QStringLiteral("O servidor devolveu um número de dígitos demais."));
                const auto n = static_cast<qsizetype>(ind);
                // A text that assignExactNumber() refuses is still delivered, as the nearest
                // double.
                try {
                    into.assignExactNumber(digits, n);
                } catch (const Error&) {
                    into.assignNumber(format::parsePlainDouble(digits));
                }
                return;
            }
            double d = 0;
            getData(impl, col, SQL_C_DOUBLE, &d, 0, &ind);
            if (ind == SQL_NULL_DATA)
                into.assignNull();
            else
                into.assignNumber(d);
            return;
        }
        case FieldType::Date:
        case FieldType::DateTime: {
            // A plain DATE column is asked for as a timestamp too; ODBC then sets the time to
            // zero, and one path serves both types.
            if (isDateType(sqlType)) {
                SQL_TIMESTAMP_STRUCT ts{};
                getData(impl, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &ind);
                if (ind == SQL_NULL_DATA)
                    into.assignNull();
                else
                    into.assignDateTime(daysOf(ts));
                return;
            }
            // The column has no date type, so its number is taken as the count of days that bind()
            // writes when the profile keeps dates that way.
            double d = 0;
            getData(impl, col, SQL_C_DOUBLE, &d, 0, &ind);
            if (ind == SQL_NULL_DATA)
                into.assignNull();
            else
                into.assignDateTime(d);
            return;
        }
        case FieldType::Blob: break;
        case FieldType::String:
        case FieldType::Unknown:
            if (!isBinaryType(sqlType)) {
                if (!getLong(impl, col, SQL_C_WCHAR, wideBuf_)) {
                    into.assignNull();
                    return;
                }
                const QByteArray utf8 = QStringView(reinterpret_cast<const QChar*>(wideBuf_.data()),
                                                    static_cast<qsizetype>(wideBuf_.size()))
                                            .toUtf8();
                into.assignText(utf8.constData(), utf8.size());
                return;
            }
            break;
        }
        if (!getLong(impl, col, SQL_C_BINARY, byteBuf_)) {
            into.assignNull();
            return;
        }
        into.assignBlob(byteBuf_.data(), static_cast<qsizetype>(byteBuf_.size()));
    }

    std::weak_ptr<OdbcConnection::Impl> impl_;
    std::unique_ptr<Prepared> st_;
    std::vector<ColumnDesc> columns_;
    // Runs parallel to columns_: the same index, the same column.
    std::vector<SQLSMALLINT> sqlTypes_;
    std::vector<SQLWCHAR> wideBuf_;
    std::vector<char> byteBuf_;
};

bool isDdl(const QString& sql)
{
    // Nine characters are enough for the longest word tested, TRUNCATE, and spare turning a long
    // statement into upper case.
    const QString head = sql.trimmed().left(9).toUpper();
    return head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("DROP"))
           || head.startsWith(QLatin1String("ALTER")) || head.startsWith(QLatin1String("TRUNCATE"))
           || head.startsWith(QLatin1String("GRANT")) || head.startsWith(QLatin1String("REVOKE"));
}

}  // namespace

std::vector<std::vector<QString>> OdbcConnection::Impl::catalogRows(const char* sql, const std::vector<QString>& values)
{
    std::vector<Value> texts;
    for (const QString& v : values)
        texts.push_back(Value::text(v));
    // Every cell read as text (the catalog statements have at most four columns).
    const std::vector<ColumnDesc> asText(4, ColumnDesc{QString(), FieldType::String});
    // shared_from_this() works even while OdbcConnection's constructor is still running, because
    // Impl is already owned by its shared_ptr by then. The cursor gives the statement back after
    // the last row or when it is destroyed.
    OdbcCursor cursor(shared_from_this(), run(QString::fromUtf8(sql), texts), asText);
    std::vector<std::vector<QString>> out;
    std::vector<Value> row;
    while (cursor.fetch(row)) {
        std::vector<QString> cells;
        for (const Value& v : row)
            cells.push_back(v.asString());
        out.push_back(std::move(cells));
    }
    return out;
}

std::unique_ptr<DriverConnection> OdbcDriver::open(const ParamList& params)
{
    return std::make_unique<OdbcConnection>(params);
}

OdbcConnection::OdbcConnection(const ParamList& params) : impl_(std::make_shared<Impl>())
{
    Impl& d = *impl_;
    // Set before anything can run a statement, since take() and bind() rely on the profile without
    // testing for it.
    d.profile = profileOf(params.value(QStringLiteral("DIALECT")), d);
    d.password = params.value(QStringLiteral("PASSWORD"));
    const QString mode = params.value(QStringLiteral("SQLPASSTHRU MODE")).trimmed().toUpper();
    // Two modes turn autocommit off; another value, or none, leaves it on.
    d.autoCommit = !(mode == QLatin1String("SHARED NOAUTOCOMMIT") || mode == QLatin1String("NOT SHARED"));
    const QString target = connectionString(params);
    if (target.isEmpty())
        throw Error(
            ErrorCode::Connection,
            QStringLiteral(
                "Informe a fonte de dados ODBC (parâmetro SERVER NAME com o nome do DSN, ou CONNECTION STRING)."));
    // A missing, unreadable or negative number gives 30 seconds. Zero is kept, and for ODBC it
    // means waiting without a limit.
    bool timeoutOk = false;
    int timeout = params.value(QStringLiteral("LOGIN TIMEOUT")).trimmed().toInt(&timeoutOk);
    if (!timeoutOk || timeout < 0)
        timeout = 30;

    const ErrorContext connecting = d.context(true);
    // No handle exists yet that could be asked for diagnostics, so the message is a fixed one.
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d.env)))
        throw Error(ErrorCode::Connection, QStringLiteral("O gerenciador de drivers ODBC não pôde ser iniciado."));
    // ODBC requires the version before a connection handle can be allocated. It also settles the
    // SQLSTATE values and the use of SQL_NO_DATA on which the error handling here depends.
    SQLSetEnvAttr(d.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, d.env, &d.dbc)))
        throwDiagnostics(SQL_HANDLE_ENV, d.env, connecting);
    // Takes effect only if it is set before connecting.
    SQLSetConnectAttrW(d.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0);
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnectW(d.dbc, nullptr, const_cast<SQLWCHAR*>(wide(target)), SQL_NTS, out, 1024,
                                           &outLen, SQL_DRIVER_NOPROMPT);
    // The completed string may hold the password: it is not kept.
    std::fill(std::begin(out), std::end(out), SQLWCHAR(0));
    if (!ok(rc))
        throwDiagnostics(SQL_HANDLE_DBC, d.dbc, connecting);
    // Set before the next step that can throw, so that a failure while the session is being set up
    // still disconnects.
    d.connected = true;
    const SQLRETURN ac = SQLSetConnectAttrW(d.dbc, SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                                d.autoCommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                            0);
    d.check(ac, SQL_HANDLE_DBC, d.dbc);
    d.product = d.info(SQL_DBMS_NAME);
    // Comes last, because the profile may run statements and needs the connection open and the
    // commit mode settled. What it returns becomes userName().
    d.user = d.profile->startSession(d, params.value(QStringLiteral("USER NAME")));
}

OdbcConnection::~OdbcConnection() = default;

sql::Dialect OdbcConnection::dialect() const { return impl_->profile->dialect(); }

std::unique_ptr<Cursor> OdbcConnection::query(const QString& targetSql, const std::vector<Value>& values,
                                              const std::vector<ColumnDesc>& columnHints)
{
    // The executed statement passes straight to the cursor, which gives it back to the cache when
    // its rows are done.
    return std::make_unique<OdbcCursor>(impl_, impl_->run(targetSql, values), columnHints);
}

long long OdbcConnection::execute(const QString& targetSql, const std::vector<Value>& values)
{
    if (isDdl(targetSql)) {
        // Not prepared: a plan of it would outlive what it changed.
        if (!values.empty())
            throw Error(ErrorCode::General, QStringLiteral("Instruções de definição de dados não aceitam parâmetros."));
        // Idle plans and catalog entries are dropped before the change, so this holds even if the
        // statement fails. The catalog is dropped once more afterwards, in case something was read
        // while the old definitions still stood.
        impl_->forgetPrepared();
        impl_->invalidate();
        impl_->execDirect(targetSql);
        impl_->invalidate();
        return 0;
    }
    SQLRETURN rc = SQL_SUCCESS;
    std::unique_ptr<Prepared> p = impl_->run(targetSql, values, &rc);
    SQLLEN count = 0;
    // After SQL_NO_DATA no row was touched and the count stays 0 without asking the driver.
    if (rc != SQL_NO_DATA && !ok(SQLRowCount(p->handle, &count)))
        count = 0;
    impl_->release(std::move(p));
    // Drivers answer -1 when they do not know the number of rows; callers get 0 for that.
    return count > 0 ? count : 0;
}

void OdbcConnection::commit()
{
    // Under autocommit the server has already committed the statement, so the call does nothing
    // and is no error.
    if (!impl_->autoCommit)
        impl_->check(SQLEndTran(SQL_HANDLE_DBC, impl_->dbc, SQL_COMMIT), SQL_HANDLE_DBC, impl_->dbc);
}

void OdbcConnection::rollback()
{
    // Likewise without effect under autocommit, where no open transaction is left to undo.
    if (!impl_->autoCommit)
        impl_->check(SQLEndTran(SQL_HANDLE_DBC, impl_->dbc, SQL_ROLLBACK), SQL_HANDLE_DBC, impl_->dbc);
}

QString OdbcConnection::userName() const { return impl_->user; }

bool OdbcConnection::autoCommit() const { return impl_->autoCommit; }

QString OdbcConnection::serverProduct() const { return impl_->product; }

// Counts the idle statements; one that a cursor is still reading is not among them.
int OdbcConnection::preparedCount() const { return static_cast<int>(impl_->idle.size()); }

void OdbcConnection::invalidateCatalog()
{
    // The plans go together with the catalog, since both may describe tables as they were before
    // the change.
    impl_->forgetPrepared();
    impl_->invalidate();
}

QByteArray OdbcConnection::catalogKey() const { return impl_->profile->catalogKey(); }

std::optional<std::vector<sql::CatalogColumn>> OdbcConnection::columns(const QString& schema,
                                                                       const QString& table) const
{
    return impl_->profile->catalog().columns(schema, table);
}

QString OdbcConnection::physicalName(const QString& schema, const QString& table) const
{
    return impl_->profile->catalog().physicalName(schema, table);
}

FieldType OdbcConnection::functionType(const QString& dottedName) const
{
    return impl_->profile->catalog().functionType(dottedName);
}

}  // namespace platform::db::odbc
