/*
 * Turns a message and button texts into screen cells by arithmetic alone, with text measured in
 * bytes. Wrapping comes first, because its line count and widest line set the size of the box; the
 * box is then centred, and lines and buttons are placed relative to its top left corner. The
 * screen size must have passed the screen form test, which leaves at least one message row and one
 * column.
 */
#include "frame/faults/dialog_layout.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace frame {

std::string message_with_line_feeds(std::string message) {
    std::replace(message.begin(), message.end(), ';', '\n');
    return message;
}

std::vector<std::string> dialog_buttons(const std::vector<std::string>& given) {
    std::vector<std::string> buttons;
    // Dropping an empty text moves later buttons up, so a position in the result can differ from
    // that in the given list.
    for (const auto& text : given)
        if (!text.empty()) buttons.push_back(text);
    if (buttons.empty()) buttons.emplace_back("Ok");
    return buttons;
}

bool uses_screen_form(int rows, int columns) { return rows > 4 && columns > 4; }

WrapWidths wrap_widths(int columns) {
    const int most = columns - 4;
    // 80 columns give 76 and 57; 5 columns give 1 and 1, where the division alone would give 0.
    return {most, std::max(1, 3 * most / 4)};
}

std::vector<std::string> wrap_message(std::string_view message, WrapWidths widths) {
    std::vector<std::string> lines;
    std::size_t start = 0;  // first byte of the current line
    int width = 0;
    std::optional<std::size_t> last_space_within;   // latest space met while width <= preferred
    std::optional<std::size_t> first_space_beyond;  // first space met while preferred < width <= most

    // Ends the current line before `end`; the next one starts at `next`.
    const auto end_line = [&](std::size_t end, std::size_t next) {
        lines.emplace_back(message.substr(start, end - start));
        start = next;
        width = 0;
        last_space_within.reset();
        first_space_beyond.reset();
    };

    std::size_t i = 0;
    while (i < message.size()) {
        const char byte = message[i];
        if (byte == '\n') {
            end_line(i, i + 1);
            i = start;
            continue;
        }
        if (byte == ' ' && i != 0) {
            // A space at exactly the preferred width still counts as within, since it belongs to
            // no line: with 6 preferred, "abcdef gh" gives "abcdef" and "gh".
            if (width <= widths.preferred)
                last_space_within = i;
            else if (!first_space_beyond && width <= widths.most)
                first_space_beyond = i;
        }
        if (last_space_within && width + 1 > widths.preferred) {
            end_line(*last_space_within, *last_space_within + 1);
            i = start;  // the bytes after the break are wrapped again on the new line
            continue;
        }
        // Reached only when the line has no space within the preferred width. With widths 8 and 6,
        // "abcdefg hi" breaks at its space once "h" would be the ninth byte.
        if (width + 1 > widths.most) {
            if (first_space_beyond)
                end_line(*first_space_beyond, *first_space_beyond + 1);
            else
                end_line(i, i);  // this byte starts the next line
            i = start;
            continue;
        }
        ++width;
        ++i;
    }
    // Added even when empty, so the result has at least one line.
    lines.emplace_back(message.substr(start));
    return lines;
}

int message_width(const std::vector<std::string>& lines, int preferred) {
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, static_cast<int>(line.size()));
    if (lines.size() == 1 && widest < preferred) widest = std::min(widest + 4, preferred);
    return widest;
}

DialogLayout layout_dialog(int rows, int columns, std::string_view message, const std::vector<std::string>& buttons) {
    const WrapWidths widths = wrap_widths(columns);
    const std::vector<std::string> wrapped = wrap_message(message, widths);

    DialogLayout layout;
    layout.line_count = std::min(static_cast<int>(wrapped.size()), rows - 4);
    for (const auto& text : buttons) layout.buttons_width += static_cast<int>(text.size()) + 4;
    layout.buttons_width = std::min(layout.buttons_width, widths.most);
    layout.inner_width = std::max(layout.buttons_width, message_width(wrapped, widths.preferred));
    const int inner = layout.inner_width;

    // The box takes four rows besides its message: 25 rows and one line give top 10, bottom 14 and
    // button row 13.
    layout.top = (rows - 4 - layout.line_count) / 2;
    layout.left = (columns - 4 - inner) / 2;
    layout.bottom = layout.top + layout.line_count + 3;
    layout.right = layout.left + inner + 3;
    layout.button_row = layout.bottom - 1;

    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        const int row = layout.top + 1 + static_cast<int>(i);
        // A message with more lines than line_count also fills the row otherwise blank above the
        // buttons; the rest are dropped.
        if (row >= layout.button_row) break;
        std::string text = wrapped[i].substr(0, static_cast<std::size_t>(inner));
        // Adding 1 puts the odd cell of an uneven gap on the left.
        const int column = layout.left + 2 + (inner + 1 - static_cast<int>(text.size())) / 2;
        layout.lines.push_back({std::move(text), row, column});
    }

    int column = layout.left + (inner - layout.buttons_width) / 2 + 3;
    for (const auto& text : buttons) {
        layout.button_columns.push_back(column);
        column += static_cast<int>(text.size()) + 4;  // two empty cells between buttons
    }
    return layout;
}

}  // namespace frame
