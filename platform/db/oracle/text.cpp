// Oracle's text semantics independent of the runtime's storage.

#include "platform/db/oracle/text.h"

#include <utility>

namespace platform::db::oracle {

std::size_t displayWidth(char32_t c)
{
    // Both ends of a range count as inside it. Half-width katakana, which start at U+FF61, fall
    // between two ranges and so take one column. The pattern of ora_wide_characters in
    // oracle_runtime.cpp lists the same ranges: a range changed in one place alone makes the two
    // runtimes pad the same text differently.
    static constexpr std::pair<char32_t, char32_t> wide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    for (const auto& [from, to] : wide)
        if (c >= from && c <= to)
            return 2;
    return 1;
}

std::u32string padToWidth(const std::u32string& s, std::size_t width, const std::u32string& pad, bool left)
{
    std::size_t used = 0;
    std::size_t keep = 0;
    // Stops before the first character that would cross the width. With width 3 and two
    // ideographs, the first brings `used` to 2, the second would make it 4, so `keep` stays 1.
    for (; keep < s.size() && used + displayWidth(s[keep]) <= width; ++keep)
        used += displayWidth(s[keep]);
    // A text that does not fit whole is cut and never filled, even when the cut leaves a column
    // free, as the third one in that example.
    if (keep < s.size())
        return s.substr(0, keep);
    std::u32string fill;
    // `pad` is repeated from its start by the modulo, which is why it may not be empty. Each
    // character takes at least one column, so the loop ends; it ends at the first pad character
    // that does not fit, even if a narrower one follows. "ab" to width 5 with "xy" gets the fill
    // "xyx".
    for (std::size_t k = 0; used + displayWidth(pad[k % pad.size()]) <= width; ++k) {
        fill += pad[k % pad.size()];
        used += displayWidth(pad[k % pad.size()]);
    }
    // The fill starts with the first pad character on either side: "xyxab" on the left, "abxyx" on
    // the right.
    return left ? fill + s : s + fill;
}

}  // namespace platform::db::oracle
