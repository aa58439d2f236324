#include "text/charset.h"

#include <gtest/gtest.h>

#include <set>

#include "files/names_linux.h"

namespace {

using text::byte_from_cell;
using text::cell_from_byte;

TEST(ConsoleCharset, CellConversionOfSampleBytes) {
    const std::pair<std::uint8_t, char16_t> cases[] = {
        {0x00, 0x2007}, {0x01, 0x263A}, {0x09, 0x25CB}, {0x1B, 0x2190}, {0x1F, 0x25BC},
        {'A', u'A'},    {0x7F, 0x007F}, {0x80, 0x00C7}, {0xB3, 0x2502}, {0xC4, 0x2500},
        {0xDA, 0x250C}, {0xE3, 0x03C0}, {0xE9, 0x0398}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (auto [byte, unit] : cases) EXPECT_EQ(cell_from_byte(byte), unit) << int(byte);
}

TEST(ConsoleCharset, EveryByteHasItsOwnCodeUnitAndComesBack) {
    std::set<char16_t> units;
    for (int b = 0; b < 256; ++b) {
        char16_t unit = cell_from_byte(static_cast<std::uint8_t>(b));
        EXPECT_NE(unit, 0);
        units.insert(unit);
        if (b >= 0x20) {
            EXPECT_EQ(byte_from_cell(unit), b) << b;
        }
    }
    EXPECT_EQ(units.size(), 256u);
}

TEST(ConsoleCharset, ReadBackOfCodeUnitsOutsideTheSet) {
    // clang-format off
    const std::pair<char16_t, std::uint8_t> cases[] = {
        {0x00E9, 0x82},  // é is in code page 437
        {0x0009, 0x09},  // below U+00FF: its own value
        {0x00C0, 0xC0},  // À is not in code page 437
        {0x00E3, 0xE3},
        {0x263A, '?'},   // control glyphs are not in the reverse map
        {0x2007, '?'},
        {0x4E2D, '?'},   // 中
        {0xFFFF, '?'},
    };
    // clang-format on
    for (auto [unit, byte] : cases) EXPECT_EQ(byte_from_cell(unit), byte) << std::hex << int(unit);
}

TEST(NameCharset, EveryByteRoundTripsThroughUnicode) {
    for (int b = 0; b < 256; ++b) {
        char16_t c = text::unicode_from_name_byte(static_cast<std::uint8_t>(b));
        EXPECT_EQ(text::name_byte_from_unicode(c), b) << b;
    }
    EXPECT_EQ(text::unicode_from_name_byte(0x80), 0x20AC);  // €
    EXPECT_EQ(text::unicode_from_name_byte(0x81), 0x0081);  // undefined in the set, kept
    EXPECT_EQ(text::name_byte_from_unicode(0x4E2D), '?');
}

struct NameCase {
    std::string on_disk;
    std::string text;
};

TEST(NameConversion, DecodesUtf8NamesIntoSetBytes) {
    // clang-format off
    const NameCase cases[] = {
        {"plain.JPG", "plain.JPG"},
        {"caf\xC3\xA9.jpg", "caf\xE9.jpg"},
        {"FOTOS\xC3\xA9" "12X345678.JPG", "FOTOS\xE9" "12X345678.JPG"},
        {"\xE2\x82\xAC.JPG", "\x80.JPG"},       // € is 0x80 in the set
        {"\xE4\xB8\xAD.JPG", "?.JPG"},          // 中 is not in the set
        {"a\xFF" "b", "a?b"},                    // not UTF-8
        {"a\xC3", "a?"},                         // cut-off sequence
        {"\xC0\xAF", "??"},                      // overlong form
        {"\xED\xA0\x80", "???"},                 // surrogate
        {"\x1B[2J", "\x1B[2J"},                  // control bytes stay bytes; the console shows glyphs
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(files::decode_name(c.on_disk), c.text) << c.on_disk;
}

TEST(NameConversion, EncodingStopsAtZeroByteAndRoundTrips) {
    EXPECT_EQ(files::encode_name(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(files::encode_name("caf\xE9"), "caf\xC3\xA9");
    for (int b = 1; b < 256; ++b) {
        std::string text(1, static_cast<char>(b));
        EXPECT_EQ(files::decode_name(files::encode_name(text)), text) << b;
    }
}

TEST(NameConversion, LongNamesAreCutTo263Bytes) { EXPECT_EQ(files::decode_name(std::string(300, 'x')).size(), 263u); }

}  // namespace
