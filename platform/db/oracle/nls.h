#pragma once
// A session's national settings: what Oracle's conversions between numbers, dates and text
// read from the session they run in. Oracle's defaults until KORVO.SET_NLS_PARAMETERS.

#include <QChar>
#include <QString>

namespace platform::db::oracle {

struct NlsSettings {
    QString nlsDateFormat = QStringLiteral("DD-MON-RR");  // implicit date <-> text
    QString nlsNumericCharacters = QStringLiteral(".,");  // decimal, group
    // Language of month and day names (TO_CHAR / TO_DATE / NEXT_DAY): "AMERICAN" until
    // SET_NLS_PARAMETERS, "BRAZILIAN PORTUGUESE" after it.
    QString nlsDateLanguage = QStringLiteral("AMERICAN");
    QString nlsCurrency = QStringLiteral("$");  // what the L number format element prints
};

// The decimal and group characters (NLS_NUMERIC_CHARACTERS; a point and a comma when unset).
QChar decimalChar(const NlsSettings& nls);
QChar groupChar(const NlsSettings& nls);

}  // namespace platform::db::oracle
