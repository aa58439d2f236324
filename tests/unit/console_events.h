// Windows console input events made up for the tests of the console's key reader.
#pragma once

#include <cstdint>

#include "console/windows/console_key_decoder.h"

namespace test_events {

// Builds single console events field by field, for tests to hand to the decoders. key_up starts
// from key_down and clears one flag, while mouse fills a separate set of fields. Fields that no
// helper sets, such as the repeat count, keep ConsoleEvent's defaults until a test changes them on
// the returned copy.
inline console::ConsoleEvent key_down(std::uint16_t virtual_key, char16_t character = 0,
                                      std::uint32_t control_keys = 0) {
    console::ConsoleEvent event;
    event.kind = console::ConsoleEventKind::key;
    event.key_down = true;
    event.virtual_key = virtual_key;
    event.character = character;
    event.control_keys = control_keys;
    return event;
}

// A release takes no control keys: they stay 0 through key_down's default.
inline console::ConsoleEvent key_up(std::uint16_t virtual_key, char16_t character) {
    console::ConsoleEvent event = key_down(virtual_key, character);
    event.key_down = false;
    return event;
}

inline console::ConsoleEvent mouse(console::Point position, std::uint32_t buttons, std::uint32_t flags = 0) {
    console::ConsoleEvent event;
    event.kind = console::ConsoleEventKind::mouse;
    event.position = position;
    event.buttons = buttons;
    event.mouse_flags = flags;
    return event;
}

}  // namespace test_events
