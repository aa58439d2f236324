// UTF-8: the encoding of names on a Linux disk and of the glyphs sent to a terminal.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void append_utf8(std::string& out, char32_t character);

// Decodes UTF-8 into characters; each byte that starts no well-formed sequence (overlong forms,
// surrogates, code points above U+10FFFF and truncated sequences included) yields U+FFFD.
std::u32string decode_utf8(std::string_view utf8);

inline constexpr char32_t kInvalidCharacter = 0xFFFD;

}  // namespace text
