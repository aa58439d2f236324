#include "console/terminal/terminal_encoder.h"

#include <algorithm>

#include "console/terminal/vt.h"

namespace console {

namespace {

constexpr char16_t kDeleteStandIn = 0x2302;  // ⌂, since a terminal would act on U+007F
constexpr char16_t kUnknownUnit = 0xFFFF;    // a noncharacter: no cell ever holds it

const Utf8Spelling kUtf8;

// A cell's colours as one number: its attribute, or one beyond them for the terminal's default.
constexpr int kDefaultPen = 256;
int pen_of(const DeviceCell& cell) { return cell.default_colours ? kDefaultPen : cell.colour; }

}  // namespace

void TerminalEncoder::take_over(int rows, int cols, const Point* cursor, int first_row) {
    rows_ = rows;
    cols_ = cols;
    first_row_ = first_row;
    at_known_ = cursor != nullptr;
    if (cursor) at_ = *cursor;
    wanted_ = cursor ? *cursor : Point{rows - 1, 0};
    row_known_ = -1;
    row_cells_.assign(static_cast<std::size_t>(cols), DeviceCell{kUnknownUnit, 0});
}

void TerminalEncoder::put(int row, int col, const DeviceCell* cells, int count) {
    go_to(Point{row, col});
    if (row != row_known_) {
        row_known_ = row;
        blank_row_.fill(row_cells_.data(), cols_, DeviceCell{kUnknownUnit, 0});
    }
    for (int i = 0; i < count;) {
        set_colour(cells[i]);
        // Printable ASCII, the usual text, goes out as it is, a run at a time.
        int end = i;
        while (end < count && pen_of(cells[end]) == colour_ && cells[end].unit >= 0x20 && cells[end].unit < 0x7F) ++end;
        if (end == i) {
            append_glyph(out_, cells[i++].unit);
            continue;
        }
        const std::size_t at = out_.size();
        out_.resize(at + static_cast<std::size_t>(end - i));
        for (char* byte = out_.data() + at; i < end; ++i) *byte++ = static_cast<char>(cells[i].unit);
    }
    std::copy_n(cells, std::min(count, cols_ - col), row_cells_.begin() + col);
    at_.col += count;
    // After the last column the terminal waits to wrap; only an absolute move is safe then.
    if (at_.col >= cols_) at_known_ = false;
}

void TerminalEncoder::scroll_up(int rows, DeviceCell fill) {
    set_colour(fill);  // new rows take the current background
    if (!at_known_ || at_.row != rows_ - 1) go_to(Point{rows_ - 1, 0});
    for (int i = 0; i < rows; ++i) append_line_break();
    at_ = Point{rows_ - 1, 0};
    row_known_ = rows_ - 1;
    blank_row_.fill(row_cells_.data(), cols_, fill);
}

void TerminalEncoder::set_cursor_visible(bool visible) { out_ += visible ? vt::kShowCursor : vt::kHideCursor; }

void TerminalEncoder::reset_colours() {
    if (colour_ >= 0) out_ += vt::kResetAttributes;
    colour_ = -1;
}

void TerminalEncoder::lose_track() {
    at_known_ = false;
    colour_ = -1;
    row_known_ = -1;
}

TerminalEncoder::TerminalEncoder(const GlyphSpelling* spelling) : spelling_(spelling ? *spelling : kUtf8) {}

void TerminalEncoder::append_glyph(std::string& out, char16_t unit) const {
    spelling_.append(out, unit == 0x7F ? kDeleteStandIn : unit);
}

void TerminalEncoder::append_line_break() { out_ += "\r\n"; }

// The cheapest move from a known position: CR, a line break, the cells passed over printed
// again, or a step along the row; an absolute position otherwise (also after the last column,
// where a wrap is pending).
void TerminalEncoder::go_to(Point p) {
    if (at_known_ && at_ == p) return;
    if (at_known_ && at_.row == p.row && p.col == 0) {
        out_ += '\r';
    } else if (at_known_ && at_.row + 1 == p.row && p.col == 0) {
        append_line_break();  // not on the bottom row: no scroll
    } else if (at_known_ && at_.row == p.row) {
        if (p.col < at_.col)
            vt::cursor_back(out_, at_.col - p.col);
        else if (!step_over_by_printing(p.col))
            vt::cursor_forward(out_, p.col - at_.col);
    } else {
        vt::cursor_position(out_, first_row_ + p.row, p.col);
    }
    at_ = p;
    at_known_ = true;
}

// Prints the cells from the cursor up to `to_col` again when the terminal is known to show them
// in the current colour and that takes no more bytes than a step over them (a space costs one).
bool TerminalEncoder::step_over_by_printing(int to_col) {
    if (at_.row != row_known_) return false;
    std::string step, again;
    vt::cursor_forward(step, to_col - at_.col);
    for (int c = at_.col; c < to_col; ++c) {
        const DeviceCell& cell = row_cells_[static_cast<std::size_t>(c)];
        if (cell.unit == kUnknownUnit || pen_of(cell) != colour_) return false;
        append_glyph(again, cell.unit);
        if (again.size() > step.size()) return false;
    }
    out_ += again;
    return true;
}

void TerminalEncoder::set_colour(const DeviceCell& cell) {
    const int pen = pen_of(cell);
    if (pen == colour_) return;
    if (cell.default_colours)
        out_ += vt::kResetAttributes;
    else
        vt::colour(out_, cell.colour);
    colour_ = pen;
}

}  // namespace console
