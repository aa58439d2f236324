// Device calls in, exact terminal bytes out.
#include "console/terminal/terminal_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/terminal/vt.h"

namespace {

using console::DeviceCell;
using console::Point;
using console::TerminalEncoder;

// The calls run on an encoder just taken over with its cursor at row 2, column 3, and bytes is the
// whole output expected, so a needless move or colour sequence fails the case too.
struct Case {
    const char* name;
    std::function<void(TerminalEncoder&)> calls;
    std::string bytes;
};

std::vector<DeviceCell> cells(std::u16string_view units, std::uint8_t colour = 7) {
    std::vector<DeviceCell> out;
    for (char16_t u : units) out.push_back(DeviceCell{u, colour});
    return out;
}

// Hands the units over as one span of a single colour. A test that needs mixed colours within a
// span has to build its cells itself.
void put(TerminalEncoder& e, int row, int col, std::u16string_view units, std::uint8_t colour = 7) {
    auto c = cells(units, colour);
    e.put(row, col, c.data(), static_cast<int>(c.size()));
}

// A 10 by 5 terminal whose cursor was reported at row 2, column 3.
TerminalEncoder encoder_at_2_3() {
    TerminalEncoder e;
    const Point cursor{2, 3};
    e.take_over(5, 10, &cursor);
    return e;
}

// Colour attributes hold the text colour in the low four bits and the background in the high four,
// with red and blue the other way round from ANSI. For 0x36 the text colour 6 becomes 3, sent as
// 33, and the background 3 becomes 6, sent as 46. A text colour with its top bit set counts from
// 90, so 0x1F gives 97 on 44. Rows and columns are 0-based in the calls and 1-based in the
// sequences: {2, 9} is sent as 3;10.
TEST(TerminalEncoder, CallsGiveExactBytes) {
    // clang-format off
    const Case cases[] = {
        {"text at the cursor sets the colour once", [](TerminalEncoder& e) { put(e, 2, 3, u"ab"); },
         "\x1b[0;37;40mab"},
        {"colour changes only when it differs",
         [](TerminalEncoder& e) { put(e, 2, 3, u"a"); put(e, 2, 4, u"b"); put(e, 2, 5, u"c", 0x4F); },
         "\x1b[0;37;40mab\x1b[0;97;41mc"},
        {"bright white on blue", [](TerminalEncoder& e) { put(e, 2, 3, u"x", 0x1F); }, "\x1b[0;97;44mx"},
        {"a blank never written comes in the terminal's own colours",
         [](TerminalEncoder& e) {
             // The flag marks a cell as having the terminal's own colours. All three cells hold
             // colour 7, yet the third needs a full colour sequence, since a plain reset does not
             // stand for 7.
             const DeviceCell own[] = {{u' ', 7, true}, {u' ', 7, true}, {u'a', 7}};
             e.put(2, 3, own, 3);
         },
         "\x1b[0m  \x1b[0;37;40ma"},
        {"yellow on cyan: console bits turned into ANSI order", [](TerminalEncoder& e) { put(e, 2, 3, u"x", 0x36); },
         "\x1b[0;33;46mx"},
        {"forward one step", [](TerminalEncoder& e) { put(e, 2, 4, u"x"); }, "\x1b[C\x1b[0;37;40mx"},
        {"forward several steps", [](TerminalEncoder& e) { put(e, 2, 7, u"x"); }, "\x1b[4C\x1b[0;37;40mx"},
        {"back along the row", [](TerminalEncoder& e) { put(e, 2, 1, u"x"); }, "\x1b[2D\x1b[0;37;40mx"},
        {"start of the row", [](TerminalEncoder& e) { put(e, 2, 0, u"x"); }, "\r\x1b[0;37;40mx"},
        {"start of the next row", [](TerminalEncoder& e) { put(e, 3, 0, u"x"); }, "\r\n\x1b[0;37;40mx"},
        {"elsewhere: absolute", [](TerminalEncoder& e) { put(e, 0, 5, u"x"); }, "\x1b[1;6H\x1b[0;37;40mx"},
        {"after the last column only an absolute move is safe",
         [](TerminalEncoder& e) { put(e, 2, 9, u"x"); e.move_cursor({2, 9}); e.finish(); },
         "\x1b[6C\x1b[0;37;40mx\x1b[3;10H"},
        {"glyphs go out as UTF-8, DEL as its stand-in", [](TerminalEncoder& e) { put(e, 2, 3, u"\u0398\u2190\x7f"); },
         "\x1b[0;37;40m\xce\x98\xe2\x86\x90\xe2\x8c\x82"},
        {"scroll at the bottom row is a line feed",
         [](TerminalEncoder& e) { e.scroll_up(1, DeviceCell{u' ', 7}); },
         "\x1b[0;37;40m\x1b[5;1H\r\n"},
        {"the cursor is placed where wanted at the end",
         [](TerminalEncoder& e) { e.move_cursor({4, 0}); e.finish(); }, "\x1b[5;1H"},
        {"no move when the cursor is already there", [](TerminalEncoder& e) { e.move_cursor({2, 3}); e.finish(); }, ""},
        {"hide and show the cursor",
         [](TerminalEncoder& e) { e.set_cursor_visible(false); e.set_cursor_visible(true); }, "\x1b[?25l\x1b[?25h"},
        {"bell", [](TerminalEncoder& e) { e.beep(); }, "\a"},
        {"colours reset for a stream write are set again at the next put",
         [](TerminalEncoder& e) { put(e, 2, 3, u"a"); e.reset_colours(); put(e, 2, 4, u"b"); },
         "\x1b[0;37;40ma\x1b[0m\x1b[0;37;40mb"},
        // Others wrote to the terminal meanwhile (a stop and a continue): nothing is relied on.
        {"after losing track the cursor is placed absolutely and the colour set again",
         [](TerminalEncoder& e) { put(e, 2, 3, u"a"); e.clear(); e.lose_track(); put(e, 2, 4, u"b"); },
         "\x1b[3;5H\x1b[0;37;40mb"},
        {"scroll by two rows", [](TerminalEncoder& e) { e.scroll_up(2, DeviceCell{u' ', 7}); },
         "\x1b[0;37;40m\x1b[5;1H\r\n\r\n"},
        // A space the terminal is known to show is cheaper to print again than to step over.
        {"a space scrolled in is printed over, not stepped over",
         [](TerminalEncoder& e) {
             // The scroll leaves the cursor at the start of row 4, now known to be blank. Reaching
             // column 1 takes one space against the three bytes of a step.
             e.scroll_up(1, DeviceCell{u' ', 7});
             e.move_cursor({4, 1});
             e.finish();
         },
         "\x1b[0;37;40m\x1b[5;1H\r\n "},
        {"known cells between two spans are printed again while that is shorter",
         [](TerminalEncoder& e) {
             // The scroll comes first to make the row's contents known; only known cells can be
             // printed again. The second gap is a tie at 4 bytes, and ties go to printing.
             e.scroll_up(1, DeviceCell{u' ', 7});
             put(e, 4, 0, u"ab");
             put(e, 4, 4, u"c");  // two spaces: 2 bytes against 4 for a step
             put(e, 4, 9, u"d");  // four spaces: 4 bytes against 4 for a step
         },
         "\x1b[0;37;40m\x1b[5;1H\r\nab  c    d"},
        {"a long run of known spaces is stepped over",
         [](TerminalEncoder& e) {
             // From column 1 to column 6 there are five known spaces, 5 bytes against 4 for the
             // step, so here the step wins.
             e.scroll_up(1, DeviceCell{u' ', 7});
             put(e, 4, 0, u"a");
             put(e, 4, 6, u"b");
         },
         "\x1b[0;37;40m\x1b[5;1H\r\na\x1b[5Cb"},
        {"known cells in another colour are stepped over",
         [](TerminalEncoder& e) {
             // The scrolled-in spaces have colour 7 while 0x1F is in force. Printing them again
             // would change their colour or cost extra colour sequences.
             e.scroll_up(1, DeviceCell{u' ', 7});
             put(e, 4, 0, u"a", 0x1F);
             put(e, 4, 2, u"b", 0x1F);
         },
         "\x1b[0;37;40m\x1b[5;1H\r\n\x1b[0;97;44ma\x1b[Cb"},
        {"cells printed earlier are printed again as glyphs",
         [](TerminalEncoder& e) {
             // Going from column 3 to 5 prints both cells again: two bytes for the Greek letter
             // and one for b, against 4 for a step. The colour still in force is theirs, so it is
             // not sent again.
             put(e, 2, 3, u"\u0398b");
             e.move_cursor({2, 3});
             e.finish();
             e.move_cursor({2, 5});
             e.finish();
         },
         "\x1b[0;37;40m\xce\x98" "b\x1b[2D\xce\x98" "b"},
        {"a row never shown is stepped over after a move to it",
         [](TerminalEncoder& e) {
             // The scroll makes only the new bottom row known. Row 3 holds what was on the
             // terminal before, so its column 1 must be stepped over, not guessed at.
             e.scroll_up(1, DeviceCell{u' ', 7});
             put(e, 3, 0, u"a");
             put(e, 3, 2, u"b");
         },
         "\x1b[0;37;40m\x1b[5;1H\r\n\x1b[4;1Ha\x1b[Cb"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new encoder for each case, so no colour or known cell carries over and the first put
        // has to set its colour.
        TerminalEncoder e = encoder_at_2_3();
        c.calls(e);
        EXPECT_EQ(e.bytes(), c.bytes) << c.name;
    }
}

// With no cursor reported, a relative move has no starting point, so even the first cell of the
// bottom row needs an absolute move.
TEST(TerminalEncoder, UnknownCursorIsPlacedAbsolutelyFirst) {
    TerminalEncoder e;
    e.take_over(24, 80, nullptr);
    put(e, 23, 0, u"x");
    EXPECT_EQ(e.bytes(), "\x1b[24;1H\x1b[0;37;40mx");
}

// The part worked in holds the bottom rows of a window too large to cover whole: absolute moves
// land in it, and its last row is the window's, where a line feed scrolls.
TEST(TerminalEncoder, CoveredPartBelowTheWindowsTopIsAddressedWhereItLies) {
    TerminalEncoder e;
    // The last argument is the number of rows above the covered part. Row 0 is therefore addressed
    // as 60001 and the bottom row, 4, as 60005.
    e.take_over(5, 10, nullptr, 60000);
    put(e, 0, 2, u"x");
    e.scroll_up(1, DeviceCell{u' ', 7});
    EXPECT_EQ(e.bytes(), "\x1b[60001;3H\x1b[0;37;40mx\x1b[60005;1H\r\n");
}

// Each call appends to the text, and each sequence starts with 0, so it does not depend on the
// colours before it. In 0x80 the top background bit is set with no colour bits, which gives the
// bright background 100 under text colour 30.
TEST(VtSequences, ColoursFromAttributes) {
    std::string out;
    console::vt::colour(out, 0x07);
    console::vt::colour(out, 0x80);
    EXPECT_EQ(out, "\x1b[0;37;40m\x1b[0;30;100m");
}

}  // namespace
