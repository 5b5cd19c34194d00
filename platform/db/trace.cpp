#include "platform/db/trace.h"

#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <mutex>

namespace platform::db {
namespace {

std::mutex g_mutex;
std::FILE* g_to = nullptr;
bool g_owned = false;  // opened from the environment: closed when replaced
std::atomic<bool> g_on{false};
std::atomic<long long> g_next{1};
std::once_flag g_fromEnvironment;

void readEnvironment()
{
    std::call_once(g_fromEnvironment, [] {
        const QByteArray target = qgetenv("KORVO_SQL_TRACE");
        if (target.isEmpty())
            return;
        std::lock_guard lock(g_mutex);
        if (g_to)
            return;
        if (target == "-") {
            g_to = stderr;
        } else if ((g_to = std::fopen(target.constData(), "a"))) {
            g_owned = true;
        } else {
            std::fprintf(stderr, "KORVO_SQL_TRACE: não foi possível abrir %s para gravar o rastro das instruções.\n",
                         target.constData());
            return;
        }
        g_on = true;
    });
}

void write(const QString& text)
{
    std::lock_guard lock(g_mutex);
    if (!g_to)
        return;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), g_to);
    std::fflush(g_to);
}

QString milliseconds(const QElapsedTimer& t)
{
    return QString::number(t.nsecsElapsed() / 1e6, 'f', 1).replace(u'.', u',') + QStringLiteral(" ms");
}

bool namesSecret(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("SENHA|PASSW|PWD|SECRET"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

}  // namespace

void setStatementTrace(std::FILE* to)
{
    readEnvironment();  // what the environment asks for is replaced, not opened later
    std::lock_guard lock(g_mutex);
    if (g_owned && g_to && g_to != to)
        std::fclose(g_to);
    g_owned = false;
    g_to = to;
    g_on = to != nullptr;
}

bool statementTraceOn()
{
    readEnvironment();
    return g_on.load(std::memory_order_relaxed);
}

QString traceText(const QString& sql)
{
    // IDENTIFIED BY "x" / 'x' / x and PASSWORD 'x' (role and user statements).
    static const QRegularExpression secret(
        QStringLiteral("\\b(IDENTIFIED\\s+BY|PASSWORD)(\\s+)(\"(?:[^\"]|\"\")*\"|'(?:[^']|'')*'|[^\\s;,)]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = sql.trimmed();
    out.replace(secret, QStringLiteral("\\1\\2***"));
    return out;
}

QString traceValue(const QString& name, const Value& v)
{
    if (namesSecret(name))
        return QStringLiteral("***");
    if (v.isNull())
        return QStringLiteral("nulo");
    if (v.isText())
        return u'\'' + v.asString().replace(u'\'', QStringLiteral("''")) + u'\'';
    if (v.isDateTime())
        return QStringLiteral("data ") + v.asString();
    if (v.isBlob())
        return QStringLiteral("binário");
    return v.asString();
}

void TracedStatement::begin(const QString& dialect, const QString& sql, const std::vector<QString>& names,
                            const std::vector<Value>& values)
{
    id_ = 0;
    if (!statementTraceOn())
        return;
    id_ = g_next++;
    QString text = QStringLiteral("-- #%1 (%2)\n%3\n").arg(id_).arg(dialect, traceText(sql));
    if (!values.empty()) {
        QStringList binds;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const QString name = i < names.size() ? names[i] : QString::number(i + 1);
            binds << QStringLiteral(":%1 = %2").arg(name, traceValue(name, values[i]));
        }
        text += QStringLiteral("-- #%1 parâmetros: %2\n").arg(id_).arg(binds.join(QStringLiteral(", ")));
    }
    write(text);
    timer_.start();
}

void TracedStatement::opened(long long rowsSoFar)
{
    if (!id_)
        return;
    write(QStringLiteral("-- #%1 executada em %2 (%3)\n")
              .arg(id_)
              .arg(milliseconds(timer_),
                   rowsSoFar ? QStringLiteral("primeira linha lida") : QStringLiteral("nenhuma linha")));
}

void TracedStatement::finished(long long rows, bool changed)
{
    end(QStringLiteral("%1 %2 em %3")
            .arg(rows)
            .arg(changed ? (rows == 1 ? QStringLiteral("linha alterada") : QStringLiteral("linhas alteradas"))
                         : (rows == 1 ? QStringLiteral("linha lida") : QStringLiteral("linhas lidas")),
                 milliseconds(timer_)));
}

void TracedStatement::closed(long long rowsRead)
{
    end(QStringLiteral("fechada após %1 %2, em %3")
            .arg(rowsRead)
            .arg(rowsRead == 1 ? QStringLiteral("linha lida") : QStringLiteral("linhas lidas"), milliseconds(timer_)));
}

void TracedStatement::failed(const QString& message)
{
    end(QStringLiteral("erro após %1: %2").arg(milliseconds(timer_), message));
}

void TracedStatement::end(const QString& what)
{
    if (!id_)
        return;
    write(QStringLiteral("-- #%1 %2\n").arg(id_).arg(what));
    id_ = 0;
}

}  // namespace platform::db
