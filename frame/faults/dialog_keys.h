// What a key code does to the failure box: the screen form's keys and mouse clicks, and the
// text form's keys. Pure decisions; reading keys and drawing are done elsewhere.
#pragma once

#include <string>
#include <vector>

namespace frame {

enum class DialogStep {
    end,        // the dialog ends with `button` (0: no choice, Esc)
    highlight,  // `button` becomes the current one; the button row is drawn again
    ignore,
};

struct DialogKeyOutcome {
    DialogStep step = DialogStep::ignore;
    int button = 0;  // numbered from 1

    bool operator==(const DialogKeyOutcome&) const = default;
};

struct ScreenPosition {
    int row = 0;
    int column = 0;
};

// The buttons as drawn: their texts, the column of each text's first byte (one right of the
// button's leading space) and the row they stand on.
struct ButtonRow {
    std::vector<std::string> texts;
    std::vector<int> text_columns;
    int row = 0;
};

// The screen form: Esc ends with 0; Enter, Space and 0 (a quit request) end with the current
// button; Right/Tab and Left/Shift+Tab move the highlight round the buttons; a left click on a
// button's text ends with it; another character ends with the first button it begins (letters
// matched without case).
DialogKeyOutcome screen_form_key(int key, int current, const ButtonRow& buttons, ScreenPosition mouse);

// The text form: 0 ends with the first button, Esc with 0, and a character that begins a button
// (letters matched without case) ends with that button; the caller then echoes the character.
DialogKeyOutcome text_form_key(int key, const std::vector<std::string>& buttons);

}  // namespace frame
