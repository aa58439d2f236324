/*
 * Turns console events into key codes, one for each call of ConsoleInputQueue::next. Events wait
 * in order of arrival; key events go through key_event_code, mouse events through MouseDecoder,
 * which finds presses and releases by comparing the buttons with those of the event before, so it
 * has to see the mouse events in order. An event without a code still uses up a call and gives
 * key::none, so that answer does not mean the queue is empty.
 */
#include "console/console_input.h"

#include <optional>

#include "console/key_codes.h"
#include "text/charset.h"

namespace console {

namespace {

// The console's virtual key codes of the keys with a code of their own.
std::optional<key::Forms> named_key(std::uint16_t virtual_key) {
    switch (virtual_key) {
        case 0x08: return key::backspace_forms;   // VK_BACK
        case 0x09: return key::tab_forms;         // VK_TAB
        case 0x0D: return key::enter_forms;       // VK_RETURN
        case 0x1B: return key::esc_forms;         // VK_ESCAPE
        case 0x21: return key::page_up_forms;     // VK_PRIOR
        case 0x22: return key::page_down_forms;   // VK_NEXT
        case 0x23: return key::end_forms;         // VK_END
        case 0x24: return key::home_forms;        // VK_HOME
        case 0x25: return key::left_forms;        // VK_LEFT
        case 0x26: return key::up_forms;          // VK_UP
        case 0x27: return key::right_forms;       // VK_RIGHT
        case 0x28: return key::down_forms;        // VK_DOWN
        case 0x2D: return key::insert_forms;      // VK_INSERT
        case 0x2E: return key::del_forms;         // VK_DELETE
        case 0x6A: return key::pad_times_forms;   // VK_MULTIPLY
        case 0x6B: return key::pad_plus_forms;    // VK_ADD
        case 0x6D: return key::pad_minus_forms;   // VK_SUBTRACT
        case 0x6F: return key::pad_divide_forms;  // VK_DIVIDE
    }
    constexpr std::uint16_t f1 = 0x70, f12 = 0x7B;  // VK_F1 .. VK_F12
    // The function keys' codes are consecutive: 0x74 - 0x70 + 1 = 5, so 0x74 is F5.
    if (virtual_key >= f1 && virtual_key <= f12) return key::function_forms(virtual_key - f1 + 1);
    return std::nullopt;
}

// The order of the tests settles which modifier counts when several are held. AltGr comes out as
// Alt here, which is why letters also need typed_with_alt_gr.
key::Modifier modifier_held(std::uint32_t control_keys) {
    if (control_keys & (control_key::left_alt | control_key::right_alt)) return key::Modifier::alt;
    if (control_keys & (control_key::left_ctrl | control_key::right_ctrl)) return key::Modifier::ctrl;
    if (control_keys & control_key::shift) return key::Modifier::shift;
    return key::Modifier::plain;
}

// AltGr reaches the console as right Alt with left Ctrl; when it typed a character, that
// character is the key.
bool typed_with_alt_gr(const ConsoleEvent& event) {
    constexpr std::uint32_t alt_gr = control_key::right_alt | control_key::left_ctrl;
    // Both bits must be set, as Alt or Ctrl alone is no AltGr. The character test leaves out zero
    // and control characters, so a letter for which AltGr types nothing still counts as Alt with
    // that letter.
    return (event.control_keys & alt_gr) == alt_gr && event.character >= u' ';
}

}  // namespace

// Goes from the most specific to the most general: named keys, then letters with Alt or Ctrl, then
// the character typed. Named keys come first because their code depends on the modifier, which the
// character may not show. Alt+C gives 256 + 46 = 302; a plain or shifted letter falls through to
// its character, so Caps Lock and the keyboard layout count.
int key_event_code(const ConsoleEvent& event) {
    if (event.kind != ConsoleEventKind::key || !event.key_down) return key::none;
    const key::Modifier modifier = modifier_held(event.control_keys);
    if (std::optional<key::Forms> forms = named_key(event.virtual_key)) return key::form(*forms, modifier);
    // The letter keys' virtual key codes are their upper-case letters.
    const bool letter_key = event.virtual_key >= 'A' && event.virtual_key <= 'Z';
    if (letter_key && !typed_with_alt_gr(event)) {
        const char letter = static_cast<char>(event.virtual_key);
        if (modifier == key::Modifier::alt) return key::alt(letter);
        if (modifier == key::Modifier::ctrl) return key::ctrl(letter);
    }
    // Keys that type nothing, such as Shift pressed by itself, end here.
    if (event.character == 0) return key::none;
    return text::byte_from_cell(event.character);
}

// The position and the buttons are stored before any return, so that wheel turns and moves keep
// them up to date for the next comparison.
int MouseDecoder::code(const ConsoleEvent& event) {
    position_ = event.position;
    const std::uint32_t held_before = buttons_held_;
    // The mask drops other buttons and the high half, which holds the wheel's turn, so neither can
    // pass for a press.
    buttons_held_ = event.buttons & (mouse_event::left_button | mouse_event::right_button);
    if (event.mouse_flags & mouse_event::wheeled) {
        // The turn is a signed number in the high half: 0xFF880000 gives 0xFF88, which is -120, so
        // the wheel went back. Without the signed 16-bit type every turn would look positive.
        const auto turn = static_cast<std::int16_t>(event.buttons >> 16);
        return turn > 0 ? key::wheel_forward : turn < 0 ? key::wheel_back : key::none;
    }
    if (event.mouse_flags & mouse_event::horizontal_wheeled) return key::none;
    if (event.mouse_flags & mouse_event::moved) return key::mouse_moved;
    // A press or a release. Should both buttons change in one event, the left one is reported.
    const bool double_click = event.mouse_flags & mouse_event::double_click;
    // A button counts as pressed if it is down now and was not before. From none held, an event
    // with the left button gives 1002, and the next with no button gives 1003.
    const std::uint32_t pressed = buttons_held_ & ~held_before;
    const std::uint32_t released = held_before & ~buttons_held_;
    if (pressed & mouse_event::left_button) return double_click ? key::left_double_click : key::left_pressed;
    if (pressed & mouse_event::right_button) return double_click ? key::right_double_click : key::right_pressed;
    if (released & mouse_event::left_button) return key::left_released;
    if (released & mouse_event::right_button) return key::right_released;
    return key::none;
}

void ConsoleInputQueue::add(std::span<const ConsoleEvent> events) {
    events_.insert(events_.end(), events.begin(), events.end());
}

int ConsoleInputQueue::next(bool break_pending) {
    // A break goes ahead of all waiting events and leaves them queued. The flag is the caller's:
    // while it stays set, each call returns 256.
    if (break_pending) return key::ctrl_break;
    if (events_.empty()) return key::none;
    const ConsoleEvent& event = events_.front();
    switch (event.kind) {
        case ConsoleEventKind::key: {
            // The code is taken before the event is popped, since `event` refers into the queue.
            const int code = key_event_code(event);
            // An event with repeat 3 stays in front for two calls and goes with the third.
            // Counting before comparing means that a repeat of 0 still gives the key once.
            if (++handed_out_ >= event.repeat) {
                events_.pop_front();
                handed_out_ = 0;
            }
            return code;
        }
        case ConsoleEventKind::mouse: {
            const int code = mouse_.code(event);
            events_.pop_front();
            return code;
        }
        case ConsoleEventKind::buffer_size:
        case ConsoleEventKind::menu:
        case ConsoleEventKind::focus: break;
    }
    events_.pop_front();
    return key::none;
}

}  // namespace console
