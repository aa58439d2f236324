/*
 * Converts between code points and UTF-8. Decoding repeatedly asks sequence_length for one
 * sequence at the front, which checks the lead byte, the continuation bytes and then the resulting
 * value, and it moves on by at least one byte each time, so it ends on any input.
 */
#include "text/utf8.h"

namespace text {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t sequence_length(std::string_view s, char32_t& out) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t c;
    if (lead < 0x80) {
        out = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07u;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3Fu);
    }
    // Two-byte overlong forms are already excluded by the lead range starting at C2. The longer
    // ones show only in the value: E0 80 80 decodes to 0, below 0x800.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    out = c;
    return length;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // U+2302 becomes E2 8C 82.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string decode_utf8(std::string_view utf8) {
    std::u32string out;
    while (!utf8.empty()) {
        char32_t c;
        std::size_t length = sequence_length(utf8, c);
        // Skipping just one byte lets decoding resume at the next possible lead: E2 82 41 gives
        // two U+FFFD and then "A".
        if (length == 0) c = kInvalidCharacter, length = 1;
        out += c;
        utf8.remove_prefix(length);
    }
    return out;
}

}  // namespace text
