#pragma once
// TrueType font files for embedding: the tables of a resolved font rebuilt into an sfnt
// file that keeps only the glyph outlines a document uses. Glyph ids stay as they are
// (unused glyphs become empty), so the font's own cmap and metrics keep working.

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform::report {

struct FontFacts {
    int unitsPerEm = 1000;
    int glyphCount = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // font units
    int ascent = 0, descent = 0, capHeight = 0;
    double italicAngle = 0;
    bool fixedPitch = false;
    QString postScriptName;
    bool valid() const { return glyphCount > 0; }
};

// Reads what a PDF font descriptor needs from the font's tables.
FontFacts readFontFacts(const QRawFont& font);

// An sfnt file holding the outlines of `glyphs` (plus glyph 0 and every component of a
// composite glyph); empty when the font has no TrueType outlines.
QByteArray subsetTrueType(const QRawFont& font, const std::vector<std::uint32_t>& glyphs);

}  // namespace platform::report
