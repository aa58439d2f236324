#include "frame/faults/dialog_keys.h"

#include <cstddef>

#include "console/key_codes.h"

namespace frame {

namespace key = console::key;

namespace {

constexpr int kQuitRequest = 0;  // what the waiting key read returns once a quit is requested
constexpr int kSpace = 32;

bool is_character(int key) { return key >= 32 && key <= 255; }

// Only a to z change; the buttons' own texts need nothing more.
int upper(int byte) { return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte; }

// The number of the first button whose first byte matches the character, or 0.
int button_starting_with(int key, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty() && upper(static_cast<unsigned char>(texts[i][0])) == upper(key))
            return static_cast<int>(i) + 1;
    return 0;
}

// The number of the button whose text holds the position, or 0.
int button_under(ScreenPosition mouse, const ButtonRow& buttons) {
    if (mouse.row != buttons.row) return 0;
    for (std::size_t i = 0; i < buttons.texts.size() && i < buttons.text_columns.size(); ++i) {
        const int first = buttons.text_columns[i];
        const int end = first + static_cast<int>(buttons.texts[i].size());
        if (mouse.column >= first && mouse.column < end) return static_cast<int>(i) + 1;
    }
    return 0;
}

DialogKeyOutcome end_with_or_ignore(int button) {
    return button != 0 ? DialogKeyOutcome{DialogStep::end, button} : DialogKeyOutcome{};
}

}  // namespace

DialogKeyOutcome screen_form_key(int key, int current, const ButtonRow& buttons, ScreenPosition mouse) {
    const int count = static_cast<int>(buttons.texts.size());
    switch (key) {
        case key::esc: return {DialogStep::end, 0};
        case key::enter:
        case kSpace:
        case kQuitRequest: return {DialogStep::end, current};
        case key::right:
        case key::tab: return {DialogStep::highlight, current % count + 1};
        case key::left:
        case key::shift_tab: return {DialogStep::highlight, (current + count - 2) % count + 1};
        case key::left_pressed: return end_with_or_ignore(button_under(mouse, buttons));
        default:
            if (!is_character(key)) return {};
            return end_with_or_ignore(button_starting_with(key, buttons.texts));
    }
}

DialogKeyOutcome text_form_key(int key, const std::vector<std::string>& buttons) {
    if (key == kQuitRequest) return {DialogStep::end, 1};
    if (key == key::esc) return {DialogStep::end, 0};
    if (!is_character(key)) return {};
    return end_with_or_ignore(button_starting_with(key, buttons));
}

}  // namespace frame
