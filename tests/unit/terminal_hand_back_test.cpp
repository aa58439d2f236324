// The bytes that undo what the program changed on a terminal, and those that make the changes
// again after a stop: the one source the signal-safe hand-back sends.
#include <gtest/gtest.h>

#include <string>

#include "console/terminal/terminal_hand_back_linux.h"

namespace {

using console::TerminalChanges;

struct BytesCase {
    const char* name;
    TerminalChanges changes;
    std::string undo, redo;
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class TerminalHandBackBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(TerminalHandBackBytes, UndoAndRedoExactlyWhatChanged) {
    EXPECT_EQ(console::undo_bytes(GetParam().changes).view(), GetParam().undo);
    EXPECT_EQ(console::redo_bytes(GetParam().changes).view(), GetParam().redo);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Changes, TerminalHandBackBytes,
    testing::Values(BytesCase{"Nothing", {}, "", ""},
                    BytesCase{"MouseReporting", {.mouse_reporting = true}, "\x1b[?1006l\x1b[?1000l",
                              "\x1b[?1000h\x1b[?1006h"},
                    BytesCase{"AltMode", {.alt_sends_escape = true}, "\x1b[?1036r", "\x1b[?1036s\x1b[?1036h"},
                    // The writer sends its own colours again: only their reset is the hand-back's.
                    BytesCase{"Colours", {.colours = true}, "\x1b[0m", ""},
                    BytesCase{"HiddenCursor", {.cursor_hidden = true}, "\x1b[?25h", "\x1b[?25l"},
                    // Mouse reports stop first; the Alt mode is restored last.
                    BytesCase{"Everything", {true, true, true, true},
                              "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1036r",
                              "\x1b[?1036s\x1b[?1036h\x1b[?1000h\x1b[?1006h\x1b[?25l"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

// Keys come one by one, unechoed, with Ctrl+C, Ctrl+Z, Ctrl+\ and Ctrl+S as keys; output goes
// out unprocessed, the other output settings kept for when it is processed again.
TEST(TerminalRawModes, TurnOffWhatMakesKeysSignalsOrLinesAndTheOutputProcessing) {
    termios found{};
    found.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
    found.c_oflag = OPOST | ONLCR | TAB3;
    found.c_lflag = ECHO | ICANON | ISIG | IEXTEN | ECHOE;
    found.c_cc[VMIN] = 4;
    found.c_cc[VTIME] = 9;
    const termios raw = console::raw_modes(found);
    EXPECT_EQ(raw.c_iflag, tcflag_t(IUTF8));
    EXPECT_EQ(raw.c_oflag, tcflag_t(ONLCR | TAB3));
    EXPECT_EQ(raw.c_lflag, tcflag_t(ECHOE));
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
}

}  // namespace
