// The console as the writer sees it: a grid of cells it can fill, a cursor, and a scroll.
// Devices only render; the writer owns the screen model and decides what to send.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

struct Point {
    int row = 0;
    int col = 0;
    bool operator==(const Point&) const = default;
};

// One key read: its key code (see key_codes.h) and, for a mouse event, where it happened.
struct KeyEvent {
    int code = 0;
    std::optional<Point> mouse = std::nullopt;
    bool operator==(const KeyEvent&) const = default;
};

// Inclusive rectangle in buffer coordinates.
struct Rect {
    int top = 0, left = 0, bottom = -1, right = -1;
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

// One cell as the device shows it: a UTF-16 code unit and a colour attribute
// (low four bits foreground, high four bits background; blue 1, green 2, red 4, bright 8).
struct DeviceCell {
    char16_t unit = u' ';
    std::uint8_t colour = 7;
    // A blank the program never wrote: shown in the console's own colours (a terminal's default
    // ones), whatever `colour` says.
    bool default_colours = false;
    bool operator==(const DeviceCell&) const = default;
};

// The classic console size: the model's size before the first query, and what a terminal that
// reports no size is taken to have.
inline constexpr int kClassicRows = 24, kClassicCols = 80;

// The largest part of a console the screen model covers, so that its memory stays bounded
// whatever size a console reports: at most 1,000 columns and 2,000,000 cells. Devices work in
// that part and leave the rest of a larger one alone.
inline constexpr int kMostColumns = 1000;
inline constexpr int kMostCells = 2'000'000;
struct CoveredSize {
    int rows = 0, cols = 0;
};
inline CoveredSize covered_size(int rows, int cols) {
    const int covered_cols = cols < kMostColumns ? cols : kMostColumns;
    const int most_rows = kMostCells / (covered_cols > 0 ? covered_cols : 1);
    return CoveredSize{rows < most_rows ? rows : most_rows, covered_cols};
}

struct DeviceState {
    int rows = 0, cols = 0;  // the whole buffer
    Point cursor;
    Rect window;  // the part of the buffer that is visible
};

enum class CursorShape : std::uint8_t { none = 0, normal = 1 };

class Device {
public:
    virtual ~Device() = default;

    // Size, visible window and cursor as the console has them now; false when it cannot tell.
    virtual bool query(DeviceState& state) = 0;
    // The cells of `window` as shown, row by row. A device that cannot read them answers
    // `unknown`: the writer then leaves those cells alone until it writes into them.
    enum class ReadBack { cells, unknown, failed };
    // A console may read less than asked: `window` then becomes the part really read.
    virtual ReadBack read_back(Rect& window, std::vector<DeviceCell>& cells) = 0;

    // The calls below are collected and reach the console at `send`, in order.
    virtual void put(int row, int col, const DeviceCell* cells, int count) = 0;
    // Scrolls the whole buffer up, the new rows blank in `fill`; false when the device cannot,
    // and the writer then sends the scrolled rows as cells.
    virtual bool scroll_up(int rows, DeviceCell fill) = 0;
    virtual void move_cursor(Point position) = 0;
    virtual void set_cursor_shape(CursorShape shape) = 0;
    virtual void beep() = 0;
    virtual void send() = 0;
    // A direct write to a standard stream comes next: it is to show in the console's own
    // colours, so a device that set colours of its own resets them now and sets them again at
    // its next put.
    virtual void yield_colours() {}

    // The next key the console holds, without waiting for one; code 0 when there is none.
    virtual KeyEvent read_key() = 0;
    // Whether input waits to be read, keys or not: a waiting key read reads on at once rather
    // than pausing.
    virtual bool input_waiting() { return false; }

    // Whether the console changed its size, or was taken again (below), since the last call; the
    // writer then queries it again. A console whose size only the program changes never says so.
    virtual bool resized() { return false; }
    // Whether others used the console since the last call (the program was stopped and
    // continued): what it shows is theirs now, and the cursor is where they left it.
    virtual bool taken_again() { return false; }

    // Hands the console back as it was found (modes, colours, cursor, window).
    virtual void release() = 0;
};

// Why no console could be had.
enum class OpenError { none, no_console, no_output, no_input };

// Opens the console of this process and takes it over. Implemented once per platform.
std::unique_ptr<Device> open_console_device(OpenError& error);

// Writes bytes unchanged to the standard error stream. Implemented once per platform.
void write_standard_error(std::string_view bytes);

}  // namespace console
