// Names between the file system (UTF-8 byte strings) and text (one Windows-1252 byte a character).
#pragma once

#include <string>
#include <string_view>

#include "frame/value.h"

namespace files {

// Longest text a decoded name yields, as the directory search delivers at most this much.
constexpr std::size_t kMaxNameText = 263;

// UTF-8 name -> text. An invalid UTF-8 sequence or a character outside the set becomes "?".
frame::Text decode_name(std::string_view utf8);

// Text, up to its first zero byte -> UTF-8 name.
std::string encode_name(std::string_view text);

// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void append_utf8(std::string& out, char32_t character);

// Decodes UTF-8 into characters; each invalid byte yields U+FFFD. Used by the mask matcher too.
std::u32string decode_utf8(std::string_view utf8);

}  // namespace files
