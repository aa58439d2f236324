/*
 * Checks the arithmetic that turns a message and its buttons into a box on a character screen. The
 * stages are tested on their own first: preparing the texts, choosing wrap widths, breaking lines
 * and measuring them. Then whole layouts are compared, where those stages work together. Rows and
 * columns count from 0, and the screen size is an argument, so no console is needed.
 */
#include "frame/faults/dialog_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace frame {
// Found by GoogleTest through the namespace of MessageLine. The quotes make a trailing space
// visible, as in "Error BASE/1110 ".
static void PrintTo(const MessageLine& line, std::ostream* out) {
    *out << "{\"" << line.text << "\", row " << line.row << ", column " << line.column << "}";
}
}  // namespace frame

namespace {

using frame::DialogLayout;
using frame::MessageLine;
using Lines = std::vector<std::string>;

// The failure message of the substring fault: 39 bytes, two spaces after the code.
const std::string kSubstrFailure = "Error BASE/1110  Argument error: SUBSTR";

// Each semicolon gives one line feed of its own: two in a row make an empty line, and those at the
// edges are kept.
TEST(DialogPreparing, SemicolonsBecomeLineFeeds) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"no breaks", "no breaks"},
        {"One;Two;;Three", "One\nTwo\n\nThree"},
        {";edge;", "\nedge\n"},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(frame::message_with_line_feeds(given), expected) << given;
}

// Dropping empty texts moves the numbers of the buttons behind them: in {"", "Retry", ""}, Retry
// becomes button 1. Ok appears only when no text is left.
TEST(DialogPreparing, KeepsNonEmptyButtonsOrOffersOk) {
    // clang-format off
    const std::pair<Lines, Lines> cases[] = {
        {{"Quit"}, {"Quit"}},
        {{"Quit", "Retry"}, {"Quit", "Retry"}},
        {{"", "Retry", ""}, {"Retry"}},
        {{""}, {"Ok"}},
        {{}, {"Ok"}},
    };
    // clang-format on
    for (const auto& [given, expected] : cases) EXPECT_EQ(frame::dialog_buttons(given), expected);
}

TEST(DialogPreparing, ScreenFormNeedsMoreThanFourRowsAndColumns) {
    struct Case {
        int rows, columns;
        bool screen;
    };
    // Both sizes have to be above 4. At 5 by 5, taking 4 off leaves one row and one column for the
    // message.
    const Case cases[] = {{25, 80, true}, {5, 5, true}, {4, 80, false}, {25, 4, false}, {1, 1, false}, {0, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(frame::uses_screen_form(c.rows, c.columns), c.screen) << c.rows << "x" << c.columns;
}

TEST(DialogWrap, WidthsFollowTheScreen) {
    struct Case {
        int columns, most, preferred;
    };
    // The widest line is the screen less 4 columns. The preferred width is three quarters of that,
    // rounded down but at least 1: 30 columns give 26 and 19 (from 19.5), and 5 columns give 1 and
    // 1, where rounding alone would give 0.
    const Case cases[] = {{80, 76, 57}, {40, 36, 27}, {30, 26, 19}, {10, 6, 4}, {6, 2, 1}, {5, 1, 1}};
    for (const auto& c : cases) {
        const auto widths = frame::wrap_widths(c.columns);
        EXPECT_EQ(widths.most, c.most) << c.columns;
        EXPECT_EQ(widths.preferred, c.preferred) << c.columns;
    }
}

// A line breaks at the latest space that keeps it within the preferred width, failing that at the
// first space up to the widest, and failing that it is cut at the widest. The space at the break
// is dropped. At 30 columns the preferred width is 19 and the failure message has spaces at
// offsets 15 and 16: the break takes 16, so the first line keeps the other space at its end.
// "Argument error: SUBSTR", 22 bytes, would fit the widest, 26, but is over 19 and breaks again.
TEST(DialogWrap, BreaksLines) {
    struct Case {
        const char* what;
        int columns;
        std::string message;
        Lines lines;
    };
    // clang-format off
    const Case cases[] = {
        {"fits", 80, kSubstrFailure, {kSubstrFailure}},
        {"40 columns: last space within 27", 40, kSubstrFailure, {"Error BASE/1110  Argument", "error: SUBSTR"}},
        {"30 columns: the break takes the second of two spaces", 30, kSubstrFailure,
         {"Error BASE/1110 ", "Argument error:", "SUBSTR"}},
        // 10 columns: widest 6, preferred 4.
        {"space right at the preferred width", 10, "ABCD EF", {"ABCD", "EF"}},
        {"latest space within the preferred width", 10, "AB C DEF", {"AB C", "DEF"}},
        {"word longer than the widest is cut", 10, "ABCDEFGHIJKLMN", {"ABCDEF", "GHIJKL", "MN"}},
        {"space beyond the preferred width", 10, "ABCDE FGH", {"ABCDE", "FGH"}},
        {"leading space is no break point", 10, " ABCDEFG", {" ABCDE", "FG"}},
        {"a space after a line feed is one", 10, "X\n ABCDEFG", {"X", "", "ABCDEF", "G"}},
        // 20 columns: widest 16, preferred 12.
        {"first space beyond the preferred width, not the latest", 20, "ABCDEFGHIJKLM N O PQ",
         {"ABCDEFGHIJKLM", "N O PQ"}},
        {"line feeds", 80, "One\nTwo\n\nThree", {"One", "Two", "", "Three"}},
        {"trailing line feed leaves an empty line", 80, "abc\n", {"abc", ""}},
        {"empty message", 80, "", {""}},
        {"one column", 5, "Hi", {"H", "i"}},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(frame::wrap_message(c.message, frame::wrap_widths(c.columns)), c.lines) << c.what;
}

TEST(DialogWrap, OneShortLineWidensByFourUpToThePreferredWidth) {
    struct Case {
        Lines lines;
        int preferred, width;
    };
    // A single line below the preferred width grows by 4, but not past it: 39 gives 43, and 25
    // gives 27, not 29. One that is already longer keeps its length, as 30 does. Several lines
    // take the longest with nothing added, so "abc" and "de" give 3.
    const Case cases[] = {
        {{kSubstrFailure}, 57, 43},
        {{std::string(25, 'x')}, 27, 27},
        {{std::string(27, 'x')}, 27, 27},
        {{std::string(30, 'x')}, 27, 30},
        {{""}, 57, 4},
        {{"abc", "de"}, 27, 3},
        {{"H", "i"}, 1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(frame::message_width(c.lines, c.preferred), c.width) << c.lines.front();
}

TEST(DialogLayout, PlacesFrameLinesAndButtons) {
    struct Case {
        const char* what;
        int rows, columns;
        std::string message;
        Lines buttons;
        // The box is 4 larger than its contents each way. In the first case the inner width is 43,
        // so the box takes 47 columns, and (80 - 47) / 2 rounds down to left 16, with right at 62.
        // One line makes 5 rows: two of frame, the text, an empty row and the buttons; (25 - 5) /
        // 2 gives top 10.
        int top, left, bottom, right;
        std::vector<MessageLine> lines;
        // Where each button's leading space goes. For Quit alone, the inner part starts at column
        // 18, (43 - 8) / 2 rounds down to 17, and one more cell gives 36.
        std::vector<int> button_columns;
    };
    // clang-format off
    const Case cases[] = {
        {"80x25, one line", 25, 80, kSubstrFailure, {"Quit"}, 10, 16, 14, 62, {{kSubstrFailure, 11, 20}}, {36}},
        {"40 columns", 25, 40, kSubstrFailure, {"Quit"}, 9, 5, 14, 33,
         {{"Error BASE/1110  Argument", 10, 7}, {"error: SUBSTR", 11, 13}}, {16}},
        {"30 columns", 25, 30, kSubstrFailure, {"Quit"}, 9, 5, 15, 24,
         {{"Error BASE/1110 ", 10, 7}, {"Argument error:", 11, 8}, {"SUBSTR", 12, 12}}, {12}},
        {"two buttons, two cells apart", 25, 80, kSubstrFailure, {"Quit", "Retry"}, 10, 16, 14, 62,
         {{kSubstrFailure, 11, 20}}, {32, 40}},
        {"lines from ';', buttons as wide as the message", 25, 80, frame::message_with_line_feeds("One;Two;;Three"),
         {"Quit"}, 8, 34, 15, 45, {{"One", 9, 39}, {"Two", 10, 39}, {"", 11, 40}, {"Three", 12, 38}}, {37}},
        {"long word cut to the widest", 25, 10, "ABCDEFGHIJKLMN", {"Quit"}, 9, 0, 15, 9,
         {{"ABCDEF", 10, 2}, {"GHIJKL", 11, 2}, {"MN", 12, 4}}, {3}},
        {"buttons wider than the screen allows", 10, 10, "Hi", {"Quit"}, 2, 0, 6, 9, {{"Hi", 3, 4}}, {3}},
        // Only R - 4 rows are kept for lines; one more line still goes above the button row.
        {"more lines than rows", 6, 80, "a\nb\nc\nd", {"Quit"}, 0, 34, 5, 45, {{"a", 1, 40}, {"b", 2, 40}, {"c", 3, 40}},
         {37}},
        {"smallest screen", 5, 5, "Hi", {"Quit"}, 0, 0, 4, 4, {{"H", 1, 2}, {"i", 2, 2}}, {3}},
    };
    // clang-format on
    for (const auto& c : cases) {
        const DialogLayout layout = frame::layout_dialog(c.rows, c.columns, c.message, c.buttons);
        EXPECT_EQ(layout.top, c.top) << c.what;
        EXPECT_EQ(layout.left, c.left) << c.what;
        EXPECT_EQ(layout.bottom, c.bottom) << c.what;
        EXPECT_EQ(layout.right, c.right) << c.what;
        EXPECT_EQ(layout.lines, c.lines) << c.what;
        EXPECT_EQ(layout.button_row, c.bottom - 1) << c.what;
        EXPECT_EQ(layout.button_columns, c.button_columns) << c.what;
        // The box has to stay on the screen in each case, the tightest included: at 10 columns the
        // inner width stops at 6, and 4 more fill columns 0 to 9 exactly.
        EXPECT_GE(layout.top, 0) << c.what;
        EXPECT_LT(layout.bottom, c.rows) << c.what;
        EXPECT_GE(layout.left, 0) << c.what;
        EXPECT_LT(layout.right, c.columns) << c.what;
    }
}

TEST(DialogLayout, CountsAndWidths) {
    struct Case {
        const char* what;
        int rows, columns;
        std::string message;
        Lines buttons;
        // A button takes its text plus 4 cells: Quit 8, Retry 9, Default 11, so all three together
        // take 28. The inner width is the larger of the message's and the buttons' widths, limited
        // to the widest line: at 10 columns the 8 of Quit is cut to 6.
        int line_count, buttons_width, inner_width;
    };
    const Case cases[] = {
        {"widened message is wider than the button", 25, 80, kSubstrFailure, {"Quit"}, 1, 8, 43},
        {"two buttons", 25, 80, kSubstrFailure, {"Quit", "Retry"}, 1, 17, 43},
        {"buttons wider than the message", 25, 80, "Hi", {"Quit", "Retry", "Default"}, 1, 28, 28},
        {"buttons cut to the widest line", 10, 10, "Hi", {"Quit"}, 1, 6, 6},
        {"lines cut to R - 4", 6, 80, "a\nb\nc\nd", {"Quit"}, 2, 8, 8},
    };
    for (const auto& c : cases) {
        const DialogLayout layout = frame::layout_dialog(c.rows, c.columns, c.message, c.buttons);
        // This count sets the height of the box and can be less than the number of lines placed.
        // On 6 rows it is 2, while the same message in the test above places three lines, the
        // third on the row otherwise left empty over the buttons.
        EXPECT_EQ(layout.line_count, c.line_count) << c.what;
        EXPECT_EQ(layout.buttons_width, c.buttons_width) << c.what;
        EXPECT_EQ(layout.inner_width, c.inner_width) << c.what;
    }
}

}  // namespace
