#include "platform/db/connection_target.h"

#include "platform/db/error.h"
#include "platform/db/postgres/postgres_driver.h"

#include <QRegularExpression>
#include <QUrl>

#include <cstring>

namespace platform::db {

namespace {

const QLatin1String kOdbcScheme("odbc://");

QString decoded(const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); }

[[noreturn]] void refuseOdbc(const QString& target, const QString& why)
{
    throw Error(ErrorCode::Connection, QStringLiteral("Destino ODBC inválido \"%1\": %2. A forma é "
                                                      "odbc://[USUÁRIO[:SENHA]@]DSN[?dialect=oracle|postgresql].")
                                           .arg(shownTarget(target), why));
}

ParamList odbcParams(const QString& target, const TargetOptions& options)
{
    // Login and password stop at the first '@'; a '@', ':', '/' or '?' of theirs is written
    // percent-encoded, as in a PostgreSQL URI.
    static const QRegularExpression shape(QStringLiteral("^odbc://(?:([^:@/?]*)(?::([^@/?]*))?@)?([^?]*)(?:\\?(.*))?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString text = target.trimmed();
    const auto m = shape.match(text);
    if (!m.hasMatch())
        refuseOdbc(target, QStringLiteral("o texto não pôde ser lido"));

    const QString dsn = decoded(m.captured(3)).trimmed();
    if (dsn.isEmpty())
        refuseOdbc(target, QStringLiteral("falta o nome da fonte de dados (DSN)"));
    // The characters ODBC keeps out of data source names; one of them would also let the
    // value add attributes to the connection string.
    static const QString forbidden = QStringLiteral("[]{}(),;?*=!@\\");
    for (const QChar c : dsn) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            refuseOdbc(target, QStringLiteral("o nome da fonte de dados não pode conter '%1' "
                                              "(um '@' do usuário ou da senha se escreve %40)")
                                   .arg(c.category() == QChar::Other_Control
                                            ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                            : QString(c)));
    }

    QString dialect = QStringLiteral("oracle");
    if (!m.captured(4).isEmpty()) {
        for (const QString& option : m.captured(4).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = option.indexOf(QLatin1Char('='));
            const QString key = decoded(eq < 0 ? option : option.left(eq)).trimmed();
            const QString value = eq < 0 ? QString() : decoded(option.mid(eq + 1)).trimmed();
            if (key.compare(QLatin1String("dialect"), Qt::CaseInsensitive) != 0)
                refuseOdbc(target, QStringLiteral("opção desconhecida \"%1\" (só dialect é aceita)").arg(key));
            if (value.compare(QLatin1String("oracle"), Qt::CaseInsensitive) == 0)
                dialect = QStringLiteral("oracle");
            else if (value.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0)
                dialect = QStringLiteral("postgresql");
            else
                refuseOdbc(target, QStringLiteral("dialeto desconhecido \"%1\" (use oracle ou postgresql)").arg(value));
        }
    }

    ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("ODBC"));
    p.set(QStringLiteral("SERVER NAME"), dsn);
    const QString user = decoded(m.captured(1));
    if (!user.isEmpty())
        p.set(QStringLiteral("USER NAME"), user);
    else if (!options.fallbackUser.isEmpty())
        p.set(QStringLiteral("USER NAME"), options.fallbackUser);
    QString password = decoded(m.captured(2));
    if (password.isEmpty())
        password = qEnvironmentVariable("KORVO_DB_PASSWORD");
    if (!password.isEmpty())
        p.set(QStringLiteral("PASSWORD"), password);
    p.set(QStringLiteral("DIALECT"), dialect);
    return p;
}

}  // namespace

bool isOdbcTarget(const QString& target) { return target.trimmed().startsWith(kOdbcScheme, Qt::CaseInsensitive); }

bool namesServer(const QString& target) { return postgres::isConnectionUri(target) || isOdbcTarget(target); }

ParamList targetParams(const QString& target, const TargetOptions& options)
{
    if (postgres::isConnectionUri(target))
        return postgres::connectionParams(target, options.fallbackUser);
    if (isOdbcTarget(target))
        return odbcParams(target, options);
    ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    p.set(QStringLiteral("DATABASE NAME"), target);
    if (!options.fallbackUser.isEmpty())
        p.set(QStringLiteral("USER NAME"), options.fallbackUser);
    if (options.readOnly)
        p.set(QStringLiteral("OPEN MODE"), QStringLiteral("READ ONLY"));
    return p;
}

std::vector<std::pair<qsizetype, qsizetype>> passwordSpans(QByteArrayView target)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const auto startsAt = [&](qsizetype at, QByteArrayView word) {
        if (at + word.size() > target.size())
            return false;
        for (qsizetype i = 0; i < word.size(); ++i)
            if (lower(target[at + i]) != word[i])
                return false;
        return true;
    };
    qsizetype begin = 0;
    while (begin < target.size() && (target[begin] == ' ' || target[begin] == '\t'))
        ++begin;
    if (!startsAt(begin, "postgresql://") && !startsAt(begin, "postgres://") && !startsAt(begin, "odbc://"))
        return spans;
    const qsizetype loginStart = target.indexOf(QByteArrayView("://"), begin) + 3;
    qsizetype end = loginStart;
    while (end < target.size() && !QByteArrayView(":@/?").contains(target[end]))
        ++end;
    qsizetype searchFrom = loginStart;
    if (end < target.size() && target[end] == ':') {
        const qsizetype at = target.lastIndexOf('@');
        if (at > end) {
            spans.emplace_back(end + 1, at - end - 1);
            searchFrom = at;
        }
    }
    for (qsizetype i = searchFrom; i < target.size(); ++i) {
        if ((target[i] != '?' && target[i] != '&') || !startsAt(i + 1, "password="))
            continue;
        const qsizetype value = i + 1 + 9;
        qsizetype stop = value;
        while (stop < target.size() && target[stop] != '&')
            ++stop;
        spans.emplace_back(value, stop - value);
        i = stop - 1;
    }
    return spans;
}

QString shownTarget(const QString& target)
{
    QByteArray text = target.toUtf8();
    const auto spans = passwordSpans(text);
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        text.replace(it->first, it->second, "***");
    return QString::fromUtf8(text);
}

QString withoutPasswords(const QString& target)
{
    QByteArray text = target.toUtf8();
    const auto spans = passwordSpans(text);
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        // Each span is preceded by its ':' or by "?password=" / "&password=".
        const qsizetype from = text.at(it->first - 1) == ':' ? it->first - 1 : it->first - 10;
        const qsizetype to = it->first + it->second;
        if (text.at(from) == '?' && to < text.size())
            text.replace(from, to - from + 1, "?");  // the next option takes the '?'
        else
            text.remove(from, to - from);
    }
    return QString::fromUtf8(text);
}

QStringList argumentsHidingPasswords(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
        // "--db=postgresql://..." as well as the target standing alone.
        char* text = argv[i];
        if (text[0] == '-')
            if (char* eq = std::strchr(text, '='))
                text = eq + 1;
        for (const auto& [at, length] : passwordSpans(QByteArrayView(text, qsizetype(std::strlen(text)))))
            std::memset(text + at, '*', std::size_t(length));
    }
    return arguments;
}

QString passwordAdvice()
{
    return QStringLiteral("A password written in a server target is hidden from the process list as soon as the\n"
                          "program starts, but is better not written there at all: for postgresql:// give it in\n"
                          "PGPASSWORD or in libpq's password file (~/.pgpass, mode 600; PGPASSFILE names another),\n"
                          "for odbc:// in KORVO_DB_PASSWORD.\n");
}

QString passwordAdvicePortuguese()
{
    return QStringLiteral("Uma senha escrita no endereço do servidor some da lista de processos assim que o\n"
                          "programa começa, mas é melhor não escrevê-la ali: para postgresql://, use PGPASSWORD ou o\n"
                          "arquivo de senhas do libpq (~/.pgpass, modo 600; PGPASSFILE indica outro); para odbc://,\n"
                          "KORVO_DB_PASSWORD.\n");
}

}  // namespace platform::db
