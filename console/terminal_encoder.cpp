#include "console/terminal_encoder.h"

#include "console/vt.h"
#include "text/utf8.h"

namespace console {

namespace {
constexpr char16_t kDeleteStandIn = 0x2302;  // ⌂, since a terminal would act on U+007F
}  // namespace

void TerminalEncoder::take_over(int rows, int cols, const Point* cursor) {
    rows_ = rows;
    cols_ = cols;
    at_known_ = cursor != nullptr;
    if (cursor) at_ = *cursor;
    wanted_ = cursor ? *cursor : Point{rows - 1, 0};
}

void TerminalEncoder::put(int row, int col, const DeviceCell* cells, int count) {
    go_to(Point{row, col});
    for (int i = 0; i < count; ++i) {
        set_colour(cells[i].colour);
        const char16_t unit = cells[i].unit;
        text::append_utf8(out_, unit == 0x7F ? kDeleteStandIn : unit);
    }
    at_.col += count;
    // After the last column the terminal waits to wrap; only an absolute move is safe then.
    if (at_.col >= cols_) at_known_ = false;
}

void TerminalEncoder::scroll_up(int rows, DeviceCell fill) {
    set_colour(fill.colour);  // new rows take the current background
    if (!at_known_ || at_.row != rows_ - 1) go_to(Point{rows_ - 1, 0});
    for (int i = 0; i < rows; ++i) out_ += "\r\n";
    at_ = Point{rows_ - 1, 0};
}

void TerminalEncoder::set_cursor_visible(bool visible) {
    out_ += visible ? vt::kShowCursor : vt::kHideCursor;
    cursor_hidden_ = !visible;
}

void TerminalEncoder::hand_back() {
    if (colour_ >= 0) out_ += vt::kResetAttributes;
    if (cursor_hidden_) out_ += vt::kShowCursor;
    colour_ = -1;
    cursor_hidden_ = false;
}

// The cheapest move from a known position: CR, CR LF, or a step along the row; an absolute
// position otherwise (also after the last column, where a wrap is pending).
void TerminalEncoder::go_to(Point p) {
    if (at_known_ && at_ == p) return;
    if (at_known_ && at_.row == p.row && p.col == 0) {
        out_ += '\r';
    } else if (at_known_ && at_.row + 1 == p.row && p.col == 0) {
        out_ += "\r\n";  // not on the bottom row: no scroll
    } else if (at_known_ && at_.row == p.row) {
        if (p.col > at_.col)
            vt::cursor_forward(out_, p.col - at_.col);
        else
            vt::cursor_back(out_, at_.col - p.col);
    } else {
        vt::cursor_position(out_, p.row, p.col);
    }
    at_ = p;
    at_known_ = true;
}

void TerminalEncoder::set_colour(std::uint8_t colour) {
    if (colour == colour_) return;
    vt::colour(out_, colour);
    colour_ = colour;
}

}  // namespace console
