// Names between the file system (UTF-8 byte strings) and text (one Windows-1252 byte a character).
#pragma once

#include <string>
#include <string_view>

#include "core/value.h"

namespace files {

// Longest text a decoded name yields, as the directory search delivers at most this much.
constexpr std::size_t kMaxNameText = 263;

// UTF-8 name -> text. An invalid UTF-8 sequence or a character outside the set becomes "?".
core::Text decode_name(std::string_view utf8);

// Text, up to its first zero byte -> UTF-8 name.
std::string encode_name(std::string_view text);

// Whether every byte is ASCII, which names and text spell alike.
bool is_ascii(std::string_view bytes);

}  // namespace files
