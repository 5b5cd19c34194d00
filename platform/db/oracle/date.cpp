// Oracle's DATE conversions on day counts (days since 1899-12-30, fraction = time of day):
// TO_CHAR / TO_DATE format models, TRUNC / ROUND with a unit, month arithmetic.

#include "platform/db/oracle/date.h"

#include "platform/format/day_count.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform::db::oracle {

namespace {

// Raises ORA-01821. The noreturn mark lets unitOf end with this call and lets the FF and X cases
// of writeDate stand without a break.
[[noreturn]] void raiseBadDateFormat() { raise(1821, QStringLiteral("formato de data não reconhecido")); }

// Division rounded towards minus infinity, where C++ rounds towards zero. splitDays needs it
// before day zero: -21600 seconds over 86400 gives day -1, which leaves 64800 seconds (18:00)
// instead of a negative time of day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Both language tables keep one order, months from January and weekdays from Sunday, both at index
// 0: readers index them with month - 1 and dayOfWeek() % 7. Names are in upper case because
// cased() returns them untouched for an upper-case element.
DateLanguage makeEnglish()
{
    DateLanguage l;
    l.months = {u"JANUARY"_qs, u"FEBRUARY"_qs, u"MARCH"_qs,     u"APRIL"_qs,   u"MAY"_qs,      u"JUNE"_qs,
                u"JULY"_qs,    u"AUGUST"_qs,   u"SEPTEMBER"_qs, u"OCTOBER"_qs, u"NOVEMBER"_qs, u"DECEMBER"_qs};
    l.monthsShort = {u"JAN"_qs, u"FEB"_qs, u"MAR"_qs, u"APR"_qs, u"MAY"_qs, u"JUN"_qs,
                     u"JUL"_qs, u"AUG"_qs, u"SEP"_qs, u"OCT"_qs, u"NOV"_qs, u"DEC"_qs};
    l.days = {u"SUNDAY"_qs, u"MONDAY"_qs, u"TUESDAY"_qs, u"WEDNESDAY"_qs, u"THURSDAY"_qs, u"FRIDAY"_qs, u"SATURDAY"_qs};
    l.daysShort = {u"SUN"_qs, u"MON"_qs, u"TUE"_qs, u"WED"_qs, u"THU"_qs, u"FRI"_qs, u"SAT"_qs};
    l.am = u"AM"_qs;
    l.pm = u"PM"_qs;
    return l;
}

// Accented names count in matching and padding as they are written. SEGUNDA-FEIRA, with 13
// characters, sets the width of DAY in this language, against 9 for WEDNESDAY in English.
DateLanguage makePortuguese()
{
    DateLanguage l;
    l.months = {u"JANEIRO"_qs, u"FEVEREIRO"_qs, u"MARÇO"_qs,    u"ABRIL"_qs,   u"MAIO"_qs,     u"JUNHO"_qs,
                u"JULHO"_qs,   u"AGOSTO"_qs,    u"SETEMBRO"_qs, u"OUTUBRO"_qs, u"NOVEMBRO"_qs, u"DEZEMBRO"_qs};
    l.monthsShort = {u"JAN"_qs, u"FEV"_qs, u"MAR"_qs, u"ABR"_qs, u"MAI"_qs, u"JUN"_qs,
                     u"JUL"_qs, u"AGO"_qs, u"SET"_qs, u"OUT"_qs, u"NOV"_qs, u"DEZ"_qs};
    l.days = {u"DOMINGO"_qs,      u"SEGUNDA-FEIRA"_qs, u"TERÇA-FEIRA"_qs, u"QUARTA-FEIRA"_qs,
              u"QUINTA-FEIRA"_qs, u"SEXTA-FEIRA"_qs,   u"SÁBADO"_qs};
    l.daysShort = {u"DOM"_qs, u"SEG"_qs, u"TER"_qs, u"QUA"_qs, u"QUI"_qs, u"SEX"_qs, u"SÁB"_qs};
    l.am = u"AM"_qs;
    l.pm = u"PM"_qs;
    return l;
}

// --- format model tokens ---------------------------------------------------------------

// clang-format off
enum class Tok {
    // FM and FX produce no text of their own: each one toggles a mode for the elements that follow
    // it.
    Literal, Punct, FM, FX,
    DD, DDD, D, DY, DAY,
    MM, MON, MONTH, RM,
    YYYY, YYY, YY, Y, YCOMMA, SYYYY, RRRR, RR,
    IYYY, IYY, IY, I, IW, WW, W, Q, J, CC, SCC,
    HH, HH12, HH24, MI, SS, SSSSS,
    AM, AMDOTS, AD, ADDOTS,
    FF, X,  // a timestamp's fraction of a second (FF, FF1 to FF9) and its radix character
};
// clang-format on

struct Token {
    Tok kind;
    QString text;  // the element as written (its case picks the case of names) or the literal
    bool th = false;
    std::string utf8;  // a literal or punctuation as it is written out
};

// The text must be in upper case, since tokenize compares it with the upper-cased model. AM and PM
// share one kind: the writer chooses the mark by the hour, the reader by the text it finds.
struct Keyword {
    const char* text;
    Tok kind;
};

// Longest first where one keyword starts another.
// clang-format off
const Keyword kKeywords[] = {
    {"SSSSS", Tok::SSSSS}, {"SYYYY", Tok::SYYYY}, {"SCC", Tok::SCC},   {"SS", Tok::SS},
    {"Y,YYY", Tok::YCOMMA}, {"YYYY", Tok::YYYY},  {"YYY", Tok::YYY},   {"YY", Tok::YY},     {"Y", Tok::Y},
    {"RRRR", Tok::RRRR},   {"RR", Tok::RR},       {"RM", Tok::RM},
    {"IYYY", Tok::IYYY},   {"IYY", Tok::IYY},     {"IY", Tok::IY},     {"IW", Tok::IW},     {"I", Tok::I},
    {"MONTH", Tok::MONTH}, {"MON", Tok::MON},     {"MM", Tok::MM},     {"MI", Tok::MI},
    {"DDD", Tok::DDD},     {"DD", Tok::DD},       {"DAY", Tok::DAY},   {"DY", Tok::DY},     {"D", Tok::D},
    {"HH24", Tok::HH24},   {"HH12", Tok::HH12},   {"HH", Tok::HH},
    {"WW", Tok::WW},       {"W", Tok::W},         {"Q", Tok::Q},       {"J", Tok::J},       {"CC", Tok::CC},
    {"A.M.", Tok::AMDOTS}, {"P.M.", Tok::AMDOTS}, {"AM", Tok::AM},     {"PM", Tok::AM},
    {"A.D.", Tok::ADDOTS}, {"B.C.", Tok::ADDOTS}, {"AD", Tok::AD},     {"BC", Tok::AD},
    {"FF", Tok::FF},       {"FM", Tok::FM},       {"FX", Tok::FX},       {"X", Tok::X},
};
// clang-format on

bool isNumeric(Tok k)
{
    // Decides two things: whether a TH suffix may follow the element, and whether the reader
    // expects digits at its place (nextWantsDigits).
    switch (k) {
    // clang-format off
    case Tok::DD: case Tok::DDD: case Tok::D: case Tok::MM: case Tok::YYYY: case Tok::YYY: case Tok::YY:
    case Tok::Y: case Tok::YCOMMA: case Tok::SYYYY: case Tok::RRRR: case Tok::RR: case Tok::IYYY:
    case Tok::IYY: case Tok::IY: case Tok::I: case Tok::IW: case Tok::WW: case Tok::W: case Tok::Q:
    case Tok::J: case Tok::CC: case Tok::SCC: case Tok::HH: case Tok::HH12: case Tok::HH24: case Tok::MI:
    case Tok::SS: case Tok::SSSSS:
        return true;
        // clang-format on
    default: return false;
    }
}

// Splits a format model from left to right into quoted literals, single punctuation characters and
// keywords. A letter or digit that starts no keyword raises ORA-01821, so a model that comes back
// is fully understood.
std::vector<Token> tokenize(const QString& format)
{
    std::vector<Token> out;
    const QString upper = format.toUpper();
    int i = 0;
    while (i < format.size()) {
        QChar c = format[i];
        // A quoted piece is copied without its quotes and is not searched for keywords; a quote
        // that is never closed makes the model invalid.
        if (c == u'"') {
            int end = format.indexOf(u'"', i + 1);
            if (end < 0)
                raiseBadDateFormat();
            const QString literal = format.mid(i + 1, end - i - 1);
            out.push_back({Tok::Literal, literal, false, literal.toStdString()});
            i = end + 1;
            continue;
        }
        if (!c.isLetterOrNumber()) {
            // A lone surrogate is written as QString::toUtf8 writes it.
            const QString punct(c);
            out.push_back({Tok::Punct, punct, false, punct.toStdString()});
            ++i;
            continue;
        }
        bool matched = false;
        // The first match wins, which is why the order of kKeywords matters: with D ahead of DDD,
        // a day of the year would be read as three weekdays. The token keeps the model's own
        // spelling, not the upper-cased one, for cased().
        for (const Keyword& k : kKeywords) {
            QLatin1StringView kw(k.text);
            if (QStringView(upper).mid(i).startsWith(kw)) {
                Token t{k.kind, format.mid(i, kw.size()), false, {}};
                i += static_cast<int>(kw.size());
                // A precision digit becomes part of the token's text, so FF3 is kept as "FF3" and
                // the reader takes the digit from its end. FF0 is refused, because the 0 is left
                // over and starts no keyword.
                if (t.kind == Tok::FF && i < format.size() && format[i] >= u'1' && format[i] <= u'9')
                    t.text += format[i++];
                // TH is a suffix of number elements: DDTH is one token with th set, and the third
                // of a month is written as 03RD.
                if (isNumeric(t.kind) && QStringView(upper).mid(i).startsWith(QLatin1StringView("TH"))) {
                    t.th = true;
                    i += 2;
                }
                if (QStringView(upper).mid(i).startsWith(QLatin1StringView("SP")))
                    raiseBadDateFormat();  // spelled numbers are not supported
                out.push_back(t);
                matched = true;
                break;
            }
        }
        if (!matched)
            raiseBadDateFormat();
    }
    return out;
}

// The case of a name follows the element: "MON" -> JAN, "Mon" -> Jan, "mon" -> jan.
QString cased(const QString& name, const QString& element)
{
    // The first letter decides for lower case and the second one for capitals: "day" gives monday,
    // "Day" gives Monday and "DAY" leaves the table's MONDAY. Roman months go through here too, so
    // "Rm" gives Iii.
    if (element.isEmpty() || element[0].isLower())
        return name.toLower();
    if (element.size() > 1 && element[1].isLower()) {
        QString lower = name.toLower();
        // Capitalise each word ("Segunda-Feira" is how the server writes it too).
        bool start = true;
        for (QChar& ch : lower) {
            if (start && ch.isLetter())
                ch = ch.toUpper();
            start = !ch.isLetter();
        }
        return lower;
    }
    return name;
}

int maxLength(const QStringList& names)
{
    // Gives the width that MONTH and DAY are padded to, so a column of written dates lines up
    // whatever the name.
    int n = 0;
    for (const QString& s : names)
        n = std::max(n, static_cast<int>(s.size()));
    return n;
}

// A number element: zero-padded to its width (the sign in front of the padding), or as it
// is under FM.
void appendNum(std::string& out, long long v, int width, bool fm)
{
    // Twenty digits are the longest an unsigned 64-bit number needs, so the buffer has room to
    // spare and the result of to_chars needs no check.
    char digits[24];
    // The magnitude is taken in unsigned arithmetic because negating the smallest long long would
    // overflow.
    const unsigned long long magnitude = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                               : static_cast<unsigned long long>(v);
    const auto written = std::to_chars(digits, digits + sizeof digits, magnitude);
    const int count = static_cast<int>(written.ptr - digits);
    if (v < 0)
        out += '-';
    // The padding counts digits and not the sign: -45 with width 4 becomes -0045. A number wider
    // than its element is written whole, not cut.
    if (!fm && width > count)
        out.append(static_cast<std::size_t>(width - count), '0');
    out.append(digits, static_cast<std::size_t>(count));
}

std::string num(long long v, int width, bool fm)
{
    std::string s;
    appendNum(s, v, width, fm);
    return s;
}

// The suffix takes its case from the element's first letter. 11, 12 and 13 end in TH although
// their last digit suggests otherwise: 21 gives ST, but 11 and 111 give TH.
const char* ordinalSuffix(long long v, const QString& element)
{
    const bool lower = element[0].isLower();
    long long n = v < 0 ? -v : v;
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1)
            return lower ? "st" : "ST";
        if (n % 10 == 2)
            return lower ? "nd" : "ND";
        if (n % 10 == 3)
            return lower ? "rd" : "RD";
    }
    return lower ? "th" : "TH";
}

// The month must be from 1 to 12, as the numeral is looked up without a check.
QString romanMonth(int m)
{
    static const char* const numerals[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
    return QString::fromLatin1(numerals[m - 1]);
}

// The ISO year differs from the calendar year around 1 January: 1 January 2021 lies in week 53 of
// ISO year 2020.
int isoYear(const QDate& d)
{
    int year = 0;
    d.weekNumber(&year);
    return year;
}

// 4 January is in ISO week 1 by definition, so the Monday of its week starts the year. For 2020 it
// is a Saturday, and going back 5 days gives 30 December 2019.
QDate isoYearStart(int year)
{
    QDate jan4(year, 1, 4);
    return jan4.addDays(1 - jan4.dayOfWeek());
}

int dayOfWeekSundayFirst(const QDate& d)
{
    return d.dayOfWeek() % 7 + 1;  // Sunday = 1
}

}  // namespace

// A language whose name contains PORTUGUESE, such as BRAZILIAN PORTUGUESE, takes the Portuguese
// table; other names fall back to English. The tables are static, so the reference stays valid and
// DateReader may hold on to it.
const DateLanguage& dateLanguage(const NlsSettings& state)
{
    static const DateLanguage english = makeEnglish();
    static const DateLanguage portuguese = makePortuguese();
    if (QStringView(state.nlsDateLanguage).contains(QLatin1StringView("PORTUGUESE"), Qt::CaseInsensitive))
        return portuguese;
    return english;
}

// A parsed model, shared as const by its users and kept in dateFormat's cache.
struct DateFormat {
    std::vector<Token> tokens;
    bool surrogates = false;  // the model's own text holds characters beyond the BMP
};

// Returns the parsed form of a model, parsing it the first time a thread meets it. The cache
// belongs to the thread and needs no lock; its key is the exact text, because the case of the
// elements matters.
std::shared_ptr<const DateFormat> dateFormat(const QString& format)
{
    thread_local QHash<QString, std::shared_ptr<const DateFormat>> cache;
    auto it = cache.constFind(format);
    if (it != cache.constEnd())
        return *it;
    DateFormat model{tokenize(format)};  // throws before anything is cached
    for (QChar c : format)
        model.surrogates = model.surrogates || c.isSurrogate();
    auto parsed = std::make_shared<const DateFormat>(std::move(model));
    // Keeps models built at run time from piling up. The whole cache goes at once, which is
    // harmless to callers still using a model, since their shared_ptr keeps it alive.
    if (cache.size() > 256)
        cache.clear();
    cache.insert(format, parsed);
    return parsed;
}

// Oracle's dates run from the year -4713 to 9999. A day count beyond them (a number of
// months or days added that is far too large) is no date: ORA-01841, never a wrapped day.
namespace {
constexpr double kFirstDay = -2415020.0 - 365.25 * 4713.0;  // about 1 January -4713
// The upper bound is exclusive: 31 December 9999 at 23:59:59 still passes.
constexpr double kLastDay = 2958466.0;                      // 1 January 10000
}  // namespace

void raiseYearOutOfRange()
{
    raise(1841, QStringLiteral("o ano (completo) deve estar entre -4713 e +9999, e não ser 0"));
}

// Takes a day count apart into a calendar date and a time of day, rounded to the nearest second.
// The other functions here work on these parts, so the range check at the top guards them too.
DateTimeParts splitDays(double days)
{
    // The check has to come before llround, whose result is unspecified for NaN, infinities and
    // values too large for it. NaN would also slip through the two comparisons, hence isfinite.
    if (!std::isfinite(days) || days < kFirstDay || days >= kLastDay)
        raiseYearOutOfRange();
    DateTimeParts p;
    // Working in whole seconds removes the noise of binary fractions: a time stored as
    // 0.4999999999 of a day is read as 12:00:00 and not as 11:59:59.
    const std::int64_t total = std::llround(days * 86400.0);
    const std::int64_t day = floorDiv(total, 86400);
    const std::int64_t secs = total - day * 86400;
    p.date = format::dayZero().addDays(day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    return p;
}

// The reverse of splitDays: 1 January 1900 at 12:00 gives 2.5. An invalid QDate is refused here,
// so date arithmetic that left the calendar ends in ORA-01841 instead of a meaningless number.
double joinDays(const QDate& date, int hour, int minute, int second)
{
    if (!date.isValid() || date.year() < -4713 || date.year() > 9999)
        raiseYearOutOfRange();
    // Linear on both sides of day zero, unlike format::daysOf(date, time): the time of day
    // is always added.
    return format::daysOf(date) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

double joinDays(const DateTimeParts& p) { return joinDays(p.date, p.hour, p.minute, p.second); }

namespace {

// Where TO_CHAR writes: UTF-8 straight into the result, or a QString.
struct Utf8Out {
    // The string is the caller's and is appended to, so text already in it stays. Literals come
    // from the token's ready-made UTF-8, which spares a conversion for each value written.
    std::string& s;
    void ascii(std::string_view v) { s.append(v); }
    void ascii(char c) { s += c; }
    void text(const QString& q) { s += q.toStdString(); }
    void literal(const Token& t) { s += t.utf8; }
};

// Offers the same four operations as Utf8Out, so that writeDate compiles for either one. ascii()
// widens its bytes as Latin-1 and must be given plain ASCII.
struct QStringOut {
    QString& s;
    void ascii(std::string_view v) { s += QLatin1StringView(v.data(), static_cast<qsizetype>(v.size())); }
    void ascii(char c) { s += QLatin1Char(c); }
    void text(const QString& q) { s += q; }
    void literal(const Token& t) { s += t.text; }
};

// Walks the tokens once and writes each element from the split date. Number elements set value and
// width and share the code after the switch; the others write their own text and clear numeric.
template <typename Out>
void writeDate(Out& out, double days, const std::vector<Token>& tokens, const NlsSettings& state)
{
    // Most models write no name: the language is looked up when one does.
    const DateLanguage* language = nullptr;
    auto lang = [&]() -> const DateLanguage& {
        if (!language)
            language = &dateLanguage(state);
        return *language;
    };
    const DateTimeParts p = splitDays(days);
    const QDate& d = p.date;
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    d.getDate(&year, &month, &dayOfMonth);
    // FM is a toggle that lasts until the next FM: "FMDD/MM" writes 5/3 for 5 March, while
    // "FMDD/FMMM" writes 5/03.
    bool fm = false;
    std::string digits;
    for (const Token& t : tokens) {
        long long value = 0;
        int width = 0;
        bool numeric = true;
        switch (t.kind) {
        case Tok::Literal:
        case Tok::Punct:
            out.literal(t);
            numeric = false;
            break;
        case Tok::FM:
            fm = !fm;
            numeric = false;
            break;
        // FX asks for exact matching when a text is read, so it has no effect on writing.
        case Tok::FX: numeric = false; break;
        case Tok::FF:
        case Tok::X:
            raiseBadDateFormat();  // a DATE has no fraction of a second to write
        // clang-format off
        case Tok::DD: value = dayOfMonth; width = 2; break;
        case Tok::DDD: value = d.dayOfYear(); width = 3; break;
        case Tok::D: value = dayOfWeekSundayFirst(d); width = 1; break;
        case Tok::MM: value = month; width = 2; break;
        case Tok::YYYY: case Tok::RRRR: value = year; width = 4; break;
        case Tok::YYY: value = year % 1000; width = 3; break;
        case Tok::YY: case Tok::RR: value = year % 100; width = 2; break;
        case Tok::Y: value = year % 10; width = 1; break;
        case Tok::IYYY: value = isoYear(d); width = 4; break;
        case Tok::IYY: value = isoYear(d) % 1000; width = 3; break;
        case Tok::IY: value = isoYear(d) % 100; width = 2; break;
        case Tok::I: value = isoYear(d) % 10; width = 1; break;
        case Tok::IW: value = d.weekNumber(); width = 2; break;
        // These weeks start on 1 January whatever its weekday: days 1 to 7 are week 1 and day 8
        // opens week 2. IW, just above, follows the ISO weeks that start on Monday.
        case Tok::WW: value = (d.dayOfYear() - 1) / 7 + 1; width = 2; break;
        case Tok::W: value = (dayOfMonth - 1) / 7 + 1; width = 1; break;
        case Tok::Q: value = (month - 1) / 3 + 1; width = 1; break;
        case Tok::J: value = d.toJulianDay(); width = 7; break;
        // A century ends with its round year: 2000 gives 20 and 2001 gives 21.
        case Tok::CC: value = (year + 99) / 100; width = 2; break;
        case Tok::HH:
        // A twelve-hour clock has no zero: midnight and noon are both written as 12, and 13
        // becomes 1.
        case Tok::HH12: value = p.hour % 12 == 0 ? 12 : p.hour % 12; width = 2; break;
        case Tok::HH24: value = p.hour; width = 2; break;
        case Tok::MI: value = p.minute; width = 2; break;
        case Tok::SS: value = p.second; width = 2; break;
        case Tok::SSSSS: value = p.hour * 3600 + p.minute * 60 + p.second; width = 5; break;
        // clang-format on
        case Tok::YCOMMA: {
            std::string y = num(year, 4, fm);
            // The comma goes in front of the last three digits, so 2024 gives 2,024. Under FM a
            // year below 1000 has at most three digits and gets no comma.
            if (y.size() > 3)
                y.insert(y.size() - 3, 1, ',');
            out.ascii(y);
            numeric = false;
            break;
        }
        case Tok::SYYYY: {
            // The place of the sign is filled with a blank for a positive year, so years of both
            // signs have the same width.
            out.ascii(year < 0 ? '-' : ' ');
            out.ascii(num(std::abs(year), 4, fm));
            numeric = false;
            break;
        }
        case Tok::SCC: {
            int cc = (std::abs(year) + 99) / 100;
            out.ascii(year < 0 ? '-' : ' ');
            out.ascii(num(cc, 2, fm));
            numeric = false;
            break;
        }
        case Tok::MON:
            out.text(cased(lang().monthsShort[month - 1], t.text));
            numeric = false;
            break;
        case Tok::MONTH: {
            QString name = cased(lang().months[month - 1], t.text);
            // Without FM the name is padded to the longest month of its language, which keeps
            // whatever follows in a fixed column; MAY becomes nine characters long.
            out.text(fm ? name : name.leftJustified(maxLength(lang().months), u' '));
            numeric = false;
            break;
        }
        case Tok::RM: {
            QString name = cased(romanMonth(month), t.text);
            // Four is the length of VIII, the longest of the twelve numerals.
            out.text(fm ? name : name.leftJustified(4, u' '));
            numeric = false;
            break;
        }
        case Tok::DY:
            out.text(cased(lang().daysShort[d.dayOfWeek() % 7], t.text));
            numeric = false;
            break;
        case Tok::DAY: {
            QString name = cased(lang().days[d.dayOfWeek() % 7], t.text);
            out.text(fm ? name : name.leftJustified(maxLength(lang().days), u' '));
            numeric = false;
            break;
        }
        case Tok::AM:
        case Tok::AMDOTS: {
            // The hour picks the mark, not the model: a model with PM still writes AM for 09:00.
            // The model decides about the dots and the case.
            QString mark = p.hour < 12 ? lang().am : lang().pm;
            if (t.kind == Tok::AMDOTS)
                mark = QString(mark[0]) + u'.' + mark[1] + u'.';
            out.text(t.text[0].isLower() ? mark.toLower() : mark);
            numeric = false;
            break;
        }
        case Tok::AD:
        case Tok::ADDOTS: {
            QString era = year > 0 ? u"AD"_qs : u"BC"_qs;
            if (t.kind == Tok::ADDOTS)
                era = QString(era[0]) + u'.' + era[1] + u'.';
            out.text(t.text[0].isLower() ? era.toLower() : era);
            numeric = false;
            break;
        }
        }
        // The shared end of the number elements. FM drops the padding, and the suffix is chosen
        // from the value itself, not from the padded digits.
        if (numeric) {
            digits.clear();
            appendNum(digits, value, width, fm);
            out.ascii(digits);
            if (t.th)
                out.ascii(ordinalSuffix(value, t.text));
        }
    }
}

}  // namespace

// The temporary shared_ptr from dateFormat lives until writeDate returns, so the token list cannot
// go away while it is being read.
QString toCharDate(double days, const QString& format, const NlsSettings& state)
{
    QString text;
    QStringOut out{text};
    writeDate(out, days, dateFormat(format)->tokens, state);
    return text;
}

void appendCharDate(std::string& text, double days, const DateFormat& format, const NlsSettings& state)
{
    // A character beyond the BMP outside quotes is split into two punctuation tokens, one for each
    // surrogate, and neither half has a UTF-8 form alone. Joining the pieces in UTF-16 first
    // brings the pair together before it is encoded.
    if (format.surrogates) {
        // Half of a pair in one piece and half in the next: only the whole text encodes them.
        QString whole;
        QStringOut out{whole};
        writeDate(out, days, format.tokens, state);
        text += whole.toStdString();
        return;
    }
    Utf8Out out{text};
    writeDate(out, days, format.tokens, state);
}

// --- TO_DATE -------------------------------------------------------------------------------

namespace {

// Reads a text under a format model, moving one position, i_, forward through it. The position is
// not reset, so a reader serves for a single call of read().
class DateReader {
public:
    // A timestamp's text may carry a fraction of a second (FF, X), which a DATE does not keep.
    DateReader(const QString& text, const NlsSettings& state, bool timestamp = false)
        : s_(text), lang_(dateLanguage(state)), timestamp_(timestamp), decimal_(decimalChar(state))
    {
    }

    // Elements store what they read and the date is put together at the end, since a model may
    // give the day before the month and year that decide whether it exists.
    double read(const std::vector<Token>& tokens)
    {
        // Parts the model does not mention take these values: the current year and month, the
        // first day and midnight. Reading "10:30" with HH24:MI gives 10:30 on the first of this
        // month.
        const QDate today = QDate::currentDate();
        int year = today.year();
        int month = today.month();
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        bool pm = false;
        bool twelveHour = false;
        bool meridian = false;
        bool bc = false;
        int dayOfYear = 0;
        long long julian = 0;
        // Minus one means not given, because zero is a real value here: midnight.
        int secondsOfDay = -1;
        bool fx = false;

        for (std::size_t ti = 0; ti < tokens.size(); ++ti) {
            const Token& t = tokens[ti];
            switch (t.kind) {
            case Tok::FM: break;
            case Tok::FX: fx = !fx; break;
            case Tok::Literal:
                // Literals are compared without regard to case. One made of blanks may differ in
                // length from the blanks in the text, or face none.
                if (!QStringView(s_).mid(i_).startsWith(t.text, Qt::CaseInsensitive)) {
                    if (t.text.trimmed().isEmpty()) {
                        skipSpaces();
                        break;
                    }
                    raise(1861, QStringLiteral("literal não corresponde à string de formato"));
                }
                i_ += static_cast<int>(t.text.size());
                break;
            case Tok::Punct:
                // Under FX the separator must be the very character of the model, and it may not
                // be left out.
                if (fx) {
                    if (i_ >= s_.size() || s_[i_] != t.text[0])
                        raise(1861, QStringLiteral("literal não corresponde à string de formato"));
                    ++i_;
                    break;
                }
                // Any run of punctuation or blanks stands for the model's punctuation, and
                // it may be left out; a letter where the next element wants digits may not.
                if (i_ < s_.size() && s_[i_].isLetter() && nextWantsDigits(tokens, ti))
                    raise(1861, QStringLiteral("literal não corresponde à string de formato"));
                // Nothing is consumed when the text has no separator, so "20240115" can be read
                // with YYYY-MM-DD: the year stops after four digits and the month begins at once.
                while (i_ < s_.size() && !s_[i_].isLetterOrNumber())
                    ++i_;
                break;
            case Tok::DD:
                day = number(2, fx);
                if (day < 1 || day > 31)
                    raise(1847, QStringLiteral("dia do mês deve estar entre 1 e o último dia do mês"));
                break;
            case Tok::DDD:
                // The limit of 366 is provisional: whether the year has that day is known once the
                // year is read, and is checked at the end.
                dayOfYear = number(3, fx);
                if (dayOfYear < 1 || dayOfYear > 366)
                    raise(1848, QStringLiteral("o dia do ano deve estar entre 1 e 365 (366 para ano bissexto)"));
                break;
            case Tok::D: {
                // The weekday number must be valid but is then dropped: it neither sets the date
                // nor is compared with it.
                int dow = number(1, fx);
                if (dow < 1 || dow > 7)
                    raise(1846, QStringLiteral("dia da semana inválido"));
                break;
            }
            case Tok::MM:
                skipSpaces();
                // MM takes a month's name as well as its number, so "15-JAN-2024" can be read with
                // DD-MM-YYYY. nextWantsDigits makes its exception for MM for this reason.
                if (i_ < s_.size() && s_[i_].isLetter())
                    month = monthName();
                else
                    month = number(2, fx);
                if (month < 1 || month > 12)
                    raise(1843, QStringLiteral("mês inválido"));
                break;
            case Tok::MON:
            case Tok::MONTH: month = monthName(); break;
            case Tok::RM: month = romanMonthName(); break;
            case Tok::DY:
            case Tok::DAY: dayName(); break;
            case Tok::YYYY:
            case Tok::SYYYY:
            case Tok::RRRR:
            case Tok::YYY:
            case Tok::YY:
            case Tok::Y:
            case Tok::RR: {
                bool negative = false;
                // SYYYY alone looks for a sign, and the sign is applied after the year has been
                // completed.
                if (t.kind == Tok::SYYYY) {
                    skipSpaces();
                    if (i_ < s_.size() && (s_[i_] == u'-' || s_[i_] == u'+'))
                        negative = s_[i_++] == u'-';
                }
                int digitsRead = 0;
                // Up to four digits are taken even for a shorter element, and their count tells
                // completeYear whether the year was written in full. Under FX only YYYY and SYYYY
                // insist on four digits.
                int v = number(4, fx && (t.kind == Tok::YYYY || t.kind == Tok::SYYYY), &digitsRead);
                year = completeYear(t.kind, v, digitsRead, today.year());
                if (negative)
                    year = -year;
                if (year == 0 || year > 9999 || year < -4713)
                    raise(1841, QStringLiteral("o ano (completo) deve estar entre -4713 e +9999 e diferente de 0"));
                break;
            }
            case Tok::YCOMMA: {
                // Reads one digit and, after a comma, exactly three more: "2,024" gives 2 * 1000 +
                // 24.
                int v = number(1, fx);
                if (i_ < s_.size() && s_[i_] == u',') {
                    ++i_;
                    v = v * 1000 + number(3, true);
                }
                year = v;
                break;
            }
            case Tok::HH:
            case Tok::HH12:
                // The hour stays as written for now, since the AM or PM mark may come later in the
                // text; it is turned into a 24-hour value after the loop.
                hour = number(2, fx);
                twelveHour = true;
                if (hour < 1 || hour > 12)
                    raise(1849, QStringLiteral("a hora deve estar entre 1 e 12"));
                break;
            case Tok::HH24:
                hour = number(2, fx);
                if (hour > 23)
                    raise(1850, QStringLiteral("a hora deve estar entre 0 e 23"));
                break;
            case Tok::MI:
                minute = number(2, fx);
                if (minute > 59)
                    raise(1851, QStringLiteral("os minutos devem estar entre 0 e 59"));
                break;
            case Tok::SS:
                second = number(2, fx);
                if (second > 59)
                    raise(1852, QStringLiteral("os segundos devem estar entre 0 e 59"));
                break;
            case Tok::SSSSS:
                // When given, the seconds of the day replace the hour, minute and second, whatever
                // order the elements come in.
                secondsOfDay = number(5, fx);
                if (secondsOfDay > 86399)
                    raise(1853, QStringLiteral("os segundos no dia devem estar entre 0 e 86399"));
                break;
            case Tok::J:
                // A day number past 31 December 9999 is not caught here but by joinDays, which
                // checks the year.
                julian = number(7, fx);
                if (julian < 1)
                    raise(1854, QStringLiteral("o dia juliano deve estar entre 1 e 5373484"));
                break;
            case Tok::AM:
            case Tok::AMDOTS:
                pm = meridianMark();
                meridian = true;
                break;
            case Tok::AD:
            case Tok::ADDOTS: bc = eraMark(); break;
            case Tok::FF:
                if (!timestamp_)
                    raiseBadDateFormat();
                // The fraction is read to move past it and its value is dropped. FF3 takes up to
                // three digits and plain FF up to nine; fewer are accepted even under FX.
                number(t.text.size() > 2 ? t.text.back().unicode() - u'0' : 9, false);
                break;
            case Tok::X:
                if (!timestamp_)
                    raiseBadDateFormat();
                // Either a point or the session's own decimal character is accepted, so one model
                // reads texts written with both.
                if (i_ >= s_.size() || (s_[i_] != u'.' && s_[i_] != decimal_))
                    raise(1861, QStringLiteral("literal não corresponde à string de formato"));
                ++i_;
                break;
            default:
                // Week, quarter and ISO elements only make sense when writing a date.
                raise(1820, QStringLiteral("formato de código inválido para uma data"));
            }
        }
        // Blanks at the end are harmless; other text left over means that the model did not
        // describe the whole input.
        skipSpaces();
        if (i_ < s_.size())
            raise(1830,
                  QStringLiteral("a imagem do formato de data termina antes de converter toda a string de entrada"));

        // Taking the hour modulo 12 first turns 12 into 0, so 12 AM becomes 0, 12 PM becomes 12
        // and 3 PM becomes 15. With HH24 the mark is read but does not change the hour.
        if (meridian || twelveHour) {
            if (twelveHour) {
                hour %= 12;
                if (pm)
                    hour += 12;
            }
        }
        if (bc)
            year = -std::abs(year) + 1;  // astronomical numbering for QDate
        if (secondsOfDay >= 0) {
            hour = secondsOfDay / 3600;
            minute = secondsOfDay / 60 % 60;
            second = secondsOfDay % 60;
        }
        QDate date;
        // A Julian day wins over a day of the year, and that wins over month and day. Zero means
        // not given for both, as their checks refuse it in the text.
        if (julian > 0) {
            date = QDate::fromJulianDay(julian);
        } else if (dayOfYear > 0) {
            // Counting on from 1 January shows whether the day exists: day 366 of 2023 lands in
            // 2024, and the changed year raises the error.
            date = QDate(year, 1, 1).addDays(dayOfYear - 1);
            if (date.year() != year)
                raise(1848, QStringLiteral("o dia do ano deve estar entre 1 e 365 (366 para ano bissexto)"));
        } else {
            // Catches days that passed the limit of 31 but are missing from the month, such as 31
            // April or 29 February 2023.
            if (day > QDate(year, month, 1).daysInMonth())
                raise(1839, QStringLiteral("data não válida para o mês especificado"));
            date = QDate(year, month, day);
        }
        return joinDays(date, hour, minute, second);
    }

private:
    static bool nextWantsDigits(const std::vector<Token>& tokens, std::size_t from)
    {
        // Looks past punctuation and mode switches to the next real element. A literal or a name
        // there may well begin with a letter, so the letter is left for that element to judge.
        for (std::size_t k = from + 1; k < tokens.size(); ++k) {
            if (tokens[k].kind == Tok::Punct || tokens[k].kind == Tok::FM || tokens[k].kind == Tok::FX)
                continue;
            return isNumeric(tokens[k].kind) && tokens[k].kind != Tok::MM;
        }
        return true;  // nothing left to read: the letter is surplus text
    }

    void skipSpaces()
    {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
    }

    // Reads an unsigned number of at most maxDigits digits, after optional blanks. It stops at the
    // limit, which lets elements written without separators share one run of digits.
    int number(int maxDigits, bool exact, int* digitsRead = nullptr)
    {
        skipSpaces();
        if (i_ >= s_.size())
            raise(1840, QStringLiteral("valor de entrada não é longo o suficiente para o formato de data"));
        int n = 0;
        int v = 0;
        while (n < maxDigits && i_ < s_.size() && s_[i_] >= u'0' && s_[i_] <= u'9') {
            v = v * 10 + (s_[i_].unicode() - u'0');
            ++i_;
            ++n;
        }
        if (n == 0)
            raise(1858,
                  QStringLiteral("foi encontrado um caractere não numérico onde era esperado um caractere numérico"));
        // Under FX a number must fill its element: "5" for DD is refused where "05" is accepted.
        if (exact && n < maxDigits)
            raise(1862, QStringLiteral("o valor numérico não corresponde ao tamanho do item de formato"));
        if (digitsRead)
            *digitsRead = n;
        return v;
    }

    // Index + 1 of the longest name that the text starts with, or 0.
    int matchName(const QStringList& names)
    {
        // The longest match is needed because names can start with one another: VIII also starts
        // with V, VI and VII, and taking V would leave III behind as surplus text.
        int best = 0;
        int bestLen = 0;
        for (int k = 0; k < names.size(); ++k) {
            const QString& name = names[k];
            if (name.size() > bestLen && QStringView(s_).mid(i_).startsWith(name, Qt::CaseInsensitive)) {
                best = k + 1;
                bestLen = static_cast<int>(name.size());
            }
        }
        // Without a match the position does not move, so the caller can try another list at the
        // same place.
        i_ += bestLen;
        return best;
    }

    int monthName()
    {
        // Full names are tried before short ones, as JAN would also match JANUARY and leave UARY
        // unread. MON and MONTH both come here, so either element accepts both lengths.
        skipSpaces();
        int m = matchName(lang_.months);
        if (m == 0)
            m = matchName(lang_.monthsShort);
        if (m == 0)
            raise(1843, QStringLiteral("mês inválido"));
        return m;
    }

    int romanMonthName()
    {
        skipSpaces();
        QStringList numerals;
        for (int m = 1; m <= 12; ++m)
            numerals << romanMonth(m);
        int m = matchName(numerals);
        if (m == 0)
            raise(1843, QStringLiteral("mês inválido"));
        return m;
    }

    void dayName()
    {
        // The short names are tried when no full name matches. The weekday is not compared with
        // the date that the other elements give.
        skipSpaces();
        if (matchName(lang_.days) == 0 && matchName(lang_.daysShort) == 0)
            raise(1846, QStringLiteral("dia da semana inválido"));
    }

    bool meridianMark()
    {
        // Accepts the mark with or without dots, in any case, whichever form the model uses.
        // Returns true for PM.
        skipSpaces();
        const QStringView rest = QStringView(s_).mid(i_);
        for (const char* mark : {"A.M.", "P.M.", "AM", "PM"}) {
            QLatin1StringView m(mark);
            if (rest.startsWith(m, Qt::CaseInsensitive)) {
                i_ += static_cast<int>(m.size());
                return mark[0] == 'P';
            }
        }
        raise(1855, QStringLiteral("AM/A.M. ou PM/P.M. obrigatório"));
    }

    bool eraMark()
    {
        // Like meridianMark, it takes both forms whatever the model shows; true means BC.
        skipSpaces();
        const QStringView rest = QStringView(s_).mid(i_);
        for (const char* mark : {"A.D.", "B.C.", "AD", "BC"}) {
            QLatin1StringView m(mark);
            if (rest.startsWith(m, Qt::CaseInsensitive)) {
                i_ += static_cast<int>(m.size());
                return mark[0] == 'B';
            }
        }
        raise(1856, QStringLiteral("BC/B.C. ou AD/A.D. obrigatório"));
    }

    // Completes a shortened year from the current one. It goes by the number of digits written and
    // not by the value, so "0099" under YY is the year 99, while "99" is put into the current
    // century.
    static int completeYear(Tok kind, int v, int digits, int currentYear)
    {
        if (digits > 2 && kind != Tok::YYY && kind != Tok::Y)
            return v;  // a full year where two digits were asked for is taken as written
        const int century = currentYear / 100 * 100;
        switch (kind) {
        case Tok::YY: return century + v;
        case Tok::RR: {
            const int current = currentYear % 100;
            // RR picks the nearer century by halves. In 2024, 49 gives 2049 and 50 gives 1950;
            // from 2050 on, a value below 50 would belong to the next century.
            if (current < 50)
                return v < 50 ? century + v : century - 100 + v;
            return v < 50 ? century + 100 + v : century + v;
        }
        // YYY and Y borrow the missing digits from the current year: in 2024, "019" gives 2019 and
        // "7" gives 2027.
        case Tok::YYY: return digits > 3 ? v : currentYear / 1000 * 1000 + v;
        case Tok::Y: return digits > 1 ? v : currentYear / 10 * 10 + v;
        default: return v;
        }
    }

    QString s_;
    const DateLanguage& lang_;
    int i_ = 0;
    bool timestamp_ = false;
    QChar decimal_;
};

}  // namespace

// The local shared_ptr keeps the tokens alive while the reader walks through them. Errors of the
// model are raised before the text is looked at.
double toDate(const QString& text, const QString& format, const NlsSettings& state, bool timestamp)
{
    const std::shared_ptr<const DateFormat> model = dateFormat(format);
    DateReader reader(text, state, timestamp);
    return reader.read(model->tokens);
}

// --- TRUNC / ROUND and month arithmetic -------------------------------------------------------

namespace {

enum class Unit { Day, Month, Year, IsoYear, Quarter, Week, IsoWeek, MonthWeek, StartOfWeek, Hour, Minute, Century };

Unit unitOf(const QString& format)
{
    // The unit is compared as a whole, so a compound model such as MM/YYYY is refused here
    // although tokenize accepts it. YEAR and SYEAR are the opposite case: units here, but no
    // elements of a model.
    const QString f = format.trimmed().toUpper();
    // An empty unit means the day.
    if (f.isEmpty() || f == u"DD"_qs || f == u"DDD"_qs || f == u"J"_qs)
        return Unit::Day;
    if (f == u"MM"_qs || f == u"MON"_qs || f == u"MONTH"_qs || f == u"RM"_qs)
        return Unit::Month;
    if (f == u"YYYY"_qs || f == u"YYY"_qs || f == u"YY"_qs || f == u"Y"_qs || f == u"YEAR"_qs || f == u"SYYYY"_qs
        || f == u"SYEAR"_qs || f == u"Y,YYY"_qs || f == u"RR"_qs || f == u"RRRR"_qs)
        return Unit::Year;
    if (f == u"IYYY"_qs || f == u"IYY"_qs || f == u"IY"_qs || f == u"I"_qs)
        return Unit::IsoYear;
    if (f == u"Q"_qs)
        return Unit::Quarter;
    if (f == u"WW"_qs)
        return Unit::Week;
    if (f == u"IW"_qs)
        return Unit::IsoWeek;
    if (f == u"W"_qs)
        return Unit::MonthWeek;
    // Mind the names: DAY stands for the week that begins on Sunday, while the day itself is DD,
    // DDD or J.
    if (f == u"DAY"_qs || f == u"DY"_qs || f == u"D"_qs)
        return Unit::StartOfWeek;
    if (f == u"HH"_qs || f == u"HH12"_qs || f == u"HH24"_qs)
        return Unit::Hour;
    if (f == u"MI"_qs)
        return Unit::Minute;
    if (f == u"CC"_qs || f == u"SCC"_qs)
        return Unit::Century;
    raiseBadDateFormat();
}

// Start of the period that holds the date, and the start of the next one.
// `next` only when asked for: the period after one that ends with the year 9999 has no start.
void period(const DateTimeParts& p, Unit unit, double& start, double* next)
{
    const QDate& d = p.date;
    // Months, quarters, years and centuries differ in length, so their next start comes from the
    // calendar and passes joinDays, which refuses the year 10000. Days, weeks, hours and minutes
    // have a fixed length that is added to start without that check.
    switch (unit) {
    case Unit::Day:
        start = joinDays(d);
        if (next)
            *next = start + 1;
        return;
    case Unit::Month: {
        QDate first(d.year(), d.month(), 1);
        start = joinDays(first);
        if (next)
            *next = joinDays(first.addMonths(1));
        return;
    }
    case Unit::Year: {
        QDate first(d.year(), 1, 1);
        start = joinDays(first);
        if (next)
            *next = joinDays(first.addYears(1));
        return;
    }
    case Unit::IsoYear: {
        // The ISO year may begin in the calendar year before: 1 January 2021 belongs to ISO year
        // 2020, whose start is 30 December 2019.
        QDate first = isoYearStart(isoYear(d));
        start = joinDays(first);
        if (next)
            *next = joinDays(isoYearStart(isoYear(d) + 1));
        return;
    }
    case Unit::Quarter: {
        // Integer division finds the quarter's first month: August gives 7 / 3 * 3 + 1 = 7.
        QDate first(d.year(), (d.month() - 1) / 3 * 3 + 1, 1);
        start = joinDays(first);
        if (next)
            *next = joinDays(first.addMonths(3));
        return;
    }
    case Unit::Week: {
        // Goes back to the latest day with the weekday of 1 January: day 10 of the year goes back
        // 9 % 7 = 2 days, to day 8.
        QDate first = d.addDays(-((d.dayOfYear() - 1) % 7));
        start = joinDays(first);
        if (next)
            *next = start + 7;
        return;
    }
    case Unit::IsoWeek: {
        // Monday is day 1 in QDate, so a Wednesday goes back two days and a Monday stays.
        QDate first = d.addDays(1 - d.dayOfWeek());
        start = joinDays(first);
        if (next)
            *next = start + 7;
        return;
    }
    case Unit::MonthWeek: {
        // Counts weeks from the first of the month: the 17th goes back 16 % 7 = 2 days, to the
        // 15th.
        QDate first = d.addDays(-((d.day() - 1) % 7));
        start = joinDays(first);
        if (next)
            *next = start + 7;
        return;
    }
    case Unit::StartOfWeek: {
        QDate first = d.addDays(-(d.dayOfWeek() % 7));  // Sunday
        start = joinDays(first);
        if (next)
            *next = start + 7;
        return;
    }
    case Unit::Hour:
        start = joinDays(d, p.hour);
        if (next)
            *next = start + 1.0 / 24;
        return;
    case Unit::Minute:
        start = joinDays(d, p.hour, p.minute);
        if (next)
            *next = start + 1.0 / 1440;
        return;
    case Unit::Century: {
        // Centuries start with a year ending in 01, so 2024 gives 2001 and 2000 gives 1901.
        int y = d.year() > 0 ? (d.year() - 1) / 100 * 100 + 1 : d.year();
        QDate first(y, 1, 1);
        start = joinDays(first);
        if (next)
            *next = joinDays(first.addYears(100));
        return;
    }
    }
}

}  // namespace

// TRUNC: the start of the unit's period that holds the date. No next period is asked for, so dates
// in December 9999 can still be truncated to their month or year.
double truncDate(double days, const QString& format)
{
    const Unit unit = unitOf(format);
    double start = 0;
    period(splitDays(days), unit, start, nullptr);
    return start;
}

// ROUND: the start of the period or of the next one. Calendar units go by fixed turning points in
// the date, and the remaining ones by half of the elapsed time.
double roundDate(double days, const QString& format)
{
    const Unit unit = unitOf(format);
    const DateTimeParts p = splitDays(days);
    double start = 0;
    period(p, unit, start, nullptr);
    const QDate& d = p.date;
    bool up = false;
    switch (unit) {
    // The 16th is the turning point for months of any length, February included, and the time of
    // day does not count.
    case Unit::Month: up = d.day() >= 16; break;
    case Unit::Year: up = d.month() >= 7; break;
    // A quarter turns on the 16th of its second month: 15 February goes back to 1 January and 16
    // February goes on to 1 April.
    case Unit::Quarter: up = (d.month() - 1) % 3 > 1 || ((d.month() - 1) % 3 == 1 && d.day() >= 16); break;
    // The turn comes with the 51st year of the century: 2050 goes back to 2001 and 2051 goes on to
    // 2101.
    case Unit::Century: up = (d.year() - 1) % 100 >= 50; break;
    default: {
        // Halfway in time, measured on whole seconds.
        double next = 0;
        period(p, unit, start, &next);
        // Comparing whole seconds avoids fractions such as 1/24 that binary numbers cannot hold
        // exactly. An exact half goes up: for the day, noon gives 43200 * 2, which is not below
        // 86400.
        if (std::llround((joinDays(p) - start) * 86400.0) * 2 < std::llround((next - start) * 86400.0))
            return start;
        // Needed because the fixed-length units get next by plain addition, without the year check
        // of joinDays.
        if (next >= kLastDay)
            raiseYearOutOfRange();  // rounded up past the year 9999
        return next;
    }
    }
    if (!up)
        return start;
    // The next start is worked out here, once rounding up is certain, so that rounding down in the
    // last period of 9999 raises no error.
    double next = 0;
    period(p, unit, start, &next);
    return next;
}

// ADD_MONTHS: moves by whole months, backwards for a negative count, and keeps the time of day. A
// result outside the calendar is refused by joinDays.
double addMonths(double days, int months)
{
    DateTimeParts p = splitDays(days);
    const QDate& d = p.date;
    // The last day of a month stays the last day: 30 April plus one month gives 31 May, not 30
    // May.
    const bool lastOfMonth = d.day() == d.daysInMonth();
    // The step is made from the first of the month, a day that exists in every month, and the day
    // is chosen afterwards: 30 January 2023 plus one month is cut to 28 February.
    QDate first = QDate(d.year(), d.month(), 1).addMonths(months);
    int day = lastOfMonth ? first.daysInMonth() : std::min(d.day(), first.daysInMonth());
    // d refers to this same p.date, so whatever is needed from the old date has to be read before
    // this assignment.
    p.date = QDate(first.year(), first.month(), day);
    return joinDays(p);
}

// LAST_DAY: the date moves to the end of its month, and the time of day stays.
double lastDay(double days)
{
    DateTimeParts p = splitDays(days);
    p.date = QDate(p.date.year(), p.date.month(), p.date.daysInMonth());
    return joinDays(p);
}

// MONTHS_BETWEEN: a minus b in months, negative when a is the earlier date.
double monthsBetween(double a, double b)
{
    const DateTimeParts pa = splitDays(a);
    const DateTimeParts pb = splitDays(b);
    const double months = (pa.date.year() - pb.date.year()) * 12.0 + (pa.date.month() - pb.date.month());
    // Equal days of the month, or two month ends, give a whole number and the times are ignored:
    // 31 March and 28 February 2023 are exactly 1 month apart.
    const bool bothLast = pa.date.day() == pa.date.daysInMonth() && pb.date.day() == pb.date.daysInMonth();
    if (pa.date.day() == pb.date.day() || bothLast)
        return months;
    const double timeA = (pa.hour * 3600 + pa.minute * 60 + pa.second) / 86400.0;
    const double timeB = (pb.hour * 3600 + pb.minute * 60 + pb.second) / 86400.0;
    // The rest is counted in months of 31 days, whatever the real length: 10 March at noon against
    // 1 March at midnight gives 9.5 / 31, about 0.306.
    return months + ((pa.date.day() - pb.date.day()) + (timeA - timeB)) / 31.0;
}

// Gives the weekday as 0 for Sunday to 6 for Saturday, the numbering nextDay expects. A name that
// merely begins with the short form is enough, so SEGUNDA passes for SEGUNDA-FEIRA.
int weekdayNamed(const QString& name, const NlsSettings& nls)
{
    const QString upper = name.trimmed().toUpper();
    const DateLanguage& lang = dateLanguage(nls);
    for (int i = 0; i < 7; ++i)
        if (upper.startsWith(lang.daysShort[i]) || upper == lang.days[i])
            return i;
    raise(1846, QStringLiteral("dia da semana inválido"));
}

// NEXT_DAY: the first such weekday after the date, with the time of day kept. The weekday must be
// from 0 to 6, as weekdayNamed returns it.
double nextDay(double days, int weekday)
{
    const int today = splitDays(days).date.dayOfWeek() % 7;  // Sunday first
    // Adding 6 keeps the dividend from going negative, and the final 1 makes the step 1 to 7 days:
    // from a Monday to Monday is 6 % 7 + 1 = 7 days, and to Tuesday 7 % 7 + 1 = 1.
    return days + (weekday - today + 6) % 7 + 1;
}

}  // namespace platform::db::oracle
