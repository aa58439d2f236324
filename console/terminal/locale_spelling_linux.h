// The character set of LC_CTYPE, for what goes to and comes from a Linux terminal only.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "console/terminal/glyph_spelling.h"

namespace console {

// UTF-8 under a UTF-8 locale; otherwise the locale's own bytes for a glyph it has, and an ASCII
// look-alike for one it lacks or whose bytes a terminal could take for a control (0x80-0x9F).
std::unique_ptr<GlyphSpelling> locale_spelling();

// For a single-byte locale other than UTF-8: the character of each byte 0x80-0xFF typed on the
// terminal (0 where none). Nothing for UTF-8 and multibyte locales.
std::optional<std::array<char16_t, 128>> locale_high_bytes();

}  // namespace console
