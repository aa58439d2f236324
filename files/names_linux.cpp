#include "files/names_linux.h"

#include "text/charset.h"
#include "text/utf8.h"

namespace files {

core::Text decode_name(std::string_view utf8) {
    core::Text name;
    for (char32_t c : text::decode_utf8(utf8)) {
        if (name.size() == kMaxNameText) break;
        name += static_cast<char>(text::name_byte_from_unicode(c));
    }
    return name;
}

std::string encode_name(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        // ASCII is the same in both, so it goes over a run at a time.
        std::size_t run = i;
        while (run < name.size() && static_cast<std::uint8_t>(name[run]) < 0x80) ++run;
        out.append(name.substr(i, run - i));
        if (run == name.size()) break;
        text::append_utf8(out, text::unicode_from_name_byte(static_cast<std::uint8_t>(name[run])));
        i = run + 1;
    }
    return out;
}

// Every byte looked at, with no early way out, so that the compiler takes many at once.
bool is_ascii(std::string_view bytes) {
    unsigned char high_bits = 0;
    for (char byte : bytes) high_bits |= static_cast<unsigned char>(byte);
    return high_bits < 0x80;
}

}  // namespace files
