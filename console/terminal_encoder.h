// Turns the device calls of the writer into the bytes a terminal is sent: glyphs as UTF-8,
// the cheapest cursor moves, colours only on a change. Platform-free, so its bytes are tested.
#pragma once

#include <string>

#include "console/device.h"

namespace console {

class TerminalEncoder {
public:
    // The terminal's size, and where its cursor is when known (an unknown one is placed
    // absolutely before the first output).
    void take_over(int rows, int cols, const Point* cursor);

    void put(int row, int col, const DeviceCell* cells, int count);
    // Line feeds at the bottom row, so the terminal itself scrolls.
    void scroll_up(int rows, DeviceCell fill);
    void move_cursor(Point position) { wanted_ = position; }
    void set_cursor_visible(bool visible);
    void beep() { out_ += '\a'; }
    // Places the cursor where the writer wants it; the bytes are then complete.
    void finish() { go_to(wanted_); }
    // Colours and cursor visibility as found: reset when a colour was set, shown when hidden.
    void hand_back();

    const std::string& bytes() const { return out_; }
    void clear() { out_.clear(); }
    bool cursor_hidden() const { return cursor_hidden_; }

private:
    void go_to(Point p);
    void set_colour(std::uint8_t colour);

    std::string out_;
    int rows_ = 0, cols_ = 0;
    Point at_;  // where the terminal's cursor is, when known
    bool at_known_ = false;
    Point wanted_;
    int colour_ = -1;  // the colour last sent, -1 before the first
    bool cursor_hidden_ = false;
};

}  // namespace console
