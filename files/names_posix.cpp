/*
 * Converts names one character at a time between UTF-8 and single-byte text.
 */
#include "files/names_posix.h"

#include "text/charset.h"
#include "text/utf8.h"

namespace files {

core::Text decode_name(std::string_view utf8) {
    core::Text name;
    for (char32_t c : text::decode_utf8(utf8)) {
        // The limit counts characters, not UTF-8 bytes: each adds one byte to the text, so a
        // 300-character name stops at 263.
        if (name.size() == kMaxNameText) break;
        name += static_cast<char>(text::name_byte_from_unicode(c));
    }
    return name;
}

std::string encode_name(std::string_view name) {
    std::string out;
    for (char byte : name) {
        if (byte == '\0') break;
        text::append_utf8(out, text::unicode_from_name_byte(static_cast<std::uint8_t>(byte)));
    }
    return out;
}

}  // namespace files
