#pragma once
// Number and date formatting with the picture rules the module's reports and windows use
// ("#,0.000;-#,0.000", "Total:,0", "dd/mm/yyyy hh:nn"), under explicit locale settings.

#include "platform/error/error.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace platform::format {

struct FormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");

    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QStringList shortMonthNames;  // 12 names, January first
    QStringList longMonthNames;
    QStringList shortDayNames;  // 7 names, Sunday first
    QStringList longDayNames;

    FormatSettings();
    // Brazilian Portuguese: ',' decimal, '.' thousands, "dd/mm/yyyy".
    static FormatSettings brazil();
    static FormatSettings fromLocale(const QLocale& locale);
};

// The module's settings on a machine whose locale is `locale`: that locale's separators,
// names and time formats; where the machine names no locale (C, POSIX) the Brazilian ones
// the module's texts are written for. The short date is "dd/mm/yyyy" whatever the locale.
FormatSettings moduleSettingsFor(const QLocale& locale);

// The process-wide settings the module formats with, moduleSettingsFor(QLocale::system())
// from the first use on. The module (and the batch tool) apply that again when they start,
// with useSystemModuleSettings(), so a host's earlier change does not stay in force.
FormatSettings& moduleSettings();
void setModuleSettings(const FormatSettings& settings);
void useSystemModuleSettings();

// A text that is no number (strToFloat) or no date.
class ConversionError : public platform::Error {
public:
    using platform::Error::Error;
};

// Picture formatting: sections "positive;negative;zero", '0' and '#' digits, '.' decimal
// point, ',' thousands, E+/E- exponent, quoted literals. An empty picture is the general
// format (15 significant digits).
QString formatFloat(const QString& format, double value, const FormatSettings& fs = moduleSettings());

// The general format: up to 15 significant digits, scientific only for very large or
// very small magnitudes ("1E20", "1,5E-7").
QString floatToStr(double value, const FormatSettings& fs = moduleSettings());

// Date patterns: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm a/p ampm c t tt, '/' and ':' as the settings' separators, quoted literals.
// `days` counts from 1899-12-30, the fraction being the time of day.
QString formatDateTime(const QString& format, double days, const FormatSettings& fs = moduleSettings());
QString dateToStr(double days, const FormatSettings& fs = moduleSettings());
QString timeToStr(double days, const FormatSettings& fs = moduleSettings());
// Short date, plus the long time when the time of day is not midnight.
QString dateTimeToStr(double days, const FormatSettings& fs = moduleSettings());

// Text -> number with the settings' decimal separator: blanks around, optional sign,
// digits, one separator, optional exponent. No thousands separators.
double strToFloat(const QString& text, const FormatSettings& fs = moduleSettings());
std::optional<double> tryStrToFloat(const QString& text, const FormatSettings& fs = moduleSettings());

}  // namespace platform::format
