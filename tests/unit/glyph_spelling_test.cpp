// Glyphs as a terminal is sent them under the locale's character set.
#include "console/terminal/glyph_spelling.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "console/terminal/locale_spelling_linux.h"
#include "text/charset.h"

namespace {

// Every glyph of the console character set has a printable ASCII look-alike, and it is never
// "?", which stands for names that cannot be renamed.
TEST(AsciiStandIn, EveryConsoleGlyphHasAPrintableOne) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char16_t glyph = text::cell_from_byte(static_cast<std::uint8_t>(byte));
        const char ascii = console::ascii_stand_in(glyph);
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << byte;
        if (glyph != u'?') {
            EXPECT_NE(ascii, '?') << byte;
        }
    }
    const std::pair<char16_t, char> alikes[] = {{u'Θ', 'O'}, {u'é', 'e'}, {u'┌', '+'}, {u'─', '-'}, {u'│', '|'},
                                                {u'←', '<'}, {u'░', '#'}, {u'A', 'A'}, {u'☺', '*'}};
    for (auto [glyph, ascii] : alikes) EXPECT_EQ(console::ascii_stand_in(glyph), ascii) << static_cast<int>(glyph);
}

std::string spelled(char16_t glyph) {
    std::string out;
    console::locale_spelling()->append(out, glyph);
    return out;
}

// LC_ALL as the environment gives it; put back afterwards.
class Locale : public ::testing::Test {
protected:
    void TearDown() override {
        if (saved_)
            setenv("LC_ALL", saved_value_.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    void use(const char* name) { setenv("LC_ALL", name, 1); }

private:
    const char* found_ = getenv("LC_ALL");
    bool saved_ = found_ != nullptr;
    std::string saved_value_ = found_ ? found_ : "";
};

TEST_F(Locale, Utf8LocaleSpellsUtf8) {
    use("C.UTF-8");
    EXPECT_EQ(spelled(u'Θ'), "\xce\x98");
    EXPECT_EQ(spelled(u'┌'), "\xe2\x94\x8c");
    EXPECT_FALSE(console::locale_high_bytes());
}

// The C locale has ASCII only: every other glyph goes out as its look-alike, no byte above 0x7F.
TEST_F(Locale, AsciiLocaleSpellsLookAlikes) {
    use("C");
    EXPECT_EQ(spelled(u'Θ'), "O");
    EXPECT_EQ(spelled(u'¾'), "*");
    EXPECT_EQ(spelled(u'←'), "<");
    EXPECT_EQ(spelled(u'x'), "x");
}

TEST_F(Locale, LocaleThatIsNotInstalledCountsAsC) {
    use("xx_XX.NOSUCHSET");
    EXPECT_EQ(spelled(u'Θ'), "O");
}

}  // namespace
