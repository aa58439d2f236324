/*
 * Checks how one key becomes a dialog outcome: end with a button, highlight a button, or ignore
 * the key. The screen form is also given the current button, the button row and the mouse
 * position; the text form gets only the button texts. Buttons count from 1, and Esc ends with 0.
 * Neither function is handed anything to update, so a caller carries the highlighted button from
 * one call to the next. The row of Quit and Retry comes from the real layout, which ties the
 * clicks to the columns it gives.
 */
#include "frame/faults/dialog_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "frame/faults/dialog_layout.h"

namespace frame {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// DialogKeyOutcome. A failure then reads "end 2" and not a dump of bytes.
static void PrintTo(const DialogKeyOutcome& outcome, std::ostream* out) {
    const char* step = outcome.step == DialogStep::end         ? "end"
                       : outcome.step == DialogStep::highlight ? "highlight"
                                                               : "ignore";
    *out << step << " " << outcome.button;
}
}  // namespace frame

namespace {

using frame::DialogKeyOutcome;
using frame::DialogStep;
using frame::ScreenPosition;

// Key codes as plain numbers. Left shares 19 with the code that the console decoder's test expects
// for Ctrl+Shift+S, so the dialog cannot tell those two apart.
constexpr int kQuitRequest = 0, kCtrlC = 3, kRight = 4, kTab = 9, kEnter = 13, kLeft = 19, kEsc = 27, kF1 = 28,
              kSpace = 32, kCtrlBreak = 256, kShiftTab = 271, kAltD = 288, kAltC = 302, kMouseMove = 1001,
              kLeftPress = 1002, kLeftRelease = 1003;

DialogKeyOutcome end(int button) { return {DialogStep::end, button}; }
DialogKeyOutcome highlight(int button) { return {DialogStep::highlight, button}; }
const DialogKeyOutcome kIgnore{DialogStep::ignore, 0};

// " Quit " and " Retry " on row 13 of an 80x25 screen, as the layout places them: texts from
// columns 33 and 41.
frame::ButtonRow quit_retry_row() {
    const std::vector<std::string> texts = {"Quit", "Retry"};
    const auto layout = frame::layout_dialog(25, 80, "Error BASE/1110  Argument error: SUBSTR", texts);
    frame::ButtonRow row{texts, {}, layout.button_row};
    // A layout column is that of the space before the text, hence the step of one: 32 becomes 33
    // and 40 becomes 41. Columns go in the order of the texts, since a button's text and column
    // are matched by index.
    for (const int column : layout.button_columns) row.text_columns.push_back(column + 1);
    return row;
}

TEST(DialogScreenKeys, KeysActOnTheCurrentButton) {
    struct Case {
        const char* what;
        int key;
        int current;
        DialogKeyOutcome outcome;
    };
    // Codes above 255 must be compared whole. Cut to a byte, Alt+D (288) would turn into 32,
    // Space, and Ctrl+Break (256) into 0, the quit request, and both would end the dialog. A
    // letter ends with its button at once, without highlighting it first.
    const Case cases[] = {
        {"Esc", kEsc, 2, end(0)},
        {"Enter", kEnter, 2, end(2)},
        {"Space", kSpace, 1, end(1)},
        {"quit request", kQuitRequest, 2, end(2)},
        {"Right", kRight, 1, highlight(2)},
        {"Right wraps", kRight, 2, highlight(1)},
        {"Tab", kTab, 1, highlight(2)},
        {"Tab wraps", kTab, 2, highlight(1)},
        {"Left", kLeft, 2, highlight(1)},
        {"Left wraps", kLeft, 1, highlight(2)},
        {"Shift+Tab", kShiftTab, 2, highlight(1)},
        {"Shift+Tab wraps", kShiftTab, 1, highlight(2)},
        {"r", 'r', 1, end(2)},
        {"R", 'R', 1, end(2)},
        {"q", 'q', 2, end(1)},
        {"no button begins with x", 'x', 1, kIgnore},
        {"Ctrl+C", kCtrlC, 1, kIgnore},
        {"F1", kF1, 1, kIgnore},
        {"Ctrl+Break", kCtrlBreak, 1, kIgnore},
        {"Alt+D", kAltD, 1, kIgnore},
        {"Alt+C", kAltC, 1, kIgnore},
        {"negative", -1, 1, kIgnore},
    };
    const auto row = quit_retry_row();
    for (const auto& c : cases) EXPECT_EQ(frame::screen_form_key(c.key, c.current, row, {0, 0}), c.outcome) << c.what;
}

TEST(DialogScreenKeys, TabGoesToRetryAndBack) {
    const auto row = quit_retry_row();
    int current = 1;
    for (const int expected : {2, 1, 2}) {
        const auto outcome = frame::screen_form_key(kTab, current, row, {0, 0});
        // Stops at the first wrong step, since the next call starts from this outcome's button: 1,
        // 2, 1, 2.
        ASSERT_EQ(outcome, highlight(expected));
        current = outcome.button;
    }
}

TEST(DialogScreenKeys, OneButtonStaysCurrent) {
    // With a single button, a step either way wraps onto itself. Going left from 1 must not arrive
    // at 0, the answer that Esc gives, and the outcome is still a highlight, not an ignored key.
    const frame::ButtonRow row{{"Ok"}, {37}, 13};
    for (const int key : {kTab, kRight, kLeft, kShiftTab})
        EXPECT_EQ(frame::screen_form_key(key, 1, row, {0, 0}), highlight(1)) << key;
}

TEST(DialogScreenKeys, ClickChoosesOnlyOnAButtonsText) {
    struct Case {
        const char* what;
        int key;
        // Row first, then column.
        ScreenPosition mouse;
        DialogKeyOutcome outcome;
    };
    // Row 13: " Quit " in columns 32-37, " Retry " in 40-46.
    const Case cases[] = {
        {"Q", kLeftPress, {13, 33}, end(1)},
        {"t", kLeftPress, {13, 36}, end(1)},
        {"space before Quit", kLeftPress, {13, 32}, kIgnore},
        {"space after Quit", kLeftPress, {13, 37}, kIgnore},
        {"between the buttons", kLeftPress, {13, 38}, kIgnore},
        {"space before Retry", kLeftPress, {13, 40}, kIgnore},
        {"R", kLeftPress, {13, 41}, end(2)},
        {"y", kLeftPress, {13, 45}, end(2)},
        {"space after Retry", kLeftPress, {13, 46}, kIgnore},
        {"row above", kLeftPress, {12, 33}, kIgnore},
        {"row below", kLeftPress, {14, 41}, kIgnore},
        {"release on a text", kLeftRelease, {13, 33}, kIgnore},
        {"move on a text", kMouseMove, {13, 33}, kIgnore},
    };
    // The current button is 1 for each click, so end(2) can come only from the position.
    const auto row = quit_retry_row();
    for (const auto& c : cases) EXPECT_EQ(frame::screen_form_key(c.key, 1, row, c.mouse), c.outcome) << c.what;
}

TEST(DialogScreenKeys, FirstMatchingButtonWins) {
    // "Retry" and "resume" share a letter. The current button is 3, "resume", yet 'r' gives 1: the
    // search starts at the first button, not at or after the current one.
    const frame::ButtonRow row{{"Retry", "Quit", "resume", "\xE9tat"}, {10, 19, 27, 37}, 5};
    struct Case {
        // An int from 0 to 255 for a byte. Where char is signed, the button's "\xE9" reads as -23
        // and equals 0xE9 (233) only after a conversion to unsigned char.
        int key;
        DialogKeyOutcome outcome;
    };
    // clang-format off
    const Case cases[] = {
        {'r', end(1)},
        {'R', end(1)},
        {'Q', end(2)},
        {0xE9, end(4)},     // bytes above 127 match as they are
        {0xC9, kIgnore},    // ...and are not upper-cased
        {'t', kIgnore},     // only the first byte counts
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(frame::screen_form_key(c.key, 3, row, {0, 0}), c.outcome) << c.key;
}

TEST(DialogTextKeys, EndsOnQuitEscOrAButtonsLetter) {
    const std::vector<std::string> buttons = {"Quit", "Retry"};
    struct Case {
        const char* what;
        int key;
        DialogKeyOutcome outcome;
    };
    // This form has no current button, so Enter and Space have nothing to choose and are ignored,
    // and the quit request ends with button 1, whereas the screen form ends with the current one.
    const Case cases[] = {
        {"quit request", kQuitRequest, end(1)},
        {"Esc", kEsc, end(0)},
        {"r", 'r', end(2)},
        {"Q", 'Q', end(1)},
        {"q", 'q', end(1)},
        {"Enter", kEnter, kIgnore},
        {"Space", kSpace, kIgnore},
        {"Tab", kTab, kIgnore},
        {"x", 'x', kIgnore},
        {"click", kLeftPress, kIgnore},
        {"Ctrl+Break", kCtrlBreak, kIgnore},
    };
    for (const auto& c : cases) EXPECT_EQ(frame::text_form_key(c.key, buttons), c.outcome) << c.what;
}

}  // namespace
