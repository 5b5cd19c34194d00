#include "plantdb/tools/tool_common.h"

#include "platform/db/connection_target.h"
#include "platform/format/day_count.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdio>

using platform::db::FieldType;
using platform::db::Value;

namespace plantdb::tools {

ParamArg parseParamArg(const QString& spec)
{
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    const qsizetype equals = spec.indexOf(QLatin1Char('='), colon + 1);
    if (colon <= 0 || equals < 0)
        throw UsageError("--param expects NAME:TYPE=VALUE, got \"" + spec.toStdString() + "\"");
    ParamArg p;
    p.name = spec.left(colon).trimmed();
    const QString type = spec.mid(colon + 1, equals - colon - 1).trimmed().toLower();
    p.text = spec.mid(equals + 1);
    if (type == QLatin1String("float"))
        p.type = FieldType::Float;
    else if (type == QLatin1String("integer"))
        p.type = FieldType::Integer;
    else if (type == QLatin1String("string"))
        p.type = FieldType::String;
    else if (type == QLatin1String("date"))
        p.type = FieldType::Date;
    else if (type == QLatin1String("datetime"))
        p.type = FieldType::DateTime;
    else
        throw UsageError("unknown parameter type \"" + type.toStdString()
                         + "\" (float, integer, string, date, datetime)");
    p.isNull = p.text.isEmpty() && p.type != FieldType::String;
    return p;
}

double parseDateText(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        throw UsageError("invalid date \"" + text.toStdString() + "\" (dd/mm/yyyy [hh:mm:ss])");
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (!d.isValid() || h > 23 || mi > 59 || s > 59)
        throw UsageError("invalid date \"" + text.toStdString() + "\"");
    return platform::format::daysOf(d, QTime(h, mi, s));
}

QString typeName(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::String: return QStringLiteral("string");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::DateTime: return QStringLiteral("datetime");
    case FieldType::Blob: return QStringLiteral("blob");
    case FieldType::Unknown: break;
    }
    return QStringLiteral("unknown");
}

QString formatNumber(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (v == 0)
        return QStringLiteral("0");
    // Shortest text that reads back as the same double, never in exponent form.
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, r.ptr - buf);
}

namespace {
QString formatDays(double days)
{
    const platform::format::DayParts p = platform::format::partsOf(days, 1000);
    QString out = p.date.toString(QStringLiteral("dd/MM/yyyy"));
    if (p.msecs != 0)
        out += QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(p.msecs).toString(QStringLiteral("HH:mm:ss"));
    return out;
}

QString escapeText(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}
}  // namespace

QString formatValue(const Value& v, FieldType declared)
{
    if (v.isNull())
        return {};
    if (v.isDateTime() || ((declared == FieldType::Date || declared == FieldType::DateTime) && v.isNumber()))
        return formatDays(v.asDays());
    if (v.isInteger())
        return QString::number(v.asInteger());
    if (v.isFloat())
        return formatNumber(v.asFloat());
    if (v.isDecimal())
        return QString::fromLatin1(std::get<Value::Decimal>(v.storage()).digits);
    if (v.isBlob())
        return QString::fromLatin1(v.asBlob().toHex());
    return escapeText(v.asString());
}

void writeOut(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void writeErr(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

platform::db::ParamList toolTargetParams(const QString& target, const QString& user, bool readOnly)
{
    platform::db::ParamList params = platform::db::targetParams(target, {user, readOnly});
    const QString login = params.value(QStringLiteral("USER NAME"));
    if (!user.isEmpty() && platform::db::namesServer(target) && login.compare(user, Qt::CaseInsensitive) != 0)
        throw UsageError(QStringLiteral("--user %1 não vale para %2: o destino já entra como %3; "
                                        "tire o usuário do destino ou o --user")
                             .arg(user, platform::db::shownTarget(target), login)
                             .toStdString());
    return params;
}

}  // namespace plantdb::tools
