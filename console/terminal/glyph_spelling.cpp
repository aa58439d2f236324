/*
 * Spells one glyph for output, either as UTF-8 appended to the caller's string or as a single
 * ASCII character that resembles it. The ASCII choice tests code ranges first and searches the
 * table last.
 */
#include "console/terminal/glyph_spelling.h"

#include "text/utf8.h"

namespace console {

namespace {

// Latin-1 letters U+00C0 .. U+00FF without their marks.
constexpr char kLatinBase[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";

struct Alike {
    char16_t glyph;
    char ascii;
};
// Glyphs of the console character set outside Latin-1 and box drawing.
constexpr Alike kAlikes[] = {
    {0x2190, '<'}, {0x2192, '>'}, {0x2191, '^'}, {0x2193, 'v'}, {0x2194, '-'}, {0x2195, '|'}, {0x21A8, '|'},
    {0x25BA, '>'}, {0x25C4, '<'}, {0x25B2, '^'}, {0x25BC, 'v'}, {0x2007, ' '}, {0x2022, '.'}, {0x2219, '.'},
    {0x03B1, 'a'}, {0x0393, 'G'}, {0x03C0, 'n'}, {0x03A3, 'E'}, {0x03C3, 'o'}, {0x03C4, 't'}, {0x03A6, 'O'},
    {0x0398, 'O'}, {0x03A9, 'O'}, {0x03B4, 'd'}, {0x221E, '8'}, {0x03C6, 'o'}, {0x03B5, 'e'}, {0x2229, 'n'},
    {0x2261, '='}, {0x2265, '>'}, {0x2264, '<'}, {0x2248, '~'}, {0x221A, 'v'}, {0x207F, 'n'}, {0x0192, 'f'},
    {0x20A7, 'P'}, {0x2310, '-'}, {0x2320, '|'}, {0x2321, '|'}, {0x2302, '^'}, {0x00A0, ' '}, {0x00A1, '!'},
    {0x00A2, 'c'}, {0x00A3, 'L'}, {0x00A5, 'Y'}, {0x00AA, 'a'}, {0x00AB, '<'}, {0x00AC, '-'}, {0x00B0, 'o'},
    {0x00B1, '+'}, {0x00B2, '2'}, {0x00B5, 'u'}, {0x00B7, '.'}, {0x00BA, 'o'}, {0x00BB, '>'},
};

}  // namespace

void Utf8Spelling::append(std::string& out, char16_t glyph) const { text::append_utf8(out, glyph); }

char ascii_stand_in(char16_t glyph) {
    if (glyph >= 0x20 && glyph < 0x7F) return static_cast<char>(glyph);
    // Indexed by distance from U+00C0: U+00E9 gives index 41, an 'e'. The table needs exactly 64
    // characters to cover the range.
    if (glyph >= 0xC0 && glyph <= 0xFF) return kLatinBase[glyph - 0xC0];
    if (glyph == 0x2500 || glyph == 0x2550) return '-';
    if (glyph == 0x2502 || glyph == 0x2551) return '|';
    // Corners, junctions and the remaining line glyphs; must follow the two tests above, whose
    // glyphs lie in this range too.
    if (glyph >= 0x2500 && glyph <= 0x257F) return '+';
    if (glyph >= 0x2580 && glyph <= 0x25A0) return '#';
    // An entry inside a range tested above would never be reached.
    for (const Alike& alike : kAlikes)
        if (alike.glyph == glyph) return alike.ascii;
    // Control codes and U+007F end here too, so the result is always printable.
    return '*';
}

}  // namespace console
