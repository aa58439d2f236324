#include "console/windows/console_key_decoder.h"

#include <optional>
#include <utility>

#include "console/key_codes.h"
#include "text/charset.h"

namespace console {

namespace {

namespace named = key::named;

// What the console reports for the named keys: their virtual-key codes. A key is one row.
// clang-format off
constexpr std::pair<std::uint16_t, key::Forms> kByVirtualKey[] = {
    {0x08, named::backspace},   // VK_BACK
    {0x09, named::tab},         // VK_TAB
    {0x0D, named::enter},       // VK_RETURN
    {0x1B, named::esc},         // VK_ESCAPE
    {0x21, named::page_up},     // VK_PRIOR
    {0x22, named::page_down},   // VK_NEXT
    {0x23, named::end},         // VK_END
    {0x24, named::home},        // VK_HOME
    {0x25, named::left},        // VK_LEFT
    {0x26, named::up},          // VK_UP
    {0x27, named::right},       // VK_RIGHT
    {0x28, named::down},        // VK_DOWN
    {0x2D, named::insert},      // VK_INSERT
    {0x2E, named::del},         // VK_DELETE
    {0x6A, named::pad_times},   // VK_MULTIPLY
    {0x6B, named::pad_plus},    // VK_ADD
    {0x6D, named::pad_minus},   // VK_SUBTRACT
    {0x6F, named::pad_divide},  // VK_DIVIDE
    {0x70, named::f1},          // VK_F1
    {0x71, named::f2},
    {0x72, named::f3},
    {0x73, named::f4},
    {0x74, named::f5},
    {0x75, named::f6},
    {0x76, named::f7},
    {0x77, named::f8},
    {0x78, named::f9},
    {0x79, named::f10},
    {0x7A, named::f11},
    {0x7B, named::f12},         // VK_F12
};
// clang-format on

// The mouse buttons by their bit in the console's button state.
constexpr std::pair<std::uint32_t, key::ButtonForms> kByButtonBit[] = {
    {mouse_event::left_button, key::left_button},
    {mouse_event::right_button, key::right_button},
};

std::optional<key::Forms> named_key(std::uint16_t virtual_key) {
    for (const auto& [code, forms] : kByVirtualKey)
        if (code == virtual_key) return forms;
    return std::nullopt;
}

key::Modifier modifier_held(std::uint32_t control_keys) {
    if (control_keys & (control_key::left_alt | control_key::right_alt)) return key::Modifier::alt;
    if (control_keys & (control_key::left_ctrl | control_key::right_ctrl)) return key::Modifier::ctrl;
    if (control_keys & control_key::shift) return key::Modifier::shift;
    return key::Modifier::plain;
}

// AltGr reaches the console as right Alt with left Ctrl; when it typed a character, that
// character is the key.
bool typed_with_alt_gr(const ConsoleEvent& event) {
    constexpr std::uint32_t kAltGr = control_key::right_alt | control_key::left_ctrl;
    return (event.control_keys & kAltGr) == kAltGr && event.character >= u' ';
}

}  // namespace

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
    if (event.character == 0) return key::none;
    return text::byte_from_cell(event.character);
}

int MouseDecoder::code(const ConsoleEvent& event) {
    position_ = event.position;
    const std::uint32_t held_before = buttons_held_;
    buttons_held_ = event.buttons & (mouse_event::left_button | mouse_event::right_button);
    if (event.mouse_flags & mouse_event::wheeled) {
        const auto turn = static_cast<std::int16_t>(event.buttons >> 16);
        return turn > 0 ? key::wheel_forward : turn < 0 ? key::wheel_back : key::none;
    }
    if (event.mouse_flags & mouse_event::horizontal_wheeled) return key::none;
    if (event.mouse_flags & mouse_event::moved) return key::mouse_moved;
    // A press or a release. Should both buttons change in one event, the left one is reported,
    // and a press before a release.
    const bool double_click = event.mouse_flags & mouse_event::double_click;
    const std::uint32_t pressed = buttons_held_ & ~held_before;
    const std::uint32_t released = held_before & ~buttons_held_;
    for (const auto& [bit, button] : kByButtonBit)
        if (pressed & bit) return double_click ? button.double_click : button.pressed;
    for (const auto& [bit, button] : kByButtonBit)
        if (released & bit) return button.released;
    return key::none;
}

void ConsoleKeyDecoder::add(std::span<const ConsoleEvent> events) {
    events_.insert(events_.end(), events.begin(), events.end());
}

KeyEvent ConsoleKeyDecoder::next(bool break_pending) {
    if (break_pending) return {key::ctrl_break};
    if (events_.empty()) return {};
    const ConsoleEvent& event = events_.front();
    switch (event.kind) {
        case ConsoleEventKind::key: {
            const int code = key_event_code(event);
            if (++handed_out_ >= event.repeat) {
                events_.pop_front();
                handed_out_ = 0;
            }
            return {code};
        }
        case ConsoleEventKind::mouse: {
            const int code = mouse_.code(event);
            events_.pop_front();
            return {code, mouse_.position()};
        }
        case ConsoleEventKind::buffer_size:
        case ConsoleEventKind::menu:
        case ConsoleEventKind::focus: break;
    }
    events_.pop_front();
    return {};
}

}  // namespace console
