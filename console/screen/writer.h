// The console writer: a screen model of the console's whole buffer, a copy of what was last sent,
// and the send that passes on only what differs. Both grids keep their rows in a ring, so a
// scroll costs one row, and a send visits only the rows flagged as changed. Platform-free;
// devices render.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/device.h"
#include "console/screen/row_ring.h"

namespace console {

struct Cell {
    std::uint8_t byte = ' ';
    std::uint8_t colour = 7;
    // What a console that cannot be read showed before the program wrote there: drawn, when it
    // must be, as a blank in the console's own colours.
    bool default_colours = false;
    bool operator==(const Cell&) const = default;
};

// Something drawn over the screen model for a while: the failure box. The writer takes it away
// before the model changes size and has it laid out again for the new size afterwards, so that
// its saved cells never stand for another size; and it takes it away for good before a stream
// write, so that a report is written over the screen as it was, never under the box.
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
    static constexpr std::size_t kPendingBound = std::size_t{32} * 1024;

    // Writer start: takes over the console through `device` (size, visible cells, cursor).
    explicit Writer(std::unique_ptr<Device> device);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // What the bell, backspace, line feed and carriage return bytes of a write do: act, or show
    // as their glyphs like every other byte.
    enum class ControlBytes { act, shown };

    // Applies the bytes at the cursor and sends the result before returning, unless sends are
    // deferred.
    void write(std::string_view bytes, ControlBytes control = ControlBytes::act);

    // Deferred sends: while on, a write goes into the model at once but reaches the console only
    // at the next sync point: send(), a stream bracket, release, or once kPendingBound bytes were
    // written since the last send. A bell sends what precedes it. Between two sync points the
    // console gets one device write; a crash in between may lose what was written since the
    // last one.
    void set_deferred(bool on) { deferred_ = on; }
    // The one sync point: sends what changed, unless a batch is open. Call it where the screen
    // must be up to date: before an action that follows the printing (each rename), before a
    // key poll acts on a key, before waiting for a key, after drawing.
    void send();

    // While one lives, send() sends nothing, so that a box drawn meanwhile reaches the console
    // whole, at the first send() after it.
    class Batch {
    public:
        explicit Batch(Writer& writer) : writer_(writer) { ++writer_.batches_; }
        ~Batch() { --writer_.batches_; }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Writer& writer_;
    };

    // Around a direct write to a standard stream: an overlay is taken away and the model sent
    // before, and the model takes over the console's cursor and visible cells after.
    void begin_stream();
    void end_stream();

    // From now on nothing re-synchronises, neither a stream bracket nor a window change: the
    // model keeps its size and cursor and the console is not asked again. For the last-resort
    // report, which must not take a new size (memory) nor wait for the console.
    void stop_resynchronising() { resynchronising_ = false; }

    // A last send, then the console is handed back. The writer is unusable afterwards.
    void release();

    // The next key the console holds, without waiting; code 0 when none (the device's input
    // side). A window that changed size meanwhile is followed first, and the screen sent.
    KeyEvent read_key();
    // Whether the console holds input not read yet (the device's input side).
    bool input_waiting() { return device_live() && device_->input_waiting(); }

    // What is drawn over the model until `set_overlay(nullptr)`; it must outlive its time here.
    void set_overlay(Overlay* overlay) { overlay_ = overlay; }

    // Operations on the screen model for a box drawn over it. None of them sends by itself.
    // Cells of `area`, row by row; those outside the model are blanks.
    std::vector<Cell> copy_out(const Rect& area) const;
    // Puts saved cells back into the same area, those that lie inside the model; each row is
    // due for the next send.
    void copy_back(const Rect& area, const std::vector<Cell>& cells);
    // Bytes into consecutive cells of a row from `col` on, in `colour`; bytes beyond the last
    // column are dropped.
    void put_text(int row, int col, std::string_view bytes, std::uint8_t colour);
    void move_cursor(Point position);
    CursorShape cursor_shape() const { return shape_; }
    void set_cursor_shape(CursorShape shape) { shape_ = shape; }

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
    Cell blank() const { return Cell{' ', colour_}; }
    // A cell the program has not written: a blank, in the console's own colours where the
    // console's cells cannot be read.
    Cell unwritten() const { return Cell{' ', colour_, !reads_back_}; }

    // The model takes a new size; the top `dropped` rows go, the rest keep their contents.
    void resize(int rows, int cols, int dropped = 0);
    void resynchronise();
    // Whether the window changed size since the last look (checked on every write, so inline).
    bool size_changed() { return resynchronising_ && !following_size_ && device_live() && device_->resized(); }
    // The model takes the window's new size. An overlay is taken away before and laid out again
    // after; the console's contents then no longer match anything known, so every cell is sent
    // again.
    void follow_size_change();
    void redraw_at_new_size();
    // The console was used by others meanwhile: the output goes on below what they printed.
    void start_below_others();
    // A write's bytes, one step at a time: a byte the writer acts on, or a run of bytes that
    // only take cells, which gathers in the chunk. The step says whether the chunk is to be
    // applied to the model before the next one, and whether a bell rings after that.
    struct Step {
        bool apply = false;
        bool bell = false;
    };
    Step act_on_control(std::string_view bytes, std::size_t& at, Point& work);
    Step take_cells(std::string_view bytes, std::size_t& at, Point& work, bool control_bytes_act);
    // The chunk into the model at the cursor, scrolling when the working position went below
    // the last row; the cursor moves there and the result is sent unless sends are deferred.
    void apply_chunk(Point& work, bool bell);

    // What changed whatever a batch says, then a window that changed size meanwhile.
    void send_now();
    // What changed, the cursor shape and position, to the device.
    void send_changes();
    void write_cells(int row, int col, std::string_view bytes, std::uint8_t colour);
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
    bool reads_back_ = true;    // the console's cells can be read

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
    int batches_ = 0;
    bool deferred_ = false;
    std::size_t pending_ = 0;       // bytes written since the last send
    std::string chunk_;             // bytes waiting for the next apply step; kept for its storage
    std::vector<DeviceCell> span_;  // scratch for converting one row's changed span
};

}  // namespace console
