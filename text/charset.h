// The console character set (IBM code page 437 with glyphs for the control bytes) and the
// single-byte name character set used where the platform has no ANSI code page (Windows-1252).
#pragma once

#include <array>
#include <cstdint>

namespace text {

// The code unit of each byte's cell, indexed by the byte.
extern const std::array<char16_t, 256> kCellOfByte;

// Byte of console text -> UTF-16 code unit of its cell; never zero. Inline, as the writer asks
// it for every cell it sends.
inline char16_t cell_from_byte(std::uint8_t byte) { return kCellOfByte[byte]; }

// Code unit read from the console (or typed) -> byte: the code page 437 byte where the set has
// the character, the code unit itself up to U+00FF, "?" above.
std::uint8_t byte_from_cell(char16_t unit);

// Windows-1252, with its five undefined bytes taken as the C1 controls of the same value, so
// that every byte has exactly one character and back.
char16_t unicode_from_name_byte(std::uint8_t byte);
// The byte for a character of the set, or '?' where the set lacks it.
std::uint8_t name_byte_from_unicode(char32_t character);

}  // namespace text
