/*
 * Checks the translation of console events into key codes at three levels: a function that takes
 * one key event, a mouse decoder that remembers the held buttons, and a queue that hands out one
 * code per call. Tables drive the first two, and a failure prints the text of its row. The key
 * rows stand alone. Rows of the mouse table and calls on the queue depend on what went in before,
 * so their order is part of the test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/key_codes.h"
#include "console/windows/console_key_decoder.h"
#include "console_events.h"

namespace {

using console::ConsoleEvent;
using console::ConsoleEventKind;
using console::Point;
namespace key = console::key;
namespace ck = console::control_key;
using test_events::key_down;
using test_events::key_up;
using test_events::mouse;
namespace me = console::mouse_event;

// Virtual key codes.
constexpr std::uint16_t kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kMenu = 0x12, kPause = 0x13, kCapital = 0x14,
                        kNumpad5 = 0x65, kLShift = 0xA0, kRControl = 0xA3, kRMenu = 0xA5, kOem7 = 0xDE;

// A code of 0 in this table means that the event gives no key.
struct KeyCase {
    const char* what;
    ConsoleEvent event;
    int code;
};

TEST(ConsoleInput, KeyEventsGiveKeyCodes) {
    // The same control keys can give different codes, depending on the character: right Alt with
    // left Ctrl gives '@' when the event carries u'@', but alt_c when the character is 0 and only
    // the virtual key 'C' is left to go by. Ctrl+Shift+S brings its character as 0x13, and the
    // code is that value, 19. The euro sign has no byte in the console's set and comes out as '?'.
    const KeyCase cases[] = {
        // The keys both platforms have are in the table of keys (keys_test.cpp); here the
        // console's own cases.
        // Letters.
        {"Caps Lock c", key_down('C', u'C', ck::caps_lock), 'C'},
        {"right Alt+C", key_down('C', u'c', ck::right_alt), key::alt_c},
        {"Alt+C with Caps Lock", key_down('C', u'C', ck::left_alt | ck::caps_lock), key::alt_c},
        {"Ctrl+Alt+C", key_down('C', 0, ck::left_alt | ck::left_ctrl), key::alt_c},
        {"AltGr+C typing nothing", key_down('C', 0, ck::right_alt | ck::left_ctrl), key::alt_c},
        {"Ctrl+Shift+S", key_down('S', 0x13, ck::right_ctrl | ck::shift), 19},
        {"AltGr+Q typing @", key_down('Q', u'@', ck::right_alt | ck::left_ctrl), '@'},
        {"AltGr+E typing the euro sign", key_down('E', u'€', ck::right_alt | ck::left_ctrl), '?'},
        // Other characters: their console byte.
        {"Ç", key_down(kOem7, u'Ç', ck::shift), 0x80},
        {"keypad 5 with Num Lock", key_down(kNumpad5, u'5', ck::num_lock), '5'},
        // No key.
        {"Enter released", key_up(kReturn, u'\r'), 0},
        {"Shift alone", key_down(kShift, 0, ck::shift), 0},
        {"Ctrl alone", key_down(kControl, 0, ck::left_ctrl), 0},
        {"Alt alone", key_down(kMenu, 0, ck::left_alt), 0},
        {"Caps Lock alone", key_down(kCapital, 0, ck::caps_lock), 0},
        {"left Shift alone", key_down(kLShift, 0, ck::shift), 0},
        {"right Ctrl alone", key_down(kRControl, 0, ck::right_ctrl), 0},
        {"right Alt alone", key_down(kRMenu, 0, ck::right_alt), 0},
        {"Pause", key_down(kPause, 0), 0},
        {"Ctrl+1", key_down('1', 0, ck::left_ctrl), 0},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(console::key_event_code(c.event), c.code) << c.what;
}

// One step of a single running sequence: the code expected once the steps above it have been
// decoded.
struct MouseStep {
    const char* what;
    ConsoleEvent event;
    int code;
};

TEST(ConsoleInput, MouseEventsGiveCodesByTheButtonThatChanged) {
    const std::uint32_t left = me::left_button, right = me::right_button;
    // The buttons value is the whole set held now, so the code comes from comparing it with the
    // set before: left, then left | right, gives right pressed, and left alone after that gives
    // right released. For the wheel the upper 16 bits are a signed distance: 120 is forward, and
    // 0xFF88 is -120, back.
    const MouseStep steps[] = {
        {"release with nothing held before", mouse({0, 0}, 0), 0},
        {"left pressed", mouse({3, 7}, left), key::left_pressed},
        {"moved while held", mouse({3, 8}, left, me::moved), key::mouse_moved},
        {"right pressed, left still held", mouse({3, 8}, left | right), key::right_button.pressed},
        {"right released", mouse({3, 8}, left), key::right_button.released},
        {"left released", mouse({3, 8}, 0), key::left_button.released},
        {"left double click", mouse({5, 1}, left, me::double_click), key::left_button.double_click},
        {"left released", mouse({5, 1}, 0), key::left_button.released},
        {"right pressed", mouse({5, 1}, right), key::right_button.pressed},
        {"right released", mouse({5, 1}, 0), key::right_button.released},
        {"right double click", mouse({5, 1}, right, me::double_click), key::right_button.double_click},
        {"right released", mouse({5, 1}, 0), key::right_button.released},
        {"moved", mouse({9, 9}, 0, me::moved), key::mouse_moved},
        {"wheel forward", mouse({9, 9}, 120u << 16, me::wheeled), key::wheel_forward},
        {"wheel back", mouse({9, 9}, 0xFF88u << 16, me::wheeled), key::wheel_back},
        {"wheel sideways", mouse({9, 9}, 120u << 16, me::horizontal_wheeled), 0},
        {"both pressed at once: left reported", mouse({2, 2}, left | right), key::left_pressed},
        {"both released at once: left reported", mouse({2, 2}, 0), key::left_button.released},
        {"middle button", mouse({2, 2}, 0x4), 0},
    };
    // One decoder serves all the steps. With a fresh one for each, a step with no button held
    // would look like the first row and give 0 in place of a release.
    console::MouseDecoder decoder;
    for (const MouseStep& step : steps) {
        EXPECT_EQ(decoder.code(step.event), step.code) << step.what;
        // Read after code(), which takes the event in; the position has to follow from (3, 7) to
        // (3, 8) while the button is held.
        EXPECT_EQ(decoder.position(), step.event.position) << step.what;
    }
}

// Drains the caller's queue. The loop asks empty() and does not stop at a code of 0, because a
// queued event that gives no key also comes out as 0.
std::vector<int> codes_until_empty(console::ConsoleKeyDecoder& queue) {
    std::vector<int> codes;
    while (!queue.empty()) codes.push_back(queue.next(false).code);
    return codes;
}

TEST(ConsoleKeyDecoder, HandsOutEventsInOrderAndKeyEventsRepeatTimes) {
    ConsoleEvent a = key_down('A', u'a');
    a.repeat = 3;
    ConsoleEvent b = key_down('B', u'b');
    b.repeat = 0;  // counts once
    ConsoleEvent focus;
    focus.kind = ConsoleEventKind::focus;
    ConsoleEvent menu;
    menu.kind = ConsoleEventKind::menu;
    ConsoleEvent resized;
    resized.kind = ConsoleEventKind::buffer_size;
    // Two batches, added one after the other before anything is taken out, so that the second has
    // to line up behind the first.
    const ConsoleEvent first[] = {a, focus, key_up('A', u'a')};
    const ConsoleEvent second[] = {b, menu, resized, key_down(kReturn, u'\r')};

    console::ConsoleKeyDecoder queue;
    EXPECT_EQ(queue.next(false).code, 0);
    queue.add(first);
    queue.add(second);
    // Nine codes for seven events: 'a' three times, 0 for the focus event, 0 for the release, 'b'
    // once, 0 each for the menu and the resize, then Enter.
    EXPECT_EQ(codes_until_empty(queue), (std::vector<int>{'a', 'a', 'a', 0, 0, 'b', 0, 0, key::enter}));
    EXPECT_EQ(queue.next(false).code, 0);
}

TEST(ConsoleKeyDecoder, BreakComesFirstAndTheQueuedEventIsKept) {
    ConsoleEvent a = key_down('A', u'a');
    a.repeat = 3;
    const ConsoleEvent events[] = {a, key_down('C', u'c', ck::left_alt)};
    console::ConsoleKeyDecoder queue;
    EXPECT_EQ(queue.next(true).code, key::ctrl_break);  // nothing queued
    queue.add(events);
    EXPECT_EQ(queue.next(true).code, key::ctrl_break);
    EXPECT_EQ(queue.next(false).code, 'a');
    // The break arrives in the middle of a repeated key. One of the three 'a' is out by now, and
    // the break must use up neither of the other two, which the next line still finds ahead of
    // Alt+C.
    EXPECT_EQ(queue.next(true).code, key::ctrl_break);
    EXPECT_EQ(codes_until_empty(queue), (std::vector<int>{'a', 'a', key::alt_c}));
}

TEST(ConsoleKeyDecoder, EachMouseKeyCarriesItsOwnPosition) {
    // All three are queued before the first is taken. A position looked up only at the end of the
    // queue would give (6, 1) for the press at (4, 12) as well.
    const ConsoleEvent events[] = {mouse({4, 12}, me::left_button), mouse({6, 1}, 0, me::moved), key_down('A', u'a')};
    console::ConsoleKeyDecoder queue;
    queue.add(events);
    EXPECT_EQ(queue.next(false), (console::KeyEvent{key::left_pressed, Point{4, 12}}));
    EXPECT_EQ(queue.next(false), (console::KeyEvent{key::mouse_moved, Point{6, 1}}));
    // A key is expected without a position of its own, although a mouse move came just before it.
    EXPECT_EQ(queue.next(false), (console::KeyEvent{'a'}));
}

}  // namespace
