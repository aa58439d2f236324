// How a glyph is spelled in the bytes a terminal is sent: UTF-8 on a UTF-8 terminal, or the
// character set the locale gives it, with an ASCII look-alike where that set lacks the glyph.
#pragma once

#include <string>

namespace console {

class GlyphSpelling {
public:
    virtual ~GlyphSpelling() = default;
    virtual void append(std::string& out, char16_t glyph) const = 0;
};

class Utf8Spelling final : public GlyphSpelling {
public:
    void append(std::string& out, char16_t glyph) const override;
};

// A printable ASCII character that looks like the glyph: the base letter of an accented one,
// "-", "|" or "+" for box drawing, "#" for blocks, "<" ">" "^" "v" for arrows, "*" otherwise.
// Never "?", which stands for names that cannot be renamed.
char ascii_stand_in(char16_t glyph);

}  // namespace console
