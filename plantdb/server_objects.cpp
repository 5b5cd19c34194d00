#include "plantdb/server_objects.h"

#include "platform/db/sqlite/server_objects.h"
#include "platform/db/sqlite/session_state.h"
#include "platform/format/day_count.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using platform::db::sqlite::SessionState;

namespace plantdb {

namespace {

// What one connection remembers between calls of its server objects.
struct ConnectionState {
    sqlite3* db = nullptr;
    SessionState* session = nullptr;
    std::optional<double> empresa;  // KORVO.PKG_KORVO's package variable
};

using StatePtr = std::shared_ptr<ConnectionState>;

ConnectionState& stateOf(sqlite3_context* ctx) { return **static_cast<StatePtr*>(sqlite3_user_data(ctx)); }

QString textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    if (s.isEmpty()) {  // Oracle has no empty string
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context* ctx, double v)
{
    if (std::fabs(v) < 9.0e15 && v == std::trunc(v))
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    else
        sqlite3_result_double(ctx, v);
}

// Reads a numeric argument the way Oracle converts it; nullopt for NULL, throws for text
// that is no number.
std::optional<double> numberArg(sqlite3_value* v)
{
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    default: throw std::runtime_error("ORA-01722: número inválido");
    }
}

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    void bind(int i, sqlite3_int64 v) { sqlite3_bind_int64(stmt_, i, v); }
    void reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    double number(int col) const { return sqlite3_column_double(stmt_, col); }
    sqlite3_int64 integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    QString text(int col) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs a function body; C++ exceptions become SQLite errors carrying their text.
template <typename F>
void guarded(sqlite3_context* ctx, F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

QString sessionUser(const ConnectionState& st) { return st.session ? st.session->user.toUpper() : QString(); }

bool tableExists(sqlite3* db, const char* name)
{
    Statement q(db, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?1");
    q.bind(1, QString::fromUtf8(name));
    return q.step();
}

std::optional<double> setting(sqlite3* db, const char* name)
{
    if (!tableExists(db, "PLANTDB_SETTINGS"))
        return std::nullopt;
    Statement q(db, "SELECT VALUE FROM \"PLANTDB_SETTINGS\" WHERE NAME = ?1");
    q.bind(1, QString::fromUtf8(name));
    if (!q.step() || q.isNull(0))
        return std::nullopt;
    bool ok = false;
    const double v = q.text(0).trimmed().toDouble(&ok);
    if (!ok)
        throw std::runtime_error(std::string("PLANTDB_SETTINGS: ") + name + " is no number");
    return v;
}

// --- the functions -------------------------------------------------------------------

void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        stateOf(ctx).empresa = numberArg(argv[0]);
        sqlite3_result_null(ctx);
    });
}

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto& e = stateOf(ctx).empresa;
    if (e)
        resultNumber(ctx, *e);
    else
        sqlite3_result_null(ctx);
}

void setNlsParameters(sqlite3_context* ctx, int, sqlite3_value**)
{
    if (SessionState* s = stateOf(ctx).session) {
        s->nlsDateFormat = QStringLiteral("DD/MM/YYYY");
        s->nlsNumericCharacters = QStringLiteral(",.");
        s->nlsDateLanguage = QStringLiteral("BRAZILIAN PORTUGUESE");
        s->nlsCurrency = QStringLiteral("R$");
    }
    sqlite3_result_null(ctx);
}

void permissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        ConnectionState& st = stateOf(ctx);
        const auto empresa = numberArg(argv[0]);
        const QString user = sessionUser(st);
        if (!empresa || user.isEmpty()) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        Statement q(st.db,
                    "SELECT 1 FROM \"KORVO__USUARIO_EMPRESA\" WHERE UPPER(USERNAME) = ?1 AND CODIGO_EMPRESA = ?2");
        q.bind(1, user);
        q.bind(2, *empresa);
        sqlite3_result_int(ctx, q.step() ? 1 : 0);
    });
}

void mensagemErro(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, errorMessageText(textArg(argv[0])));
}

void reformataCodRastreabilidade(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString code = textArg(argv[1]);
        const auto empresa = numberArg(argv[0]);
        if (!empresa) {
            resultText(ctx, code);
            return;
        }
        // The mask is read once per statement when the company is a constant (a bound
        // :EMPRESA, as the report passes it): SQLite keeps it as auxiliary data of that
        // argument until the statement ends, so a report row never sees another mask than
        // the row before it, and a later statement sees any change.
        if (const auto* cached = static_cast<const QString*>(sqlite3_get_auxdata(ctx, 0))) {
            resultText(ctx, reformatTraceabilityCode(code, *cached));
            return;
        }
        ConnectionState& st = stateOf(ctx);
        Statement q(st.db,
                    "SELECT MASCARA_RASTREABILIDADE FROM \"KORVO_PCP__PARAMETROS_PCP\" WHERE CODIGO_EMPRESA = ?1");
        q.bind(1, *empresa);
        QString mask;
        if (q.step() && !q.isNull(0))
            mask = q.text(0);
        sqlite3_set_auxdata(ctx, 0, new QString(mask), [](void* p) { delete static_cast<QString*>(p); });
        resultText(ctx, reformatTraceabilityCode(code, mask));
    });
}

void gravaInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    guarded(ctx, [&] {
        ConnectionState& st = stateOf(ctx);
        Statement ids(st.db, "SELECT rowid FROM \"KORVO_FIS__CONTABILIZACAO_PENDENTE\" "
                             "WHERE (?1 IS NULL OR CODIGO_EMPRESA = ?1) "
                             "AND (USUARIO IS NULL OR UPPER(USUARIO) = ?2) "
                             "ORDER BY ID_CONTABILIZACAO");
        if (st.empresa)
            ids.bind(1, *st.empresa);
        ids.bind(2, sessionUser(st));
        std::vector<sqlite3_int64> sources;
        while (ids.step())
            sources.push_back(ids.integer(0));
        Statement insert(st.db, "INSERT INTO temp.\"KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO\" "
                                "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO "
                                "FROM \"KORVO_FIS__CONTABILIZACAO_PENDENTE\" WHERE rowid = ?1");
        for (sqlite3_int64 src : sources) {
            insert.reset();
            insert.bind(1, src);
            insert.step();
        }
        sqlite3_result_int(ctx, int(sources.size()));
    });
}

void zeraInconsistencia(sqlite3_context* ctx, int, sqlite3_value**)
{
    guarded(ctx, [&] {
        ConnectionState& st = stateOf(ctx);
        // The table is this connection's own: everything in it was recorded here.
        Statement del(st.db, "DELETE FROM temp.\"KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO\"");
        del.step();
        sqlite3_result_int(ctx, sqlite3_changes(st.db));
    });
}

void sysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    guarded(ctx, [&] {
        ConnectionState& st = stateOf(ctx);
        if (const auto fixed = setting(st.db, "SERVER_CLOCK_FIXED_DAYS")) {
            sqlite3_result_double(ctx, *fixed);
            return;
        }
        const double offset = setting(st.db, "SERVER_CLOCK_OFFSET_DAYS").value_or(0.0);
        const QDateTime now = QDateTime::currentDateTime();
        const long long localSeconds = static_cast<long long>(platform::format::daysOf(now.date())) * 86400LL
                                       + now.time().msecsSinceStartOfDay() / 1000;
        const long long seconds = localSeconds + std::llround(offset * 86400.0);
        sqlite3_result_double(ctx, double(seconds) / 86400.0);
    });
}

struct FunctionDef {
    const char* name;
    int args;
    int flags;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

constexpr int kVolatile = SQLITE_UTF8;
constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

const FunctionDef kFunctions[] = {
    {"KORVO.PKG_KORVO.SET_EMPRESA", 1, kVolatile, setEmpresa},
    {"KORVO.PKG_KORVO.GET_EMPRESA", 0, kVolatile, getEmpresa},
    {"KORVO.SET_NLS_PARAMETERS", 0, kVolatile, setNlsParameters},
    {"KORVO.PERMISSAO_EMPRESA", 1, kVolatile, permissaoEmpresa},
    {"KORVO.PKG_ERRO.MENSAGEM_ERRO", 1, kPure, mensagemErro},
    {"KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE", 2, kVolatile, reformataCodRastreabilidade},
    {"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", 0, kVolatile, gravaInconsistencia},
    {"KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", 0, kVolatile, zeraInconsistencia},
    {"ora_sysdate", 0, kVolatile, sysdate},
};

void destroyStateBox(void* p) { delete static_cast<StatePtr*>(p); }

// Physical name "SCHEMA__NAME" as the Oracle name SCHEMA.NAME, for messages.
QString oracleName(QString physical)
{
    physical.remove(QLatin1Char('"'));
    return physical.replace(QStringLiteral("__"), QStringLiteral("."));
}

}  // namespace

QString reformatTraceabilityCode(const QString& code, const QString& mask)
{
    const qsizetype places = mask.count(QLatin1Char('#'));
    if (places == 0 || code.size() != places)
        return code;  // no mask, or a code of another shape: printed as it is
    QString out;
    out.reserve(mask.size());
    qsizetype next = 0;
    for (const QChar m : mask)
        out += m == QLatin1Char('#') ? code.at(next++) : m;
    return out;
}

QString errorMessageText(const QString& raw)
{
    // Application errors raised by the server's own code carry the text meant for the user.
    static const QRegularExpression appError(QStringLiteral("ORA-20\\d{3}:\\s*([^\\r\\n]*)"));
    if (const auto m = appError.match(raw); m.hasMatch()) {
        const QString text = m.captured(1).trimmed();
        if (!text.isEmpty())
            return text;
    }

    static const QRegularExpression noTable(QStringLiteral("no such (?:table|view): (\\S+)"));
    if (const auto m = noTable.match(raw); m.hasMatch())
        return QStringLiteral("Tabela ou visão inexistente: %1.").arg(oracleName(m.captured(1)));
    static const QRegularExpression noColumn(QStringLiteral("no such column: (\\S+)"));
    if (const auto m = noColumn.match(raw); m.hasMatch())
        return QStringLiteral("Coluna inexistente: %1.").arg(oracleName(m.captured(1)));
    static const QRegularExpression notNull(QStringLiteral("NOT NULL constraint failed: (\\S+)"));
    if (const auto m = notNull.match(raw); m.hasMatch())
        return QStringLiteral("Campo obrigatório não preenchido: %1.").arg(oracleName(m.captured(1)));

    struct Rule {
        const char* pattern;  // regular expression, case-insensitive
        const char16_t* text;
    };
    static const Rule rules[] = {
        {"ORA-00001|UNIQUE constraint failed|PRIMARY KEY constraint failed",
         u"Registro duplicado: já existe um registro com esta chave."},
        {"ORA-01722|invalid number", u"Número inválido."},
        {"ORA-00942|table or view does not exist", u"Tabela ou visão inexistente."},
        {"ORA-00904|invalid identifier", u"Identificador inválido (coluna inexistente)."},
        {"ORA-0311[34]|ORA-03135|ORA-12541|ORA-12560|ORA-12170|ORA-01012|lost connection|connection lost|"
         "not connected|server closed the connection|connection (?:is )?closed",
         u"A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente."},
        {"ORA-02292|FOREIGN KEY constraint failed",
         u"Não é possível concluir a operação: existem registros dependentes deste registro."},
        {"ORA-02291", u"Registro relacionado não encontrado."},
        {"ORA-01400|ORA-01407|NOT NULL constraint failed", u"Campo obrigatório não preenchido."},
        {"ORA-12899|ORA-01438|ORA-01401|value too large|string or blob too big|too big",
         u"Valor maior que o permitido para o campo."},
        {"ORA-01476|divisor is equal to zero|division by zero", u"Divisão por zero."},
        {"ORA-0184[37]|ORA-01858|ORA-01861|ORA-01830|ORA-01839", u"Data inválida."},
        {"ORA-00054|database is locked|database table is locked",
         u"Registro bloqueado por outro usuário. Tente novamente em instantes."},
        {"ORA-01017", u"Usuário ou senha inválidos."},
        {"CHECK constraint failed", u"Valor não permitido para o campo."},
    };
    for (const Rule& r : rules) {
        const QRegularExpression re(QString::fromUtf8(r.pattern), QRegularExpression::CaseInsensitiveOption);
        if (re.match(raw).hasMatch())
            return QString::fromUtf16(r.text);
    }
    return raw;
}

double daysOf(int year, int month, int day, int hour, int minute, int second)
{
    return platform::format::daysOf(QDate(year, month, day), QTime(hour, minute, second));
}

void installServerObjects(sqlite3* db, SessionState* state)
{
    char* err = nullptr;
    // Tables private to the connection: the host's hand-off and the accounting
    // inconsistencies of the session's failed postings (a file made before the latter moved
    // here may still hold a shared table of the same name: unqualified names find this one).
    const char* ddl =
        "CREATE TEMP TABLE IF NOT EXISTS \"KORVO__KORVO_SESSION\" ("
        "NAME VARCHAR2(100), C_VALUE VARCHAR2(4000), N_VALUE NUMBER, D_VALUE DATE);"
        "CREATE TEMP TABLE IF NOT EXISTS \"KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO\" ("
        "CODIGO_EMPRESA NUMBER(4), DATA DATE, CHAVE NUMBER(10), ESPECIE VARCHAR2(30), DOCUMENTO VARCHAR2(30), "
        "DESCRICAO_ERRO VARCHAR2(4000))";
    if (sqlite3_exec(db, ddl, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error("plant database: " + message);
    }

    auto shared = std::make_shared<ConnectionState>();
    shared->db = db;
    shared->session = state;
    for (const FunctionDef& f : kFunctions) {
        auto* box = new StatePtr(shared);
        // SQLite calls the destructor also when the registration fails.
        if (sqlite3_create_function_v2(db, f.name, f.args, f.flags, box, f.fn, nullptr, nullptr, destroyStateBox)
            != SQLITE_OK)
            throw std::runtime_error(std::string("plant database: cannot register ") + f.name + ": "
                                     + sqlite3_errmsg(db));
    }
}

void registerServerObjects()
{
    using platform::db::FieldType;
    using platform::db::sqlite::registerServerFunctionType;
    registerServerFunctionType(QStringLiteral("KORVO.PKG_KORVO.GET_EMPRESA"), FieldType::Float);
    registerServerFunctionType(QStringLiteral("KORVO.PERMISSAO_EMPRESA"), FieldType::Float);
    registerServerFunctionType(QStringLiteral("KORVO.PKG_ERRO.MENSAGEM_ERRO"), FieldType::String);
    registerServerFunctionType(QStringLiteral("KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE"),
                               FieldType::String);
    platform::db::sqlite::registerServerObjects("plantdb", [](sqlite3* db, SessionState* state) {
        plantdb::installServerObjects(db, state);
    });
}

}  // namespace plantdb
