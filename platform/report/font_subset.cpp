#include "platform/report/font_subset.h"

#include <algorithm>
#include <array>

namespace platform::report {

namespace {

std::uint16_t u16(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(b[at]) << 8) | static_cast<std::uint8_t>(b[at + 1]));
}

std::int16_t s16(const QByteArray& b, qsizetype at) { return static_cast<std::int16_t>(u16(b, at)); }

std::uint32_t u32(const QByteArray& b, qsizetype at)
{
    return (static_cast<std::uint32_t>(u16(b, at)) << 16) | u16(b, at + 2);
}

void put16(QByteArray& b, qsizetype at, std::uint16_t v)
{
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v & 0xff);
}

void put32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    put16(b, at, static_cast<std::uint16_t>(v >> 16));
    put16(b, at + 2, static_cast<std::uint16_t>(v & 0xffff));
}

void append16(QByteArray& b, std::uint16_t v)
{
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xff));
}

void append32(QByteArray& b, std::uint32_t v)
{
    append16(b, static_cast<std::uint16_t>(v >> 16));
    append16(b, static_cast<std::uint16_t>(v & 0xffff));
}

std::uint32_t checksum(const QByteArray& table)
{
    std::uint32_t sum = 0;
    const qsizetype n = table.size();
    for (qsizetype i = 0; i < n; i += 4) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < n ? static_cast<std::uint8_t>(table[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// The PostScript name (name id 6), from the Windows Unicode record or the Mac Roman one.
QString postScriptName(const QByteArray& name)
{
    const int count = u16(name, 2);
    const int strings = u16(name, 4);
    QString mac;
    for (int i = 0; i < count; ++i) {
        const qsizetype rec = 6 + i * 12;
        const int platform = u16(name, rec), encoding = u16(name, rec + 2), id = u16(name, rec + 6);
        const int length = u16(name, rec + 8), offset = u16(name, rec + 10);
        if (id != 6 || strings + offset + length > name.size())
            continue;
        const QByteArray raw = name.mid(strings + offset, length);
        if (platform == 3 && (encoding == 1 || encoding == 0)) {
            QString s;
            for (qsizetype k = 0; k + 1 < raw.size(); k += 2)
                s.append(QChar(u16(raw, k)));
            return s;
        }
        if (platform == 1 && encoding == 0)
            mac = QString::fromLatin1(raw);
    }
    return mac;
}

}  // namespace

FontFacts readFontFacts(const QRawFont& font)
{
    FontFacts f;
    const QByteArray head = font.fontTable("head");
    const QByteArray hhea = font.fontTable("hhea");
    const QByteArray maxp = font.fontTable("maxp");
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        return f;
    f.unitsPerEm = std::max<int>(16, u16(head, 18));
    f.xMin = s16(head, 36);
    f.yMin = s16(head, 38);
    f.xMax = s16(head, 40);
    f.yMax = s16(head, 42);
    f.glyphCount = u16(maxp, 4);
    f.ascent = s16(hhea, 4);
    f.descent = s16(hhea, 6);
    f.capHeight = f.ascent;
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() >= 90 && u16(os2, 0) >= 2)
        f.capHeight = s16(os2, 88);
    const QByteArray post = font.fontTable("post");
    if (post.size() >= 16) {
        f.italicAngle = static_cast<std::int32_t>(u32(post, 4)) / 65536.0;
        f.fixedPitch = u32(post, 12) != 0;
    }
    f.postScriptName = postScriptName(font.fontTable("name"));
    if (f.postScriptName.isEmpty()) {
        QString name = font.familyName() + QLatin1Char('-') + font.styleName();
        f.postScriptName = name.remove(QLatin1Char(' '));
    }
    return f;
}

QByteArray subsetTrueType(const QRawFont& font, const std::vector<std::uint32_t>& glyphs)
{
    QByteArray head = font.fontTable("head");
    const QByteArray loca = font.fontTable("loca");
    const QByteArray glyf = font.fontTable("glyf");
    const QByteArray maxp = font.fontTable("maxp");
    if (head.size() < 54 || loca.isEmpty() || glyf.isEmpty() || maxp.size() < 6)
        return {};
    const int count = u16(maxp, 4);
    const bool longLoca = s16(head, 50) != 0;
    auto glyphRange = [&](std::uint32_t g) -> std::pair<std::uint32_t, std::uint32_t> {
        if (g >= static_cast<std::uint32_t>(count))
            return {0, 0};
        std::uint32_t a, b;
        if (longLoca) {
            a = u32(loca, g * 4);
            b = u32(loca, g * 4 + 4);
        } else {
            a = 2u * u16(loca, g * 2);
            b = 2u * u16(loca, g * 2 + 2);
        }
        if (b < a || b > static_cast<std::uint32_t>(glyf.size()))
            return {0, 0};
        return {a, b};
    };

    // The glyphs to keep: those asked for, .notdef, and the parts of composite glyphs.
    std::vector<bool> keep(count, false);
    std::vector<std::uint32_t> work(glyphs);
    work.push_back(0);
    while (!work.empty()) {
        const std::uint32_t g = work.back();
        work.pop_back();
        if (g >= static_cast<std::uint32_t>(count) || keep[g])
            continue;
        keep[g] = true;
        const auto [a, b] = glyphRange(g);
        if (b - a < 10 || s16(glyf, a) >= 0)
            continue;
        qsizetype at = a + 10;
        for (;;) {
            if (at + 4 > b)
                break;
            const std::uint16_t flags = u16(glyf, at);
            work.push_back(u16(glyf, at + 2));
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020))
                break;
        }
    }

    QByteArray newGlyf;
    QByteArray newLoca;
    newLoca.reserve((count + 1) * 4);
    for (int g = 0; g < count; ++g) {
        append32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
        if (!keep[g])
            continue;
        const auto [a, b] = glyphRange(g);
        newGlyf.append(glyf.constData() + a, b - a);
        while (newGlyf.size() % 4)
            newGlyf.append('\0');
    }
    append32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
    put16(head, 50, 1);  // long offsets
    put32(head, 8, 0);   // checkSumAdjustment, filled in below

    // post is reduced to its header (format 3: no glyph names), the rest copied.
    QByteArray post = font.fontTable("post");
    if (post.size() >= 32) {
        post.truncate(32);
        put32(post, 0, 0x00030000);
    }
    struct Table {
        std::array<char, 4> tag;
        QByteArray data;
    };
    std::vector<Table> tables;
    auto add = [&](const char* tag, QByteArray data) {
        if (!data.isEmpty())
            tables.push_back({{tag[0], tag[1], tag[2], tag[3]}, std::move(data)});
    };
    add("OS/2", font.fontTable("OS/2"));
    add("cmap", font.fontTable("cmap"));
    add("cvt ", font.fontTable("cvt "));
    add("fpgm", font.fontTable("fpgm"));
    add("glyf", newGlyf);
    add("head", head);
    add("hhea", font.fontTable("hhea"));
    add("hmtx", font.fontTable("hmtx"));
    add("loca", newLoca);
    add("maxp", maxp);
    add("name", font.fontTable("name"));
    add("post", post);
    add("prep", font.fontTable("prep"));
    std::sort(tables.begin(), tables.end(), [](const Table& x, const Table& y) {
        return std::lexicographical_compare(x.tag.begin(), x.tag.end(), y.tag.begin(), y.tag.end(), [](char c, char d) {
            return static_cast<unsigned char>(c) < static_cast<unsigned char>(d);
        });
    });

    const auto n = static_cast<std::uint16_t>(tables.size());
    std::uint16_t entrySelector = 0;
    while ((2u << entrySelector) <= n)
        ++entrySelector;
    const auto searchRange = static_cast<std::uint16_t>(16u << entrySelector);
    QByteArray out;
    append32(out, 0x00010000);
    append16(out, n);
    append16(out, searchRange);
    append16(out, entrySelector);
    append16(out, static_cast<std::uint16_t>(n * 16 - searchRange));
    std::uint32_t offset = 12 + 16u * n;
    qsizetype headOffset = -1;
    for (const Table& t : tables) {
        out.append(t.tag.data(), 4);
        append32(out, checksum(t.data));
        append32(out, offset);
        append32(out, static_cast<std::uint32_t>(t.data.size()));
        offset += (static_cast<std::uint32_t>(t.data.size()) + 3) & ~3u;
    }
    for (const Table& t : tables) {
        if (std::equal(t.tag.begin(), t.tag.end(), "head"))
            headOffset = out.size();
        out.append(t.data);
        while (out.size() % 4)
            out.append('\0');
    }
    if (headOffset >= 0)
        put32(out, headOffset + 8, 0xB1B0AFBAu - checksum(out));
    return out;
}

}  // namespace platform::report
