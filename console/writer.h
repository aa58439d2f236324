// The console writer: a screen model of the console's whole buffer, a copy of what was last sent,
// and the refresh that sends only what differs. Platform-free; devices render.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/device.h"

namespace console {

struct Cell {
    std::uint8_t byte = ' ';
    std::uint8_t colour = 7;
    bool frame = false;  // part of a drawn box; converts through the same table
    bool operator==(const Cell&) const = default;
};

class Writer {
public:
    static constexpr std::uint8_t kColour = 7;  // light grey on black
    static constexpr std::size_t kChunk = 512;

    // Writer start: takes over the console through `device` (size, visible cells, cursor).
    explicit Writer(std::unique_ptr<Device> device);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // What the bell, backspace, line feed and carriage return bytes of a write do: act, or show
    // as their glyphs like every other byte.
    enum class ControlBytes { act, shown };

    // Applies the bytes at the cursor and shows the result before returning.
    void write(std::string_view bytes, ControlBytes control = ControlBytes::act);
    void flush();

    // Around a direct write to a standard stream: the model is sent before, and takes over the
    // console's cursor and visible cells after.
    void begin_stream();
    void end_stream();

    // Final refresh, then the console is handed back. The writer is unusable afterwards.
    void release();

    // The next key the console holds, without waiting; 0 when none (the device's input side).
    int read_key(Point& mouse);

    // Operations on the screen model for a box drawn over it. None of them refreshes by itself.
    // Cells of `area` (which must lie inside the model), row by row.
    std::vector<Cell> copy_out(const Rect& area) const;
    // Puts saved cells back into the same area; each row is due for a refresh.
    void copy_back(const Rect& area, const std::vector<Cell>& cells);
    // Bytes into consecutive cells of a row from `col` on, in `colour`, marked as part of a box
    // or not; bytes beyond the last column are dropped.
    void put_text(int row, int col, std::string_view bytes, std::uint8_t colour, bool frame);
    void move_cursor(Point position);
    CursorShape cursor_shape() const { return shape_; }
    void set_cursor_shape(CursorShape shape) { shape_ = shape; }
    // While above 0, a flush does not refresh, so a whole box reaches the console at once.
    int batching() const { return batching_; }
    void set_batching(int level) { batching_ = level; }
    // Sends what changed, whatever the batching says.
    void refresh();

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    Point cursor() const { return cursor_; }
    const Cell& cell(int row, int col) const { return model_[index(row, col)]; }

private:
    std::size_t index(int row, int col) const { return static_cast<std::size_t>(row * cols_ + col); }
    bool device_live() const { return device_ && !device_lost_; }
    Cell blank() const { return Cell{' ', colour_, false}; }

    void resize(int rows, int cols);
    void resynchronise();
    void place(const std::string& chunk);
    void scroll_up(int rows);
    void send_changed_cells();
    void touch_row(int row);

    std::unique_ptr<Device> device_;
    bool device_lost_ = false;  // the console stopped answering; the model goes on alone

    int rows_ = 0, cols_ = 0;
    std::vector<Cell> model_;
    // What the console holds for a cell, as far as the writer knows.
    struct SentCell {
        enum class State : std::uint8_t { unsent, sent, unknown };
        State state = State::unsent;
        Cell cell;
    };
    bool due(std::size_t i) const {
        return sent_[i].state == SentCell::State::unsent ||
               (sent_[i].state == SentCell::State::sent && sent_[i].cell != model_[i]);
    }

    std::vector<SentCell> sent_;
    std::vector<bool> row_changed_;
    bool changed_ = false;

    Point cursor_;
    Point sent_cursor_;
    CursorShape shape_ = CursorShape::normal;
    CursorShape sent_shape_ = CursorShape::normal;
    std::uint8_t colour_ = kColour;
    int open_streams_ = 0;
    int batching_ = 0;
    std::string chunk_;              // bytes waiting for the next display step; kept for its storage
    std::vector<DeviceCell> span_;  // scratch for converting one row's changed span
};

}  // namespace console
