// Turns the device calls of the writer into the bytes a terminal is sent: glyphs as UTF-8,
// the cheapest cursor moves, colours only on a change. Platform-free, so its bytes are tested.
#pragma once

#include <string>
#include <vector>

#include "console/screen/blank_row.h"
#include "console/screen/device.h"
#include "console/terminal/glyph_spelling.h"

namespace console {

class TerminalEncoder {
public:
    // Glyphs go out as `spelling` has them (UTF-8 when none is given); it must outlive the encoder.
    // A line break is CR LF: the terminal's output processing is off while the program holds it.
    explicit TerminalEncoder(const GlyphSpelling* spelling = nullptr);

    // The part of the terminal the writer works in: `rows` rows from `first_row` on (to the
    // terminal's bottom row) and its first `cols` columns, and where its cursor is in that
    // part when known (an unknown one is placed absolutely before the first output).
    void take_over(int rows, int cols, const Point* cursor, int first_row = 0);

    void put(int row, int col, const DeviceCell* cells, int count);
    // Line feeds at the bottom row, so the terminal itself scrolls.
    void scroll_up(int rows, DeviceCell fill);
    void move_cursor(Point position) { wanted_ = position; }
    void set_cursor_visible(bool visible);
    void beep() { out_ += '\a'; }
    // Places the cursor where the writer wants it; the bytes are then complete.
    void finish() { go_to(wanted_); }
    // The terminal's default colours when a colour was set; the next put sets its own again.
    void reset_colours();
    // Others wrote to the terminal meanwhile: its cursor, colours and rows are taken as unknown
    // until sent again.
    void lose_track();

    const std::string& bytes() const { return out_; }
    void clear() { out_.clear(); }

private:
    void go_to(Point p);
    bool step_over_by_printing(int to_col);
    void append_line_break();
    void set_colour(const DeviceCell& cell);

    void append_glyph(std::string& out, char16_t unit) const;

    const GlyphSpelling& spelling_;
    std::string out_;
    int rows_ = 0, cols_ = 0;
    int first_row_ = 0;  // the terminal's row that is row 0 here
    Point at_;           // where the terminal's cursor is, when known
    bool at_known_ = false;
    Point wanted_;
    int colour_ = -1;  // the pen last sent (see pen_of), -1 before the first
    // What the terminal shows on row `row_known_` (-1: none), as far as this encoder sent or
    // scrolled it in; kUnknownUnit where it did not.
    int row_known_ = -1;
    std::vector<DeviceCell> row_cells_;
    BlankRow<DeviceCell> blank_row_;
};

}  // namespace console
