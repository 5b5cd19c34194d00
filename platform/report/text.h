#pragma once
// Text services of the engine: the reference device all text is measured on, the font
// substitution that makes "Arial" measure the same on every machine, display formats.

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

class QPaintDevice;

namespace platform::report {

// The 1200 dpi device every layout is measured on (its metrics are those of the PDF device).
QPaintDevice* referenceDevice();
// Maps "Arial" (and the other names reports ask for) to metric-compatible families. Called
// by the engine before any layout; idempotent.
void installFontSubstitutions();
// The family the font actually resolves to on the reference device.
QString resolvedFamily(const QFont& font);

// Value -> text: numbers through the picture format ("#,0.000;-#,0.000"; empty = general
// format), dates and times through a date pattern ("dd/mm/yyyy"; empty = short date, plus
// the time when not midnight), texts as they are; null -> "".
QString formatValue(const QVariant& value, const QString& displayFormat);

// Splits text into lines that fit `width` (dots) in `metrics`: hard breaks at CR/LF, word
// wrap at blanks, long words cut between characters only when charWrap.
QStringList wrapText(const QString& text, const QFontMetricsF& metrics, double width, bool wordWrap, bool charWrap);

// Widths of single-line texts in one font on the reference device. Measuring a whole
// string shapes it (microseconds each), too slow for every field of a long report; here a
// Latin-1 text costs a table look-up per character: each character's advance and each
// pair's kerning are measured once, the way the PDF writer places its glyphs. Other
// texts are measured whole.
class TextWidths {
public:
    explicit TextWidths(const QFont& font);
    // A font's tables on loan for one layout, filled by the layouts before it in that font:
    // a report of a few pages otherwise spends most of its layout measuring the same
    // characters and pairs again. Given back, they serve the next layout; a table is lent
    // to one layout at a time, so layouts on several threads never share one.
    static std::unique_ptr<TextWidths> borrow(const QFont& font);
    static void giveBack(std::unique_ptr<TextWidths> widths);
    double width(QStringView text);
    // The same, remembered for the last texts met: down a column the same codes, names and
    // dates come again row after row, and a repeated text costs a hash instead of a sum.
    double width(const QString& text);
    const QFontMetricsF& metrics() const { return metrics_; }

private:
    using Row = std::array<float, 256>;
    float advance(char16_t c);
    float kerning(char16_t a, char16_t b);

    QFont font_;
    QFontMetricsF metrics_;
    Row advance_;
    std::array<std::unique_ptr<Row>, 256> kerning_;  // by first character, allocated when met
    struct Seen {
        QString text;
        double width = 0;
    };
    std::vector<Seen> seen_;  // by the text's hash, the last text of each hash kept
};

}  // namespace platform::report
