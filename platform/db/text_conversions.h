#pragma once
// Engine-internal text conversions of numbers and dates. They follow the module's
// format settings (decimal separator, short date format), so a value reads the same
// in a field, a report and a message.

#include <QString>

#include <optional>

namespace platform::db::detail {

QString floatToText(double v);                          // general format, module decimal separator
QString daysToText(double days);                        // short date, plus the time when not midnight
std::optional<double> textToDays(const QString& text);  // short date [time]; nullopt when no date
QString formatNumber(const QString& displayFormat, double v);
QString formatDays(const QString& displayFormat, double days);

}  // namespace platform::db::detail
