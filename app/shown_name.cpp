/*
 * Makes a byte string displayable by walking it once and choosing, for each position, between
 * copying, a letter escape, a whole UTF-8 sequence and an octal escape. The one-argument form asks
 * for the output's character set and passes it to the other, which does the work.
 */
#include "app/shown_name.h"

#include "text/utf8.h"

namespace app {

namespace {

void append_octal(std::string& out, unsigned char byte) {
    out += '\\';
    // The top digit needs no mask, since a byte shifted by 6 is at most 3: 0xE9 gives 3, 5, 1.
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// The letter of a C escape for `byte`, or 0.
char c_escape(unsigned char byte) {
    switch (byte) {
        case '\a': return 'a';
        case '\b': return 'b';
        case '\t': return 't';
        case '\n': return 'n';
        case '\v': return 'v';
        case '\f': return 'f';
        case '\r': return 'r';
        case '\\': return '\\';
        default: return 0;
    }
}

// Length of the valid UTF-8 sequence at `at` for a printable character beyond ASCII, or 0.
std::size_t printable_sequence(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // 0x80 to 0xC1 cannot start a valid sequence.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > bytes.size()) return 0;
    const std::string_view sequence = bytes.substr(at, length);
    const std::u32string decoded = text::decode_utf8(sequence);
    // A replacement character counts only where the input itself spells it.
    const bool valid = decoded.size() == 1 && (decoded[0] != text::kInvalidCharacter || sequence == "\xEF\xBF\xBD");
    // U+0085, bytes C2 85, decodes well but is refused, and comes out as \302\205.
    return valid && decoded[0] >= 0xA0 ? length : 0;
}

}  // namespace

std::string shown_name(std::string_view bytes, bool output_utf8) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += static_cast<char>(byte);
            ++i;
        } else if (const char letter = c_escape(byte)) {
            out += '\\';
            out += letter;
            ++i;
        } else if (const std::size_t length = output_utf8 && byte >= 0x80 ? printable_sequence(bytes, i) : 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // Only one byte is consumed, so a valid character right after a broken one is still
            // recognised.
            append_octal(out, byte);
            ++i;
        }
    }
    return out;
}

std::string shown_name(std::string_view bytes) {
    // Asked once, at the first call, and kept for the rest of the process.
    static const bool utf8 = output_is_utf8();
    return shown_name(bytes, utf8);
}

}  // namespace app
