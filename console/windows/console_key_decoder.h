// Windows console input events -> key codes. The events are held in a platform-free copy of
// what the console reports (same kinds, bits and flags), so this runs and is tested anywhere;
// the Windows side only fills ConsoleEvent from the console's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "console/screen/device.h"

namespace console {

// The console's event types, with its values.
enum class ConsoleEventKind : std::uint16_t { key = 0x1, mouse = 0x2, buffer_size = 0x4, menu = 0x8, focus = 0x10 };

// NOLINTBEGIN(readability-identifier-naming): the bits are named as enumerators would be

// The console's control-key state bits, in key and mouse events.
namespace control_key {
constexpr std::uint32_t right_alt = 0x1;
constexpr std::uint32_t left_alt = 0x2;
constexpr std::uint32_t right_ctrl = 0x4;
constexpr std::uint32_t left_ctrl = 0x8;
constexpr std::uint32_t shift = 0x10;
constexpr std::uint32_t num_lock = 0x20;
constexpr std::uint32_t caps_lock = 0x80;
}  // namespace control_key

// The console's mouse event flags and button state bits. In a wheel event the high word of the
// button state is the wheel's turn, positive forward.
namespace mouse_event {
constexpr std::uint32_t moved = 0x1;
constexpr std::uint32_t double_click = 0x2;
constexpr std::uint32_t wheeled = 0x4;
constexpr std::uint32_t horizontal_wheeled = 0x8;
constexpr std::uint32_t left_button = 0x1;
constexpr std::uint32_t right_button = 0x2;
}  // namespace mouse_event

// NOLINTEND(readability-identifier-naming)

struct ConsoleEvent {
    ConsoleEventKind kind = ConsoleEventKind::focus;
    // Key events.
    bool key_down = false;
    std::uint16_t repeat = 1;
    std::uint16_t virtual_key = 0;
    char16_t character = 0;          // UTF-16 code unit typed, 0 for none
    std::uint32_t control_keys = 0;  // key and mouse events
    // Mouse events.
    Point position;  // in buffer coordinates
    std::uint32_t buttons = 0;
    std::uint32_t mouse_flags = 0;
};

// The key code of a key event: 0 for a key-up, a lone modifier key or a key without a code.
// Named keys give their form by the modifiers held (Alt over Ctrl over Shift); a letter key
// with Alt gives its Alt code, with Ctrl its control code 1..26; other keys give the console
// byte of their character. AltGr (right Alt with left Ctrl) typing a character gives the
// character, not an Alt code.
int key_event_code(const ConsoleEvent& event);

// Mouse events -> key codes. The console reports a press or release only as the new state of
// all buttons, so which button changed is found against the state seen before.
class MouseDecoder {
public:
    int code(const ConsoleEvent& event);
    // Where the last mouse event was.
    Point position() const { return position_; }

private:
    std::uint32_t buttons_held_ = 0;
    Point position_;
};

// Events fetched from the console and not yet handed out, each turned into one key per call,
// a mouse event's with its position; a key event counts `repeat` times.
class ConsoleKeyDecoder {
public:
    // Events taken from the console in one read.
    static constexpr std::size_t kFetchLimit = 32;

    bool empty() const { return events_.empty(); }
    void add(std::span<const ConsoleEvent> events);

    // One key. With `break_pending` (the break flag was found set and has been cleared)
    // Ctrl+Break 256, and what is queued stays for the next calls, so neither is lost.
    // Otherwise the key of the oldest event; code 0 when nothing is queued.
    KeyEvent next(bool break_pending);

private:
    std::deque<ConsoleEvent> events_;
    int handed_out_ = 0;  // times the oldest event has been handed out
    MouseDecoder mouse_;
};

}  // namespace console
