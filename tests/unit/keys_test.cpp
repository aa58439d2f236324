// Every key as both platforms deliver it: the bytes a terminal sends and the console's event,
// each through its own decoder, must give the row's code. One row per form of a key; a side
// that cannot deliver that form has no entry.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/terminal/terminal_key_decoder.h"
#include "console/windows/console_key_decoder.h"
#include "console_events.h"

namespace {

using console::ConsoleEvent;
using console::ConsoleEventKind;
using console::Point;
using console::TerminalKeyDecoder;
namespace ck = console::control_key;
using test_events::key_down;
using test_events::mouse;
namespace me = console::mouse_event;

// The macro keeps the escape byte in a literal of its own, which joins with the neighbouring one
// at compile time. A hex escape takes in all the hex digits that follow it, so writing the Alt+C
// row as one literal would read 1bc as a single number. With ESC "c" the escape ends before the
// letter.
#define ESC "\x1b"

// Modifier bits for the third argument of key_down, combined with | where a row holds several keys
// down. Ctrl and Alt stand here for the left-hand keys only, so the rows say nothing about the
// right-hand ones.
constexpr std::uint32_t kShift = ck::shift, kCtrl = ck::left_ctrl, kAlt = ck::left_alt;

// Virtual key codes.
constexpr std::uint16_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B, kPrior = 0x21, kNext = 0x22,
                        kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28,
                        kInsert = 0x2D, kDelete = 0x2E, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D, kDivide = 0x6F,
                        kF1 = 0x70, kOem7 = 0xDE;
// Gives the virtual key code of a function key counted from 1, relying on the codes being
// consecutive: f(1) is 0x70 and f(12) is 0x70 + 12 - 1 = 0x7B. The arithmetic is done in int,
// hence the cast back to 16 bits.
constexpr std::uint16_t f(int number) { return static_cast<std::uint16_t>(kF1 + number - 1); }

// One form of a key, with what each platform delivers for it and the single code both must lead
// to. Each test skips the rows that lack its side, so a row with neither input would pass without
// checking anything.
struct Row {
    // Only names the row in a failure message; no test decides anything by it.
    const char* key;
    // Built from a string literal, so a zero byte inside a row's sequence would cut it short.
    std::string terminal;                 // empty: a terminal cannot send it
    std::optional<ConsoleEvent> console;  // nothing: the console gives no event of its own for it
    // Codes need not be unique: Ctrl+Left and Ctrl+Z both give 26, and Page Down and Ctrl+C both
    // give 3. A row therefore tests the way from input to code and not the way back.
    int code;
};

// In the terminal sequences the number after the semicolon is 1 plus 1 for Shift, 2 for Alt and 4
// for Ctrl. Ctrl+Alt+Up is thus 1 + 2 + 4 = 7, and Ctrl+Shift+Left is 1 + 1 + 4 = 6. Where
// modifiers meet, the rows fix which wins: Alt over Ctrl and Shift, Ctrl over Shift. Characters
// show three outcomes: é gives its byte in the console set, 0x82; À, missing from that set, keeps
// its own value 0xC0; 中, which fits in neither way, becomes a question mark.
const Row kRows[] = {
    // Cursor keys; Shift leaves them as they are.
    {"Up", ESC "[A", key_down(kUp), 5},
    {"Up (SS3)", ESC "OA", std::nullopt, 5},
    {"Shift+Up", ESC "[1;2A", key_down(kUp, 0, kShift), 5},
    {"Ctrl+Up", ESC "[1;5A", key_down(kUp, 0, kCtrl), 397},
    {"Alt+Up", ESC "[1;3A", key_down(kUp, 0, kAlt), 408},
    {"Ctrl+Alt+Up: Alt wins", ESC "[1;7A", key_down(kUp, 0, kCtrl | kAlt), 408},
    {"Down", ESC "[B", key_down(kDown), 24},
    {"Down (SS3)", ESC "OB", std::nullopt, 24},
    {"Shift+Down", ESC "[1;2B", key_down(kDown, 0, kShift), 24},
    {"Ctrl+Down", ESC "[1;5B", key_down(kDown, 0, kCtrl), 401},
    {"Alt+Down", ESC "[1;3B", key_down(kDown, 0, kAlt), 416},
    {"Left", ESC "[D", key_down(kLeft), 19},
    {"Left (SS3)", ESC "OD", std::nullopt, 19},
    {"Shift+Left", ESC "[1;2D", key_down(kLeft, 0, kShift), 19},
    {"Ctrl+Left", ESC "[1;5D", key_down(kLeft, 0, kCtrl), 26},
    {"Ctrl+Shift+Left: Ctrl wins", ESC "[1;6D", key_down(kLeft, 0, kCtrl | kShift), 26},
    {"Alt+Left", ESC "[1;3D", key_down(kLeft, 0, kAlt), 411},
    {"Right", ESC "[C", key_down(kRight), 4},
    {"Right (SS3)", ESC "OC", std::nullopt, 4},
    {"Shift+Right", ESC "[1;2C", key_down(kRight, 0, kShift), 4},
    {"Ctrl+Right", ESC "[1;5C", key_down(kRight, 0, kCtrl), 2},
    {"Alt+Right", ESC "[1;3C", key_down(kRight, 0, kAlt), 413},
    // Editing keys.
    {"Home", ESC "[H", key_down(kHome), 1},
    {"Home (SS3)", ESC "OH", std::nullopt, 1},
    {"Home (1~)", ESC "[1~", std::nullopt, 1},
    {"Home (7~)", ESC "[7~", std::nullopt, 1},
    {"Shift+Home", ESC "[1;2H", key_down(kHome, 0, kShift), 1},
    {"Ctrl+Home", ESC "[1;5H", key_down(kHome, 0, kCtrl), 29},
    {"Alt+Home", ESC "[1;3H", key_down(kHome, 0, kAlt), 407},
    {"Alt+Shift+Home: Alt wins", ESC "[1;4H", key_down(kHome, 0, kAlt | kShift), 407},
    {"End", ESC "[F", key_down(kEnd), 6},
    {"End (SS3)", ESC "OF", std::nullopt, 6},
    {"End (4~)", ESC "[4~", std::nullopt, 6},
    {"End (8~)", ESC "[8~", std::nullopt, 6},
    {"Shift+End", ESC "[1;2F", key_down(kEnd, 0, kShift), 6},
    {"Ctrl+End", ESC "[1;5F", key_down(kEnd, 0, kCtrl), 23},
    {"Alt+End", ESC "[1;3F", key_down(kEnd, 0, kAlt), 415},
    {"Page Up", ESC "[5~", key_down(kPrior), 18},
    {"Shift+Page Up", ESC "[5;2~", key_down(kPrior, 0, kShift), 18},
    {"Ctrl+Page Up", ESC "[5;5~", key_down(kPrior, 0, kCtrl), 31},
    {"Alt+Page Up", ESC "[5;3~", key_down(kPrior, 0, kAlt), 409},
    {"Page Down", ESC "[6~", key_down(kNext), 3},
    {"Shift+Page Down", ESC "[6;2~", key_down(kNext, 0, kShift), 3},
    {"Ctrl+Page Down", ESC "[6;5~", key_down(kNext, 0, kCtrl), 30},
    {"Alt+Page Down", ESC "[6;3~", key_down(kNext, 0, kAlt), 417},
    {"Insert", ESC "[2~", key_down(kInsert), 22},
    {"Shift+Insert", ESC "[2;2~", key_down(kInsert, 0, kShift), 22},
    {"Ctrl+Insert", ESC "[2;5~", key_down(kInsert, 0, kCtrl), 402},
    {"Alt+Insert", ESC "[2;3~", key_down(kInsert, 0, kAlt), 418},
    {"Delete", ESC "[3~", key_down(kDelete), 7},
    {"Shift+Delete", ESC "[3;2~", key_down(kDelete, 0, kShift), 7},
    {"Ctrl+Delete", ESC "[3;5~", key_down(kDelete, 0, kCtrl), 403},
    {"Alt+Delete", ESC "[3;3~", key_down(kDelete, 0, kAlt), 419},
    // Enter, Tab, Esc, Backspace.
    {"Enter", "\r", key_down(kReturn, u'\r'), 13},
    {"Enter (LF)", "\n", std::nullopt, 13},
    {"Shift+Enter", "", key_down(kReturn, u'\r', kShift), 13},
    {"Ctrl+Enter", "", key_down(kReturn, u'\n', kCtrl), 10},
    {"Alt+Enter", ESC "\r", key_down(kReturn, u'\r', kAlt), 284},
    {"Tab", "\t", key_down(kTab, u'\t'), 9},
    {"Shift+Tab", ESC "[Z", key_down(kTab, u'\t', kShift), 271},
    {"Ctrl+Tab", "", key_down(kTab, 0, kCtrl), 404},
    {"Alt+Tab", ESC "\t", key_down(kTab, u'\t', kAlt), 421},
    {"Esc", ESC, key_down(kEscape, 0x1B), 27},
    {"Shift+Esc", "", key_down(kEscape, 0x1B, kShift), 27},
    {"Ctrl+Esc", "", key_down(kEscape, 0x1B, kCtrl), 27},
    {"Alt+Esc", "", key_down(kEscape, 0x1B, kAlt), 257},
    {"Backspace", "\x7f", key_down(kBack, 0x08), 8},
    {"Backspace (BS)", "\x08", std::nullopt, 8},
    {"Shift+Backspace", "", key_down(kBack, 0x08, kShift), 8},
    {"Ctrl+Backspace", "", key_down(kBack, 0x7F, kCtrl), 127},
    {"Alt+Backspace", ESC "\x7f", key_down(kBack, 0x08, kAlt), 270},
    {"Alt+Backspace (BS)", ESC "\x08", std::nullopt, 270},
    // The keypad's operators: their characters, plain or with Shift.
    {"keypad *", "*", key_down(kMultiply, u'*'), 42},
    {"Shift+keypad *", "", key_down(kMultiply, u'*', kShift), 42},
    {"Ctrl+keypad *", "", key_down(kMultiply, 0, kCtrl), 406},
    {"Alt+keypad *", "", key_down(kMultiply, 0, kAlt), 311},
    {"keypad +", "+", key_down(kAdd, u'+'), 43},
    {"Ctrl+keypad +", "", key_down(kAdd, 0, kCtrl), 400},
    {"Alt+keypad +", "", key_down(kAdd, 0, kAlt), 334},
    {"keypad -", "-", key_down(kSubtract, u'-'), 45},
    {"Ctrl+keypad -", "", key_down(kSubtract, 0, kCtrl), 398},
    {"Alt+keypad -", "", key_down(kSubtract, 0, kAlt), 330},
    {"keypad /", "/", key_down(kDivide, u'/'), 47},
    {"Ctrl+keypad /", "", key_down(kDivide, 0, kCtrl), 405},
    {"Alt+keypad /", "", key_down(kDivide, 0, kAlt), 420},
    // Function keys.
    {"F1", ESC "OP", key_down(f(1)), 28},
    {"F1 (11~)", ESC "[11~", std::nullopt, 28},
    {"F1 (linux console)", ESC "[[A", std::nullopt, 28},
    {"Shift+F1", ESC "[1;2P", key_down(f(1), 0, kShift), -10},
    {"Shift+F1 (SS3)", ESC "O1;2P", std::nullopt, -10},
    {"Ctrl+F1", ESC "[1;5P", key_down(f(1), 0, kCtrl), -20},
    {"Alt+F1", ESC "[1;3P", key_down(f(1), 0, kAlt), -30},
    {"F2", ESC "OQ", key_down(f(2)), -1},
    {"F2 (12~)", ESC "[12~", std::nullopt, -1},
    {"F2 (linux console)", ESC "[[B", std::nullopt, -1},
    {"Shift+F2", ESC "[1;2Q", key_down(f(2), 0, kShift), -11},
    {"Ctrl+F2", ESC "[1;5Q", key_down(f(2), 0, kCtrl), -21},
    {"Alt+F2", ESC "[1;3Q", key_down(f(2), 0, kAlt), -31},
    {"F3", ESC "OR", key_down(f(3)), -2},
    {"F3 (13~)", ESC "[13~", std::nullopt, -2},
    {"F3 (linux console)", ESC "[[C", std::nullopt, -2},
    {"Ctrl+F3", ESC "[1;5R", key_down(f(3), 0, kCtrl), -22},
    {"F4", ESC "OS", key_down(f(4)), -3},
    {"F4 (14~)", ESC "[14~", std::nullopt, -3},
    {"F4 (linux console)", ESC "[[D", std::nullopt, -3},
    {"Alt+F4", ESC "[1;3S", key_down(f(4), 0, kAlt), -33},
    {"F5", ESC "[15~", key_down(f(5)), -4},
    {"F5 (linux console)", ESC "[[E", std::nullopt, -4},
    {"Shift+F5", ESC "[15;2~", key_down(f(5), 0, kShift), -14},
    {"F6", ESC "[17~", key_down(f(6)), -5},
    {"F7", ESC "[18~", key_down(f(7)), -6},
    {"F8", ESC "[19~", key_down(f(8)), -7},
    {"F9", ESC "[20~", key_down(f(9)), -8},
    {"F10", ESC "[21~", key_down(f(10)), -9},
    {"Alt+F10", ESC "[21;3~", key_down(f(10), 0, kAlt), -39},
    {"F11", ESC "[23~", key_down(f(11)), -40},
    {"Ctrl+F11", ESC "[23;5~", key_down(f(11), 0, kCtrl), -44},
    {"F12", ESC "[24~", key_down(f(12)), -41},
    {"Shift+F12", ESC "[24;2~", key_down(f(12), 0, kShift), -43},
    {"Ctrl+F12", ESC "[24;5~", key_down(f(12), 0, kCtrl), -45},
    {"Alt+F12", ESC "[24;3~", key_down(f(12), 0, kAlt), -47},
    // Letters and characters.
    {"c", "c", key_down('C', u'c'), 'c'},
    {"Shift+C", "C", key_down('C', u'C', kShift), 'C'},
    {"Ctrl+C", "\x03", key_down('C', 0x03, kCtrl), 3},
    {"Ctrl+Z", "\x1a", key_down('Z', 0x1A, kCtrl), 26},
    {"Alt+C", ESC "c", key_down('C', u'c', kAlt), 302},
    {"Alt+Shift+C", ESC "C", key_down('C', u'C', kAlt | kShift), 302},
    {"Alt+D", ESC "d", key_down('D', u'd', kAlt), 288},
    {"é", "\xc3\xa9", key_down(kOem7, u'é'), 0x82},
    {"À, not in the console set", "\xc3\x80", key_down(kOem7, u'À', kShift), 0xC0},
    {"中", "\xe4\xb8\xad", key_down(0xE5, u'中'), '?'},
    // The mouse, in every encoding a terminal may use; positions 0-based.
    {"left press", ESC "[<0;10;5M", mouse({4, 9}, me::left_button), 1002},
    {"left press (X10)", ESC "[M *%", std::nullopt, 1002},
    {"left press (rxvt)", ESC "[32;10;5M", std::nullopt, 1002},
    {"right press", ESC "[<2;10;5M", mouse({4, 9}, me::right_button), 1004},
    {"right press (X10)", ESC "[M\"*%", std::nullopt, 1004},
    {"right press (rxvt)", ESC "[34;10;5M", std::nullopt, 1004},
    {"left double click", "", mouse({4, 9}, me::left_button, me::double_click), 1006},
    {"right double click", "", mouse({4, 9}, me::right_button, me::double_click), 1007},
    {"moved", ESC "[<35;10;5M", mouse({4, 9}, 0, me::moved), 1001},
    {"moved (X10)", ESC "[MC*%", std::nullopt, 1001},
    {"moved (rxvt)", ESC "[67;10;5M", std::nullopt, 1001},
    {"wheel forward", ESC "[<64;10;5M", mouse({4, 9}, 120u << 16, me::wheeled), 1014},
    {"wheel forward (X10)", ESC "[M`*%", std::nullopt, 1014},
    {"wheel forward (rxvt)", ESC "[96;10;5M", std::nullopt, 1014},
    {"wheel back", ESC "[<65;10;5M", mouse({4, 9}, 0xFF88u << 16, me::wheeled), 1015},
    {"wheel back (X10)", ESC "[Ma*%", std::nullopt, 1015},
    {"wheel back (rxvt)", ESC "[97;10;5M", std::nullopt, 1015},
};

// Tells mouse rows from key rows by the code alone. The highest key code in the table is 421 and
// the mouse codes start at 1001, so the limit falls in the gap between them. A new row with a key
// code above 1000 would wrongly be expected to carry a position.
bool is_mouse(int code) { return code > 1000; }

// Whole, and byte by byte; the input then goes quiet.
TEST(Keys, TerminalBytesGiveTheRowsCode) {
    for (const Row& row : kRows) {
        // An empty entry would produce no key at all and fail against the one key expected below.
        if (row.terminal.empty()) continue;
        // The first pass feeds the sequence in one go, the second splits it at every byte, as a
        // slow connection might. For ESC "[A" the pieces are 3 bytes and then 1. A row of one byte
        // simply runs the same way twice.
        for (const std::size_t piece : {row.terminal.size(), std::size_t{1}}) {
            // A new decoder for each pass, so that bytes left waiting by one row cannot complete
            // or spoil the next.
            TerminalKeyDecoder decoder;
            // Collects all keys the bytes give rather than just the first, so a sequence that
            // falls apart into Esc and some plain characters is noticed.
            std::vector<console::KeyEvent> keys;
            for (std::size_t at = 0; at < row.terminal.size(); at += piece) {
                // Keys are taken out after each piece, not just at the end. A decoder that reports
                // Esc as soon as it sees the first byte of ESC "[A" is caught here, because the
                // extra key lands in the list.
                decoder.feed(row.terminal.substr(at, piece));
                while (std::optional<console::KeyEvent> key = decoder.next()) keys.push_back(*key);
            }
            // A lone escape byte may still be the start of a longer sequence, so the plain calls
            // above have to hold it back. Only the word that the input is quiet settles it as the
            // Esc key; without this second loop the Esc row would end with no key.
            while (std::optional<console::KeyEvent> key = decoder.next(TerminalKeyDecoder::Input::quiet))
                keys.push_back(*key);
            // The mouse rows all point at the same cell. Terminals count from 1 and send the
            // column first, so 10;5 means row 4, column 9. The X10 form adds 32 to each number and
            // sends it as a character: * is 42, which gives 10, and % is 37, which gives 5. Keys
            // must come with no position.
            const std::optional<Point> position = is_mouse(row.code) ? std::optional<Point>(Point{4, 9}) : std::nullopt;
            // Comparing whole lists demands exactly one event, with both its code and its position
            // right.
            EXPECT_EQ(keys, (std::vector<console::KeyEvent>{{row.code, position}}))
                << row.key << ", in pieces of " << piece;
        }
    }
}

// A console event describes a key or mouse action completely, so nothing is fed in pieces or
// waited for here. The event's kind decides which decoder must answer.
TEST(Keys, ConsoleEventGivesTheRowsCode) {
    for (const Row& row : kRows) {
        if (!row.console) continue;
        // Mouse events go through an object because the position is asked for separately from the
        // code. In the wheel rows the turn sits in the upper 16 bits of the button value: 120 is
        // forward, and 0xFF88, which is -120 as a signed 16-bit number, is back.
        if (row.console->kind == ConsoleEventKind::mouse) {
            console::MouseDecoder decoder;
            // The code has to be asked for first: this call hands the event to the decoder, and
            // position() then tells where it happened.
            EXPECT_EQ(decoder.code(*row.console), row.code) << row.key;
            EXPECT_EQ(decoder.position(), (Point{4, 9})) << row.key;
        } else {
            // Keys need no decoder object; the code follows from this one event.
            EXPECT_EQ(console::key_event_code(*row.console), row.code) << row.key;
        }
    }
}

}  // namespace
