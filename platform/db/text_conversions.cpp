#include "platform/db/text_conversions.h"

#include "platform/db/value.h"
#include "platform/format/format.h"

#include <QRegularExpression>

#include <cmath>

namespace platform::db::detail {

namespace fmt = platform::format;

QString floatToText(double v) { return fmt::floatToStr(v, fmt::moduleSettings()); }

QString daysToText(double days) { return fmt::dateTimeToStr(days, fmt::moduleSettings()); }

// Reads a date in the module's short format (day, month and year in the order the
// format gives them, any single separator), optionally followed by hh:mm[:ss].
std::optional<double> textToDays(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{1,4})\D(\d{1,2})\D(\d{1,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QString order = fmt::moduleSettings().shortDateFormat.toLower();
    const int posD = order.indexOf(QLatin1Char('d'));
    const int posM = order.indexOf(QLatin1Char('m'));
    const int posY = order.indexOf(QLatin1Char('y'));
    if (posD < 0 || posM < 0 || posY < 0)
        return std::nullopt;
    // Rank of each part among the three captured numbers.
    auto rank = [&](int pos) { return (pos > posD) + (pos > posM) + (pos > posY); };
    const int parts[3] = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    int year = parts[rank(posY)];
    const int month = parts[rank(posM)];
    const int day = parts[rank(posD)];
    if (m.captured(rank(posY) + 1).size() <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.capturedLength(6) ? m.captured(6).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    return toDays(QDateTime(date, time));
}

QString formatNumber(const QString& displayFormat, double v)
{
    return fmt::formatFloat(displayFormat, v, fmt::moduleSettings());
}

QString formatDays(const QString& displayFormat, double days)
{
    if (displayFormat.isEmpty())
        return daysToText(days);
    return fmt::formatDateTime(displayFormat, days, fmt::moduleSettings());
}

}  // namespace platform::db::detail
