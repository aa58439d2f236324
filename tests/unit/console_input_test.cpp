#include "console/console_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/key_codes.h"

namespace {

using console::ConsoleEvent;
using console::ConsoleEventKind;
using console::Point;
namespace key = console::key;
namespace ck = console::control_key;
namespace me = console::mouse_event;

ConsoleEvent key_down(std::uint16_t virtual_key, char16_t character, std::uint32_t control_keys = 0) {
    ConsoleEvent event;
    event.kind = ConsoleEventKind::key;
    event.key_down = true;
    event.virtual_key = virtual_key;
    event.character = character;
    event.control_keys = control_keys;
    return event;
}

ConsoleEvent key_up(std::uint16_t virtual_key, char16_t character) {
    ConsoleEvent event = key_down(virtual_key, character);
    event.key_down = false;
    return event;
}

ConsoleEvent mouse(Point position, std::uint32_t buttons, std::uint32_t flags = 0) {
    ConsoleEvent event;
    event.kind = ConsoleEventKind::mouse;
    event.position = position;
    event.buttons = buttons;
    event.mouse_flags = flags;
    return event;
}

// Virtual key codes.
constexpr std::uint16_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kMenu = 0x12,
                        kPause = 0x13, kCapital = 0x14, kEscape = 0x1B, kPrior = 0x21, kNext = 0x22, kEnd = 0x23,
                        kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kInsert = 0x2D,
                        kDelete = 0x2E, kNumpad5 = 0x65, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D,
                        kDivide = 0x6F, kF1 = 0x70, kF2 = 0x71, kF4 = 0x73, kF10 = 0x79, kF11 = 0x7A, kF12 = 0x7B,
                        kLShift = 0xA0, kRControl = 0xA3, kRMenu = 0xA5, kOem7 = 0xDE;

struct KeyCase {
    const char* what;
    ConsoleEvent event;
    int code;
};

TEST(ConsoleInput, KeyEventsGiveKeyCodes) {
    const KeyCase cases[] = {
        {"Enter", key_down(kReturn, u'\r'), key::enter},
        {"Shift+Enter", key_down(kReturn, u'\r', ck::shift), key::enter},
        {"Ctrl+Enter", key_down(kReturn, u'\n', ck::left_ctrl), key::ctrl_enter},
        {"Alt+Enter", key_down(kReturn, u'\r', ck::left_alt), key::alt_enter},
        {"Tab", key_down(kTab, u'\t'), key::tab},
        {"Shift+Tab", key_down(kTab, u'\t', ck::shift), key::shift_tab},
        {"Esc", key_down(kEscape, 0x1B), key::esc},
        {"Backspace", key_down(kBack, 0x08), key::backspace},
        {"Ctrl+Backspace", key_down(kBack, 0x7F, ck::right_ctrl), key::ctrl_backspace},
        {"Up", key_down(kUp, 0), key::up},
        {"Down", key_down(kDown, 0), key::down},
        {"Left", key_down(kLeft, 0), key::left},
        {"Right", key_down(kRight, 0), key::right},
        {"Shift+Up", key_down(kUp, 0, ck::shift), key::up},
        {"Ctrl+Left", key_down(kLeft, 0, ck::left_ctrl), key::ctrl_left},
        {"Alt+Up", key_down(kUp, 0, ck::left_alt), key::alt_up},
        {"Ctrl+Alt+Up: Alt wins", key_down(kUp, 0, ck::left_ctrl | ck::left_alt), key::alt_up},
        {"Home", key_down(kHome, 0), key::home},
        {"End", key_down(kEnd, 0), key::end},
        {"Page Up", key_down(kPrior, 0), key::page_up},
        {"Page Down", key_down(kNext, 0), key::page_down},
        {"Ctrl+Page Down", key_down(kNext, 0, ck::left_ctrl), key::ctrl_page_down},
        {"Insert", key_down(kInsert, 0), key::insert},
        {"Delete", key_down(kDelete, 0), key::del},
        {"keypad *", key_down(kMultiply, u'*'), key::pad_times},
        {"Ctrl+keypad +", key_down(kAdd, 0, ck::left_ctrl), key::ctrl_pad_plus},
        {"Alt+keypad -", key_down(kSubtract, 0, ck::right_alt), key::alt_pad_minus},
        {"keypad /", key_down(kDivide, u'/'), key::pad_divide},
        {"F1", key_down(kF1, 0), 28},
        {"F2", key_down(kF2, 0), -1},
        {"F10", key_down(kF10, 0), -9},
        {"F11", key_down(kF11, 0), -40},
        {"F12", key_down(kF12, 0), -41},
        {"Shift+F1", key_down(kF1, 0, ck::shift), -10},
        {"Ctrl+Shift+F1: Ctrl wins", key_down(kF1, 0, ck::shift | ck::left_ctrl), -20},
        {"Ctrl+F12", key_down(kF12, 0, ck::right_ctrl), -45},
        {"Alt+F4", key_down(kF4, 0, ck::left_alt), -33},
        // Letters.
        {"c", key_down('C', u'c'), 'c'},
        {"Shift+C", key_down('C', u'C', ck::shift), 'C'},
        {"Caps Lock c", key_down('C', u'C', ck::caps_lock), 'C'},
        {"Alt+C", key_down('C', u'c', ck::left_alt), key::alt_c},
        {"right Alt+C", key_down('C', u'c', ck::right_alt), key::alt_c},
        {"Alt+Shift+C", key_down('C', u'C', ck::left_alt | ck::shift), key::alt_c},
        {"Alt+C with Caps Lock", key_down('C', u'C', ck::left_alt | ck::caps_lock), key::alt_c},
        {"Ctrl+Alt+C", key_down('C', 0, ck::left_alt | ck::left_ctrl), key::alt_c},
        {"AltGr+C typing nothing", key_down('C', 0, ck::right_alt | ck::left_ctrl), key::alt_c},
        {"Alt+D", key_down('D', u'd', ck::left_alt), key::alt_d},
        {"Ctrl+C", key_down('C', 0x03, ck::left_ctrl), 3},
        {"Ctrl+Shift+S", key_down('S', 0x13, ck::right_ctrl | ck::shift), 19},
        {"Ctrl+Z", key_down('Z', 0x1A, ck::right_ctrl), 26},
        {"AltGr+Q typing @", key_down('Q', u'@', ck::right_alt | ck::left_ctrl), '@'},
        {"AltGr+E typing the euro sign", key_down('E', u'€', ck::right_alt | ck::left_ctrl), '?'},
        // Other characters: their console byte.
        {"é", key_down(kOem7, u'é'), 0x82},
        {"Ç", key_down(kOem7, u'Ç', ck::shift), 0x80},
        {"À, not in the console set", key_down(kOem7, u'À', ck::shift), 0xC0},
        {"中", key_down(0xE5, u'中'), '?'},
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

struct MouseStep {
    const char* what;
    ConsoleEvent event;
    int code;
};

TEST(ConsoleInput, MouseEventsGiveCodesByTheButtonThatChanged) {
    const std::uint32_t left = me::left_button, right = me::right_button;
    const MouseStep steps[] = {
        {"release with nothing held before", mouse({0, 0}, 0), 0},
        {"left pressed", mouse({3, 7}, left), key::left_pressed},
        {"moved while held", mouse({3, 8}, left, me::moved), key::mouse_moved},
        {"right pressed, left still held", mouse({3, 8}, left | right), key::right_pressed},
        {"right released", mouse({3, 8}, left), key::right_released},
        {"left released", mouse({3, 8}, 0), key::left_released},
        {"left double click", mouse({5, 1}, left, me::double_click), key::left_double_click},
        {"left released", mouse({5, 1}, 0), key::left_released},
        {"right pressed", mouse({5, 1}, right), key::right_pressed},
        {"right released", mouse({5, 1}, 0), key::right_released},
        {"right double click", mouse({5, 1}, right, me::double_click), key::right_double_click},
        {"right released", mouse({5, 1}, 0), key::right_released},
        {"moved", mouse({9, 9}, 0, me::moved), key::mouse_moved},
        {"wheel forward", mouse({9, 9}, 120u << 16, me::wheeled), key::wheel_forward},
        {"wheel back", mouse({9, 9}, 0xFF88u << 16, me::wheeled), key::wheel_back},
        {"wheel sideways", mouse({9, 9}, 120u << 16, me::horizontal_wheeled), 0},
        {"both pressed at once: left reported", mouse({2, 2}, left | right), key::left_pressed},
        {"both released at once: left reported", mouse({2, 2}, 0), key::left_released},
        {"middle button", mouse({2, 2}, 0x4), 0},
    };
    console::MouseDecoder decoder;
    for (const MouseStep& step : steps) {
        EXPECT_EQ(decoder.code(step.event), step.code) << step.what;
        EXPECT_EQ(decoder.position(), step.event.position) << step.what;
    }
}

std::vector<int> codes_until_empty(console::ConsoleInputQueue& queue) {
    std::vector<int> codes;
    while (!queue.empty()) codes.push_back(queue.next(false));
    return codes;
}

TEST(ConsoleInputQueue, HandsOutEventsInOrderAndKeyEventsRepeatTimes) {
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
    const ConsoleEvent first[] = {a, focus, key_up('A', u'a')};
    const ConsoleEvent second[] = {b, menu, resized, key_down(kReturn, u'\r')};

    console::ConsoleInputQueue queue;
    EXPECT_EQ(queue.next(false), 0);
    queue.add(first);
    queue.add(second);
    EXPECT_EQ(codes_until_empty(queue), (std::vector<int>{'a', 'a', 'a', 0, 0, 'b', 0, 0, key::enter}));
    EXPECT_EQ(queue.next(false), 0);
}

TEST(ConsoleInputQueue, BreakComesFirstAndTheQueuedEventIsKept) {
    ConsoleEvent a = key_down('A', u'a');
    a.repeat = 3;
    const ConsoleEvent events[] = {a, key_down('C', u'c', ck::left_alt)};
    console::ConsoleInputQueue queue;
    EXPECT_EQ(queue.next(true), key::ctrl_break);  // nothing queued
    queue.add(events);
    EXPECT_EQ(queue.next(true), key::ctrl_break);
    EXPECT_EQ(queue.next(false), 'a');
    EXPECT_EQ(queue.next(true), key::ctrl_break);
    EXPECT_EQ(codes_until_empty(queue), (std::vector<int>{'a', 'a', key::alt_c}));
}

TEST(ConsoleInputQueue, RecordsThePositionOfTheMouseEventHandedOut) {
    const ConsoleEvent events[] = {mouse({4, 12}, me::left_button), mouse({6, 1}, 0, me::moved)};
    console::ConsoleInputQueue queue;
    queue.add(events);
    EXPECT_EQ(queue.next(false), key::left_pressed);
    EXPECT_EQ(queue.mouse_position(), (Point{4, 12}));
    EXPECT_EQ(queue.next(false), key::mouse_moved);
    EXPECT_EQ(queue.mouse_position(), (Point{6, 1}));
}

}  // namespace
