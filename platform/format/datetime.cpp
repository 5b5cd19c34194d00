#include "platform/format/format.h"

#include "platform/format/day_count.h"

#include <QDate>

namespace platform::format {

namespace {

struct Parts {
    QDate date;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    bool hasTime = false;
};

Parts decode(double days)
{
    Parts p;
    const DayParts day = partsOf(days);
    const int ms = day.msecs;
    p.date = day.date;
    p.date.getDate(&p.year, &p.month, &p.day);
    p.hasTime = ms != 0;
    p.hour = ms / 3600000;
    p.minute = ms / 60000 % 60;
    p.second = ms / 1000 % 60;
    p.msec = ms % 1000;
    return p;
}

// The number in decimal, with zeros in front up to `width` characters, a negative number's
// sign before the zeros and counted in the width.
void appendNumber(QString& out, int v, int width = 1)
{
    char16_t buf[16];
    char16_t* end = buf + 16;
    char16_t* p = end;
    const bool negative = v < 0;
    unsigned u = negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        *--p = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (end - p < width - (negative ? 1 : 0) && p > buf + 1)
        *--p = u'0';
    if (negative)
        *--p = u'-';
    out.append(reinterpret_cast<const QChar*>(p), end - p);
}

bool startsWithCI(const QString& s, int i, QLatin1StringView what)
{
    return QStringView(s).mid(i).startsWith(what, Qt::CaseInsensitive);
}

bool hasAmPm(const QString& f)
{
    // Most pictures have no 'a' at all; they need no scan for quotes.
    if (!f.contains(u'a', Qt::CaseInsensitive))
        return false;
    QChar quote;
    for (int i = 0; i < f.size(); ++i) {
        QChar c = f[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (startsWithCI(f, i, QLatin1StringView("am/pm")) || startsWithCI(f, i, QLatin1StringView("a/p"))
                   || startsWithCI(f, i, QLatin1StringView("ampm"))) {
            return true;
        }
    }
    return false;
}

void append(QString& out, const QString& format, const Parts& p, const FormatSettings& fs, int depth);

// QChar::toUpper without the table look-up for the ASCII letters pictures are made of.
QChar upper(QChar c)
{
    if (c.unicode() < 0x80)
        return c >= u'a' && c <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
    return c.toUpper();
}

int runLength(const QString& f, int i)
{
    QChar c = upper(f[i]);
    int n = 1;
    while (i + n < f.size() && upper(f[i + n]) == c)
        ++n;
    return n;
}

QString nameAt(const QStringList& names, int index)
{
    return index >= 0 && index < names.size() ? names[index] : QString();
}

void append(QString& out, const QString& f, const Parts& p, const FormatSettings& fs, int depth)
{
    if (depth > 2)
        return;
    const bool twelveHour = hasAmPm(f);
    QChar lastToken;
    int i = 0;
    while (i < f.size()) {
        QChar c = f[i];
        QChar token = upper(c);
        const bool letter = token >= u'A' && token <= u'Z';
        if (letter) {
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        if (c == u'\'' || c == u'"') {
            int end = f.indexOf(c, i + 1);
            if (end < 0)
                end = f.size();
            out += f.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == u'/') {
            out += fs.dateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += fs.timeSeparator;
            ++i;
            continue;
        }
        if (!letter) {
            out += c;
            ++i;
            continue;
        }
        const int n = runLength(f, i);
        switch (token.unicode()) {
        case u'Y':
            appendNumber(out, n <= 2 ? p.year % 100 : p.year, n <= 2 ? 2 : 4);
            i += n;
            break;
        case u'M':
            if (n <= 2)
                appendNumber(out, p.month, n);
            else if (n == 3)
                out += nameAt(fs.shortMonthNames, p.month - 1);
            else
                out += nameAt(fs.longMonthNames, p.month - 1);
            i += n;
            break;
        case u'D': {
            if (n <= 2)
                appendNumber(out, p.day, n);
            else if (n == 3)
                out += nameAt(fs.shortDayNames, p.date.dayOfWeek() % 7);  // Sunday first
            else if (n == 4)
                out += nameAt(fs.longDayNames, p.date.dayOfWeek() % 7);
            else if (n == 5)
                append(out, fs.shortDateFormat, p, fs, depth + 1);
            else
                append(out, fs.longDateFormat, p, fs, depth + 1);
            i += n;
            break;
        }
        case u'H': {
            int h = p.hour;
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            appendNumber(out, h, n == 1 ? 1 : 2);
            i += n;
            break;
        }
        case u'N':
            appendNumber(out, p.minute, n == 1 ? 1 : 2);
            i += n;
            break;
        case u'S':
            appendNumber(out, p.second, n == 1 ? 1 : 2);
            i += n;
            break;
        case u'Z':
            appendNumber(out, p.msec, n == 1 ? 1 : 3);
            i += n;
            break;
        case u'T':
            append(out, n == 1 ? fs.shortTimeFormat : fs.longTimeFormat, p, fs, depth + 1);
            i += n;
            break;
        case u'C':
            append(out, fs.shortDateFormat, p, fs, depth + 1);
            if (p.hasTime) {
                out += u' ';
                append(out, fs.longTimeFormat, p, fs, depth + 1);
            }
            i += n;
            break;
        case u'A':
            // "am/pm" and "a/p" print their own letters, in the case the picture uses.
            if (startsWithCI(f, i, QLatin1StringView("am/pm"))) {
                out += p.hour < 12 ? f.mid(i, 2) : f.mid(i + 3, 2);
                i += 5;
            } else if (startsWithCI(f, i, QLatin1StringView("a/p"))) {
                out += p.hour < 12 ? f[i] : f[i + 2];
                i += 3;
            } else if (startsWithCI(f, i, QLatin1StringView("ampm"))) {
                out += p.hour < 12 ? fs.timeAMString : fs.timePMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        default:
            out += c;
            ++i;
            break;
        }
    }
}

QString stripDot(QString s)
{
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

// Qt's locale patterns use d/M/y and H/h/m/s/AP; ours use d/m/y and h/n/s/am/pm,
// with '/' and ':' standing for the separators.
QString fromQtPattern(const QString& qt, bool time, QChar* separator)
{
    QString out;
    for (int i = 0; i < qt.size(); ++i) {
        QChar c = qt[i];
        if (c == u'\'') {
            int end = qt.indexOf(u'\'', i + 1);
            if (end < 0)
                end = qt.size();
            out += u'"' + qt.mid(i + 1, end - i - 1) + u'"';
            i = end;
        } else if (c == u'd' || c == u'y') {
            out += c;
        } else if (c == u'M') {
            out += u'm';
        } else if (c == u'H' || c == u'h') {
            out += u'h';
        } else if (c == u'm') {
            out += time ? u'n' : u'm';
        } else if (c == u's') {
            out += u's';
        } else if (c == u'A' || c == u'a') {
            if (i + 1 < qt.size() && (qt[i + 1] == u'P' || qt[i + 1] == u'p'))
                ++i;
            out += QStringLiteral("am/pm");
        } else if (c.isLetter()) {
            // era, time zone and the like have no counterpart
        } else if (c != u' ' && c != u',' && !c.isLetter()) {
            if (separator->isNull())
                *separator = c;
            out += c == *separator ? (time ? u':' : u'/') : c;
        } else {
            out += c;
        }
    }
    return out.trimmed();
}

QStringList names(const QLocale& locale, bool months, QLocale::FormatType type)
{
    QStringList list;
    if (months) {
        for (int m = 1; m <= 12; ++m)
            list << stripDot(locale.standaloneMonthName(m, type));
    } else {
        list << stripDot(locale.standaloneDayName(7, type));
        for (int d = 1; d <= 6; ++d)
            list << stripDot(locale.standaloneDayName(d, type));
    }
    return list;
}

}  // namespace

FormatSettings::FormatSettings()
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    shortMonthNames = names(english, true, QLocale::ShortFormat);
    longMonthNames = names(english, true, QLocale::LongFormat);
    shortDayNames = names(english, false, QLocale::ShortFormat);
    longDayNames = names(english, false, QLocale::LongFormat);
}

FormatSettings FormatSettings::brazil()
{
    FormatSettings fs;
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    fs.shortTimeFormat = QStringLiteral("hh:mm");
    fs.longTimeFormat = QStringLiteral("hh:mm:ss");
    fs.dateSeparator = u'/';
    fs.timeSeparator = u':';
    fs.shortMonthNames = QStringList{u"jan"_qs, u"fev"_qs, u"mar"_qs, u"abr"_qs, u"mai"_qs, u"jun"_qs,
                                     u"jul"_qs, u"ago"_qs, u"set"_qs, u"out"_qs, u"nov"_qs, u"dez"_qs};
    fs.longMonthNames = QStringList{u"janeiro"_qs,  u"fevereiro"_qs, u"março"_qs,    u"abril"_qs,
                                    u"maio"_qs,     u"junho"_qs,     u"julho"_qs,    u"agosto"_qs,
                                    u"setembro"_qs, u"outubro"_qs,   u"novembro"_qs, u"dezembro"_qs};
    fs.shortDayNames = QStringList{u"dom"_qs, u"seg"_qs, u"ter"_qs, u"qua"_qs, u"qui"_qs, u"sex"_qs, u"sáb"_qs};
    fs.longDayNames = QStringList{u"domingo"_qs,      u"segunda-feira"_qs, u"terça-feira"_qs, u"quarta-feira"_qs,
                                  u"quinta-feira"_qs, u"sexta-feira"_qs,   u"sábado"_qs};
    return fs;
}

FormatSettings FormatSettings::fromLocale(const QLocale& locale)
{
    FormatSettings fs;
    if (locale.language() == QLocale::C)
        return fs;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (!decimal.isEmpty())
        fs.decimalSeparator = decimal.at(0);
    if (!group.isEmpty())
        fs.thousandSeparator = group.at(0);
    QChar dateSep;
    QString shortDate = fromQtPattern(locale.dateFormat(QLocale::ShortFormat), false, &dateSep);
    if (!dateSep.isNull() && !shortDate.isEmpty()) {
        fs.shortDateFormat = shortDate;
        fs.dateSeparator = dateSep;
    }
    QChar unused;
    QString longDate = fromQtPattern(locale.dateFormat(QLocale::LongFormat), false, &unused);
    if (!longDate.isEmpty())
        fs.longDateFormat = longDate;
    QChar timeSep;
    QString shortTime = fromQtPattern(locale.timeFormat(QLocale::ShortFormat), true, &timeSep);
    if (!timeSep.isNull()) {
        fs.shortTimeFormat = shortTime;
        fs.timeSeparator = timeSep;
    }
    QChar unusedTime;
    QString longTime = fromQtPattern(locale.timeFormat(QLocale::LongFormat), true, &unusedTime);
    if (!longTime.isEmpty())
        fs.longTimeFormat = longTime;
    if (!locale.amText().isEmpty())
        fs.timeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        fs.timePMString = locale.pmText();
    fs.shortMonthNames = names(locale, true, QLocale::ShortFormat);
    fs.longMonthNames = names(locale, true, QLocale::LongFormat);
    fs.shortDayNames = names(locale, false, QLocale::ShortFormat);
    fs.longDayNames = names(locale, false, QLocale::LongFormat);
    return fs;
}

FormatSettings moduleSettingsFor(const QLocale& locale)
{
    FormatSettings fs = locale.language() == QLocale::C ? FormatSettings::brazil() : FormatSettings::fromLocale(locale);
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    return fs;
}

FormatSettings& moduleSettings()
{
    static FormatSettings settings = moduleSettingsFor(QLocale::system());
    return settings;
}

void setModuleSettings(const FormatSettings& settings) { moduleSettings() = settings; }

void useSystemModuleSettings() { moduleSettings() = moduleSettingsFor(QLocale::system()); }

QString formatDateTime(const QString& format, double days, const FormatSettings& fs)
{
    const Parts p = decode(days);
    QString out;
    out.reserve(format.size() + 8);
    append(out, format.isEmpty() ? QStringLiteral("c") : format, p, fs, 0);
    return out;
}

QString dateToStr(double days, const FormatSettings& fs) { return formatDateTime(fs.shortDateFormat, days, fs); }

QString timeToStr(double days, const FormatSettings& fs) { return formatDateTime(fs.longTimeFormat, days, fs); }

QString dateTimeToStr(double days, const FormatSettings& fs) { return formatDateTime(QStringLiteral("c"), days, fs); }

}  // namespace platform::format
