#include "platform/db/connection_target.h"

#include "platform/db/error.h"
#include "platform/db/postgres/postgres_driver.h"

#include <QRegularExpression>
#include <QUrl>

namespace platform::db {

namespace {

const QLatin1String kOdbcScheme("odbc://");

QString decoded(const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); }

[[noreturn]] void refuseOdbc(const QString& target, const QString& why)
{
    throw Error(ErrorCode::Connection,
                QStringLiteral("Destino ODBC inválido \"%1\": %2. A forma é "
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
                                   .arg(c.category() == QChar::Other_Control ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c)));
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

bool isOdbcTarget(const QString& target)
{
    return target.trimmed().startsWith(kOdbcScheme, Qt::CaseInsensitive);
}

bool namesServer(const QString& target)
{
    return postgres::isConnectionUri(target) || isOdbcTarget(target);
}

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

QString shownTarget(const QString& target)
{
    if (!namesServer(target))
        return target;
    QString s = target;
    // The password runs from the ':' after the login to the last '@': a raw '@', '/' or '?'
    // of a password written without percent-encoding is hidden all the same.
    const qsizetype loginStart = s.indexOf(QLatin1String("://")) + 3;
    qsizetype end = loginStart;
    while (end < s.size() && !QStringLiteral(":@/?").contains(s.at(end)))
        ++end;
    if (end < s.size() && s.at(end) == QLatin1Char(':')) {
        const qsizetype at = s.lastIndexOf(QLatin1Char('@'));
        if (at > end)
            s.replace(end + 1, at - end - 1, QStringLiteral("***"));
    }
    static const QRegularExpression option(QStringLiteral("([?&]password=)[^&]*"), QRegularExpression::CaseInsensitiveOption);
    s.replace(option, QStringLiteral("\\1***"));
    return s;
}

}  // namespace platform::db
