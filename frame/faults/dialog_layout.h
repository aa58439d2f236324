// Where the failure box and its parts go on a screen of R rows and C columns. Pure arithmetic on
// the message and the button texts; drawing is done elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frame {

// The message as the box shows it: every ';' becomes a line feed.
std::string message_with_line_feeds(std::string message);

// The non-empty button texts in order, or {"Ok"} when none is left.
std::vector<std::string> dialog_buttons(const std::vector<std::string>& given);

// The box is drawn only on screens of more than 4 rows and 4 columns; smaller ones get the text form.
bool uses_screen_form(int rows, int columns);

// The widest a message line may be (C - 4) and the width the wrap prefers (3/4 of that, at least 1).
struct WrapWidths {
    int most = 0;
    int preferred = 0;
};
WrapWidths wrap_widths(int columns);

// Splits the message into lines in one pass: a line feed ends a line; a line breaks at its last
// space that lies within the preferred width, else at its first space beyond it, else before the
// byte that would pass the widest. A space that is the message's first byte is never a break.
// Break spaces and line feeds belong to no line.
std::vector<std::string> wrap_message(std::string_view message, WrapWidths widths);

// The widest line; a message of one line narrower than the preferred width gets 4 more, up to it.
int message_width(const std::vector<std::string>& lines, int preferred);

struct MessageLine {
    std::string text;  // already cut to the inner width; an empty one writes nothing
    int row = 0;
    int column = 0;

    bool operator==(const MessageLine&) const = default;
};

// Rows and columns count from 0 at the top left of the screen.
struct DialogLayout {
    int line_count = 0;     // message rows of the box (at most R - 4)
    int buttons_width = 0;  // each button's text plus 4, summed, at most C - 4
    int inner_width = 0;    // the wider of the buttons and the message
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    std::vector<MessageLine> lines;  // the lines that get a row above the button row
    int button_row = 0;
    std::vector<int> button_columns;  // cell of each button's leading space; its text starts one to the right
};

// Lays out a prepared message (line feeds, not ';') and prepared buttons on a screen that takes
// the screen form.
DialogLayout layout_dialog(int rows, int columns, std::string_view message, const std::vector<std::string>& buttons);

}  // namespace frame
