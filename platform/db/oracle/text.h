#pragma once
// Oracle's text semantics that do not depend on how a runtime stores its texts: the limit
// of a VARCHAR2 in a statement and the display width by which LPAD and RPAD count.

#include <cstddef>
#include <string>

namespace platform::db::oracle {

// A VARCHAR2 in a statement holds at most this many bytes.
inline constexpr long long kMaxTextBytes = 4000;

// Columns a character takes on a terminal: two for the East Asian wide and full-width ones
// (CJK ideographs, kana, hangul, full-width forms, pictographs), one for the others.
std::size_t displayWidth(char32_t c);

// LPAD (`left`) / RPAD(s, width, pad): `s` cut or filled with repeats of `pad` to `width`
// display columns. Only whole characters are taken, so a wide one that would cross the
// width is left out. `width` >= 1 and `pad` not empty.
std::u32string padToWidth(const std::u32string& s, std::size_t width, const std::u32string& pad, bool left);

}  // namespace platform::db::oracle
