#include "platform/format/format.h"

#include "platform/format/decimal.h"

#include <QByteArray>
#include <QHash>

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform::format {

namespace {

QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

bool isExponentAt(const QString& s, int i)
{
    return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

struct Picture {
    int intPlaceholders = 0;
    int intMinimum = 0;  // placeholders from the first '0' to the point
    int fracPlaceholders = 0;
    int fracMinimum = 0;  // placeholders up to the last '0' after the point
    bool thousands = false;
    bool scientific = false;
};

Picture scan(const QString& s)
{
    Picture p;
    bool afterPoint = false;
    int firstZero = -1;
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            int end = s.indexOf(c, i + 1);
            i = end < 0 ? s.size() : end;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++p.fracPlaceholders;
                if (c == u'0')
                    p.fracMinimum = p.fracPlaceholders;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = p.intPlaceholders;
                ++p.intPlaceholders;
            }
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            if (!afterPoint)
                p.thousands = true;
        } else if (isExponentAt(s, i)) {
            p.scientific = true;
            i += 1;
            while (i + 1 < s.size() && s[i + 1] == u'0')
                ++i;
        }
    }
    if (firstZero >= 0)
        p.intMinimum = p.intPlaceholders - firstZero;
    return p;
}

// A picture split into its sections, each scanned, once per picture text: a report formats
// the same few pictures for every cell of a column. Per thread, so that no lock is taken.
struct CompiledFormat {
    QStringList sections;
    std::vector<Picture> pictures;  // one per section
};

const CompiledFormat& compiled(const QString& format)
{
    thread_local QHash<QString, CompiledFormat> cache;
    if (auto it = cache.constFind(format); it != cache.constEnd())
        return *it;
    if (cache.size() >= 256)
        cache.clear();  // pictures built from data: keep the cache small
    CompiledFormat c;
    c.sections = splitSections(format);
    for (const QString& section : c.sections)
        c.pictures.push_back(scan(section));
    return *cache.insert(format, std::move(c));
}

QString latin(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// Writes one section of the picture for a value already rounded to what the section shows.
QString render(const QString& s, const Picture& p, const DecimalDigits& d, int exponent, bool minus,
               const FormatSettings& fs)
{
    std::string intDigits;
    std::string fracDigits;
    if (p.scientific) {
        // Integer part is exactly the first intPlaceholders digits.
        std::string all = d.digits;
        std::size_t need = static_cast<std::size_t>(p.intPlaceholders + p.fracPlaceholders);
        if (all.size() < need)
            all.append(need - all.size(), '0');
        intDigits = all.substr(0, p.intPlaceholders);
        fracDigits = all.substr(p.intPlaceholders);
        std::size_t first = intDigits.find_first_not_of('0');
        intDigits.erase(0, first == std::string::npos ? intDigits.size() : first);
    } else {
        intDigits = d.integerPart();
        fracDigits = d.fractionPart();
    }
    if (static_cast<int>(intDigits.size()) < p.intMinimum)
        intDigits.insert(0, p.intMinimum - intDigits.size(), '0');
    while (static_cast<int>(fracDigits.size()) > p.fracMinimum && !fracDigits.empty() && fracDigits.back() == '0')
        fracDigits.pop_back();
    if (static_cast<int>(fracDigits.size()) < p.fracMinimum)
        fracDigits.append(p.fracMinimum - fracDigits.size(), '0');

    const int L = static_cast<int>(intDigits.size());
    QString out;
    out.reserve(s.size() + 2 * L + static_cast<int>(fracDigits.size()) + 2);
    if (minus)
        out += u'-';
    bool thousands = p.thousands && !p.scientific;
    auto emitIntDigit = [&](int k) {
        out += QChar::fromLatin1(intDigits[k]);
        if (thousands && k < L - 1 && (L - 1 - k) % 3 == 0)
            out += fs.thousandSeparator;
    };
    bool intDone = false;
    auto finishInteger = [&]() {
        // A picture without integer placeholders still shows the integer digits.
        if (!intDone && p.intPlaceholders == 0)
            for (int k = 0; k < L; ++k)
                emitIntDigit(k);
        intDone = true;
    };

    int intIndex = 0;
    int fracIndex = 0;
    bool afterPoint = false;
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            int end = s.indexOf(c, i + 1);
            if (end < 0)
                end = s.size();
            out += s.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                if (fracIndex < static_cast<int>(fracDigits.size()))
                    out += QChar::fromLatin1(fracDigits[fracIndex]);
                ++fracIndex;
            } else {
                // Digits align to the right; the first placeholder takes any surplus.
                int offset = p.intPlaceholders - L;
                if (intIndex == 0 && offset < 0) {
                    for (int k = 0; k <= -offset; ++k)
                        emitIntDigit(k);
                } else if (int k = intIndex - offset; k >= 0 && k < L) {
                    emitIntDigit(k);
                }
                ++intIndex;
                if (intIndex == p.intPlaceholders)
                    intDone = true;
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                finishInteger();
                afterPoint = true;
                if (!fracDigits.empty())
                    out += fs.decimalSeparator;
            }
        } else if (c == u',') {
            // only asks for grouping
        } else if (isExponentAt(s, i)) {
            finishInteger();
            out += c;
            bool plus = s[i + 1] == u'+';
            i += 1;
            int width = 0;
            while (i + 1 < s.size() && s[i + 1] == u'0') {
                ++width;
                ++i;
            }
            if (exponent < 0)
                out += u'-';
            else if (plus)
                out += u'+';
            QString digits = QString::number(std::abs(exponent));
            if (width > 4)
                width = 4;
            if (digits.size() < width)
                digits.prepend(QString(width - digits.size(), u'0'));
            out += digits;
        } else {
            out += c;
        }
    }
    finishInteger();
    return out;
}

}  // namespace

QString floatToStr(double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    DecimalDigits d = decimalDigits(value, 15);
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += u'-';
    if (d.pointPos > 15 || d.pointPos < -4) {
        out += QChar::fromLatin1(d.digits[0]);
        if (d.digits.size() > 1) {
            out += fs.decimalSeparator;
            out += latin(d.digits.substr(1));
        }
        out += u'E';
        out += QString::number(d.pointPos - 1);
        return out;
    }
    std::string ip = d.integerPart();
    std::string fp = d.fractionPart();
    out += ip.empty() ? QStringLiteral("0") : latin(ip);
    if (!fp.empty()) {
        out += fs.decimalSeparator;
        out += latin(fp);
    }
    return out;
}

QString formatFloat(const QString& format, double value, const FormatSettings& fs)
{
    if (!std::isfinite(value))
        return floatToStr(value, fs);
    const CompiledFormat& cf = compiled(format);
    const QStringList& sections = cf.sections;
    auto sectionAt = [&](int index) { return index < sections.size() && !sections[index].isEmpty() ? index : 0; };

    int index = value > 0 ? 0 : value < 0 ? 1 : 2;
    int section = sectionAt(index);
    if (sections[section].isEmpty())
        return floatToStr(value, fs);

    const DecimalDigits digits = decimalDigits(value, 15);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString& text = sections[section];
        const Picture& p = cf.pictures[section];
        DecimalDigits d = digits;
        int exponent = 0;
        if (p.scientific) {
            int significant = p.intPlaceholders + p.fracPlaceholders;
            d.roundToSignificant(significant < 1 ? 1 : significant);
            if (!d.isZero())
                exponent = d.pointPos - p.intPlaceholders;
        } else {
            if (d.pointPos > 18)
                return floatToStr(value, fs);
            d.roundToDecimals(p.fracPlaceholders);
        }
        if (d.isZero() && value != 0 && attempt == 0) {
            // Rounded away to nothing: the zero section speaks (or the first one, unsigned).
            section = sectionAt(2);
            index = 2;
            continue;
        }
        bool negativeSectionInUse = index == 1 && sections.size() > 1 && !sections[1].isEmpty();
        bool minus = d.negative && !negativeSectionInUse;
        return render(text, p, d, exponent, minus, fs);
    }
    return {};
}

std::optional<double> tryStrToFloat(const QString& text, const FormatSettings& fs)
{
    const QString t = text.trimmed();
    QByteArray plain;
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        plain += static_cast<char>(t[i++].unicode());
    int digits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') {
        plain += static_cast<char>(t[i++].unicode());
        ++digits;
    }
    if (i < n && t[i] == fs.decimalSeparator) {
        plain += '.';
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            plain += static_cast<char>(t[i++].unicode());
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            plain += static_cast<char>(t[i++].unicode());
        int expDigits = 0;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            plain += static_cast<char>(t[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double v = parsePlainDouble(plain.constData());
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

double strToFloat(const QString& text, const FormatSettings& fs)
{
    if (auto v = tryStrToFloat(text, fs))
        return *v;
    throw ConversionError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
}

}  // namespace platform::format
