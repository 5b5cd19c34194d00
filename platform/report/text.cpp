#include "platform/report/text.h"

#include "platform/format/day_count.h"
#include "platform/format/format.h"
#include "platform/report/units.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFontInfo>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>
#include <memory>
#include <mutex>

namespace platform::report {

namespace {

struct Reference {
    QBuffer sink;
    std::unique_ptr<QPdfWriter> writer;
    Reference()
    {
        sink.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&sink);
        writer->setResolution(static_cast<int>(kDotsPerInch));
        writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    }
};

}  // namespace

QPaintDevice* referenceDevice()
{
    // Deliberately leaked: it must outlive every font metrics object made on it.
    static Reference* ref = new Reference;
    return ref->writer.get();
}

void installFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Metric-compatible families, so widths and page breaks match the design.
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    });
}

QString resolvedFamily(const QFont& font)
{
    installFontSubstitutions();
    QFont f(font, referenceDevice());
    return QFontInfo(f).family();
}

QString formatValue(const QVariant& value, const QString& displayFormat)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        if (displayFormat.isEmpty())
            return platform::format::floatToStr(value.toDouble());
        return platform::format::formatFloat(displayFormat, value.toDouble());
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const double days = platform::format::daysOf(value.toDateTime());
        if (displayFormat.isEmpty())
            return platform::format::dateTimeToStr(days);
        return platform::format::formatDateTime(displayFormat, days);
    }
    default: return value.toString();
    }
}

namespace {

// Appends the lines of one paragraph (no hard breaks inside).
void wrapParagraph(const QString& para, const QFontMetricsF& fm, double width, bool charWrap, QStringList& out)
{
    if (para.isEmpty() || fm.horizontalAdvance(para) <= width) {
        out.push_back(para);
        return;
    }
    const double space = fm.horizontalAdvance(QLatin1Char(' '));
    QString line;
    double lineWidth = 0;
    const QStringList words = para.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const double ww = fm.horizontalAdvance(word);
        if (!line.isEmpty() && lineWidth + space + ww > width) {
            out.push_back(line);
            line.clear();
            lineWidth = 0;
        }
        if (line.isEmpty() && ww > width && charWrap) {
            for (QChar c : word) {
                const double cw = fm.horizontalAdvance(c);
                if (!line.isEmpty() && lineWidth + cw > width) {
                    out.push_back(line);
                    line.clear();
                    lineWidth = 0;
                }
                line += c;
                lineWidth += cw;
            }
            continue;
        }
        if (!line.isEmpty()) {
            line += QLatin1Char(' ');
            lineWidth += space;
        }
        line += word;
        lineWidth += ww;
    }
    if (!line.isEmpty())
        out.push_back(line);
}

}  // namespace

QStringList wrapText(const QString& text, const QFontMetricsF& metrics, double width, bool wordWrap, bool charWrap)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paras = t.split(QLatin1Char('\n'));
    for (int k = 0; k < paras.size(); ++k) {
        // A trailing line break adds no empty line.
        if (k == paras.size() - 1 && paras[k].isEmpty() && k > 0)
            break;
        if (wordWrap)
            wrapParagraph(paras[k], metrics, width, charWrap, out);
        else
            out.push_back(paras[k]);
    }
    return out;
}

namespace {

constexpr std::size_t kSeenTexts = 1024;    // a power of two
constexpr qsizetype kLongestSeenText = 64;  // a longer text is seldom printed twice

}  // namespace

TextWidths::TextWidths(const QFont& font) : font_(font), metrics_(font, referenceDevice()), seen_(kSeenTexts)
{
    advance_.fill(std::nanf(""));
}

namespace {

constexpr std::size_t kKeptTables = 16;  // a report uses a few fonts and sizes

struct KeptTables {
    std::mutex lock;
    std::vector<std::unique_ptr<TextWidths>> tables;  // most recently given back last
};

// Never destroyed: the tables hold fonts, which must not be destroyed after the application
// object, and that is gone before static objects are.
KeptTables& keptTables()
{
    static auto* kept = new KeptTables;
    return *kept;
}

}  // namespace

std::unique_ptr<TextWidths> TextWidths::borrow(const QFont& font)
{
    KeptTables& kept = keptTables();
    {
        const std::lock_guard<std::mutex> hold(kept.lock);
        for (auto it = kept.tables.rbegin(); it != kept.tables.rend(); ++it) {
            if ((*it)->font_ == font) {
                std::unique_ptr<TextWidths> w = std::move(*it);
                kept.tables.erase(std::next(it).base());
                return w;
            }
        }
    }
    return std::make_unique<TextWidths>(font);
}

void TextWidths::giveBack(std::unique_ptr<TextWidths> widths)
{
    if (!widths)
        return;
    KeptTables& kept = keptTables();
    std::unique_ptr<TextWidths> dropped;  // destroyed outside the lock
    const std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.tables.size() >= kKeptTables) {
        dropped = std::move(kept.tables.front());
        kept.tables.erase(kept.tables.begin());
    }
    kept.tables.push_back(std::move(widths));
}

double TextWidths::width(const QString& text)
{
    if (text.size() > kLongestSeenText)
        return width(QStringView(text));
    Seen& s = seen_[qHash(text) & (kSeenTexts - 1)];
    // A text kept shares its characters with the one measured until either changes: the
    // same label or value met again needs no comparison.
    if (s.text.isNull()
        || !(s.text.size() == text.size() && (s.text.constData() == text.constData() || s.text == text))) {
        s.width = width(QStringView(text));
        s.text = text;
    }
    return s.width;
}

float TextWidths::advance(char16_t c)
{
    float& a = advance_[c];
    if (std::isnan(a))
        a = static_cast<float>(metrics_.horizontalAdvance(QChar(c)));
    return a;
}

float TextWidths::kerning(char16_t a, char16_t b)
{
    std::unique_ptr<Row>& row = kerning_[a];
    if (!row) {
        row = std::make_unique<Row>();
        row->fill(std::nanf(""));
    }
    float& k = (*row)[b];
    if (std::isnan(k)) {
        const QChar pair[2] = {QChar(a), QChar(b)};
        const double v = metrics_.horizontalAdvance(QString(pair, 2)) - advance(a) - advance(b);
        k = std::abs(v) < 1e-4 ? 0.0f : static_cast<float>(v);
    }
    return k;
}

double TextWidths::width(QStringView text)
{
    // Control characters and the C1 range have no advance of their own in a line of text.
    auto tabled = [](char16_t c) { return c >= 0x20 && (c < 0x7f || c >= 0xa0) && c < 0x100; };
    double w = 0;
    char16_t prev = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!tabled(c))
            return metrics_.horizontalAdvance(text.toString());
        if (i > 0)
            w += kerning(prev, c);
        w += advance(c);
        prev = c;
    }
    return w;
}

}  // namespace platform::report
