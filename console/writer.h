// The console writer: a screen model of the console's whole buffer, a copy of what was last sent,
// and the refresh that sends only what differs. Both grids keep their rows in a ring, so a scroll
// costs one row, and a refresh visits only the rows flagged as changed. Platform-free; devices
// render.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/device.h"
#include "console/row_ring.h"

namespace console {

struct Cell {
    std::uint8_t byte = ' ';
    std::uint8_t colour = 7;
    bool frame = false;  // part of a drawn box; converts through the same table
    bool operator==(const Cell&) const = default;
};

// Something drawn over the screen model for a while: the failure box. The writer takes it away
// before the model changes size and has it laid out again for the new size afterwards, so that
// its saved cells never stand for another size.
class Overlay {
public:
    // Its saved cells back into the model, the cursor and its shape as they were before it.
    virtual void take_away() = 0;
    // Drawn again for the model's present size.
    virtual void lay_out() = 0;

protected:
    ~Overlay() = default;
};

class Writer {
public:
    static constexpr std::uint8_t kColour = 7;  // light grey on black
    static constexpr std::size_t kChunk = 512;
    // Deferred sends go out at the latest once this many bytes were written since the last send.
    static constexpr std::size_t kPendingBound = 32 * 1024;

    // Writer start: takes over the console through `device` (size, visible cells, cursor).
    explicit Writer(std::unique_ptr<Device> device);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // What the bell, backspace, line feed and carriage return bytes of a write do: act, or show
    // as their glyphs like every other byte.
    enum class ControlBytes { act, shown };

    // Applies the bytes at the cursor and shows the result before returning, unless sends are
    // deferred.
    void write(std::string_view bytes, ControlBytes control = ControlBytes::act);
    // Sends what changed, unless a box is being batched or sends are deferred.
    void flush();

    // Deferred sends: while on, a write goes into the model at once but reaches the console only
    // at the next sync point: show(), refresh(), a stream bracket, release, or once
    // kPendingBound bytes were written since the last send. A bell sends what precedes it.
    // Between two sync points the console gets one device write; a crash in between may lose
    // what was written since the last one.
    void set_deferred(bool on) { deferred_ = on; }
    // The sync point of deferred sends: sends what is pending, unless a box is being batched.
    // Call it where the screen must be up to date: before an action that follows the printing
    // (each rename), before a key poll acts on a key, and before waiting for a key.
    void show();

    // Around a direct write to a standard stream: the model is sent before, and takes over the
    // console's cursor and visible cells after.
    void begin_stream();
    void end_stream();

    // From now on nothing re-synchronises, neither a stream bracket nor a window change: the
    // model keeps its size and cursor and the console is not asked again. For the last-resort
    // report, which must not take a new size (memory) nor wait for the console.
    void stop_resynchronising() { resynchronising_ = false; }

    // Final refresh, then the console is handed back. The writer is unusable afterwards.
    void release();

    // The next key the console holds, without waiting; 0 when none (the device's input side).
    // A window that changed size meanwhile is followed first, and the screen shown.
    int read_key(Point& mouse);

    // What is drawn over the model until `set_overlay(nullptr)`; it must outlive its time here.
    void set_overlay(Overlay* overlay) { overlay_ = overlay; }

    // Operations on the screen model for a box drawn over it. None of them refreshes by itself.
    // Cells of `area`, row by row; those outside the model are blanks.
    std::vector<Cell> copy_out(const Rect& area) const;
    // Puts saved cells back into the same area, those that lie inside the model; each row is
    // due for a refresh.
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

    int rows() const { return model_.rows(); }
    int cols() const { return model_.cols(); }
    Point cursor() const { return cursor_; }
    const Cell& cell(int row, int col) const { return model_.at(row, col); }

private:
    // What the console holds for a cell, as far as the writer knows.
    struct SentCell {
        enum class State : std::uint8_t {
            unsent,
            sent,
            unknown,  // the console's own, unread: left alone until written
            altered,  // taken over from the console, whose glyph the cell's byte does not give back
        };
        State state = State::unsent;
        Cell cell;
        bool operator==(const SentCell&) const = default;
    };
    static bool due(const SentCell& sent, const Cell& cell) {
        return sent.state == SentCell::State::unsent || (sent.state == SentCell::State::sent && sent.cell != cell);
    }

    bool device_live() const { return device_ && !device_lost_; }
    Cell blank() const { return Cell{' ', colour_, false}; }

    // The model takes a new size; the top `dropped` rows go, the rest keep their contents.
    void resize(int rows, int cols, int dropped = 0);
    void resynchronise();
    // A window that changed size since the last look: the model takes the new size. An overlay
    // is taken away before and laid out again after; the console's contents then no longer
    // match anything known, so every cell is sent again.
    // True when the size was looked at again.
    bool follow_size_change();
    void redraw_at_new_size();
    // What changed, the cursor shape and position, to the device.
    void send();
    void write_cells(int row, int col, std::string_view bytes, std::uint8_t colour, bool frame);
    void scroll_up(int rows);
    void resend_altered_cells();
    // The columns of a row that changed since the last send: none while `first > last`.
    struct ChangedColumns {
        int first = std::numeric_limits<int>::max();
        int last = -1;
        bool any() const { return first <= last; }
    };
    void send_changed_cells();
    void send_row(int row, ChangedColumns columns);
    // Flags columns `first` to `last` of `row`, the whole row by default, for the next send.
    void touch_row(int row, int first = 0, int last = std::numeric_limits<int>::max());

    std::unique_ptr<Device> device_;
    bool device_lost_ = false;  // the console stopped answering; the model goes on alone

    RowRing<Cell> model_;
    RowRing<SentCell> sent_;
    // The columns of the model's rows that changed since the last send, by ring slot, and the
    // slots flagged, so a send visits those rows and columns only.
    std::vector<ChangedColumns> changed_columns_;
    std::vector<int> changed_slots_;
    bool any_altered_ = false;  // some sent cell may be `altered`

    Point cursor_;
    Point sent_cursor_;
    CursorShape shape_ = CursorShape::normal;
    CursorShape sent_shape_ = CursorShape::normal;
    std::uint8_t colour_ = kColour;
    Overlay* overlay_ = nullptr;
    bool following_size_ = false;
    int open_streams_ = 0;
    bool resynchronising_ = true;
    int batching_ = 0;
    bool deferred_ = false;
    std::size_t pending_ = 0;  // bytes written since the last send
    std::string chunk_;              // bytes waiting for the next display step; kept for its storage
    std::vector<DeviceCell> span_;  // scratch for converting one row's changed span
};

}  // namespace console
