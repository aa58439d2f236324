#include "console/screen/writer.h"

#include <algorithm>
#include <utility>

#include "text/charset.h"

namespace console {

namespace {
constexpr char kBell = 0x07, kBackspace = 0x08, kLineFeed = 0x0A, kCarriageReturn = 0x0D;

bool acts(char byte) { return byte == kBell || byte == kBackspace || byte == kLineFeed || byte == kCarriageReturn; }
}  // namespace

Writer::Writer(std::unique_ptr<Device> device) : device_(std::move(device)) {
    chunk_.reserve(kChunk);
    resize(kClassicRows, kClassicCols);
    resynchronise();
    colour_ = kColour;
    shape_ = CursorShape::normal;
    // Sends every cell the console's visible window did not hand over.
    send_now();
}

Writer::~Writer() { release(); }

void Writer::touch_row(int row, int first, int last) {
    const int slot = model_.slot(row);
    ChangedColumns& changed = changed_columns_[static_cast<std::size_t>(slot)];
    if (!changed.any()) changed_slots_.push_back(slot);
    changed.first = std::min(changed.first, first);
    changed.last = std::max(changed.last, std::min(last, cols() - 1));
}

void Writer::resize(int rows, int cols, int dropped) {
    RowRing<Cell> model;
    model.assign(rows, cols, unwritten());
    for (int r = 0; r < rows && r + dropped < model_.rows(); ++r)
        std::copy_n(model_.row(r + dropped), std::min(cols, model_.cols()), model.row(r));
    model_ = std::move(model);
    sent_.assign(rows, cols, SentCell{});
    changed_columns_.assign(static_cast<std::size_t>(rows), ChangedColumns{});
    changed_slots_.clear();
    for (int r = 0; r < rows; ++r) touch_row(r);
    any_altered_ = false;
    cursor_.row = std::clamp(cursor_.row - dropped, 0, rows - 1);
    cursor_.col = std::min(cursor_.col, cols - 1);
}

void Writer::follow_size_change() {
    following_size_ = true;
    do {
        if (device_->taken_again()) {
            start_below_others();
        } else if (overlay_) {
            redraw_at_new_size();
        } else {
            // What was pending goes out at the old size, then the model takes the new one.
            send_changes();
            resynchronise();
        }
    } while (device_live() && device_->resized());
    following_size_ = false;
}

// The overlay's cells go back first, so that what it saved never stands for another size. The
// rows kept are those that keep the cursor on the screen, as a terminal keeps them. What the
// console shows after its size changed under a box cannot be trusted (a terminal may have moved
// or rewrapped it, the box's image with it): nothing is read back and every cell is sent again.
void Writer::redraw_at_new_size() {
    overlay_->take_away();
    DeviceState state;
    if (!device_->query(state) || state.rows <= 0 || state.cols <= 0) {
        device_lost_ = true;
        return;
    }
    resize(state.rows, state.cols, std::max(0, cursor_.row - (state.rows - 1)));
    sent_cursor_ = state.cursor;
    overlay_->lay_out();
}

// After a stop the console shows what others printed, and its cursor is below that. Nothing
// pending is sent (it would land over their lines), and nothing is drawn again: the model takes
// the console's cursor and leaves its cells alone, so the output goes on below their lines. A
// box is drawn anew on rows of its own: the rows down to the cursor's scroll up first, into a
// terminal's history, and the box's cells give back blanks in the console's own colours.
void Writer::start_below_others() {
    if (overlay_) overlay_->take_away();
    changed_slots_.clear();
    std::fill(changed_columns_.begin(), changed_columns_.end(), ChangedColumns{});
    resynchronise();
    // Whether the console shows its cursor is not known either: the shape is sent again.
    sent_shape_ = shape_ == CursorShape::none ? CursorShape::normal : CursorShape::none;
    if (!overlay_ || !device_live()) return;
    const int used_rows = cursor_.row + (cursor_.col > 0 ? 1 : 0);
    if (used_rows > 0) {
        const Cell fill = unwritten();
        const bool moved = device_->scroll_up(
            used_rows, DeviceCell{text::cell_from_byte(fill.byte), fill.colour, fill.default_colours});
        model_.scroll_up(used_rows, fill);
        sent_.scroll_up(used_rows, SentCell{moved ? SentCell::State::sent : SentCell::State::unsent, fill});
        if (!moved)
            for (int r = 0; r < rows(); ++r) touch_row(r);
        sent_cursor_ = Point{rows() - 1, 0};
    }
    cursor_ = Point{0, 0};
    overlay_->lay_out();
}

void Writer::resynchronise() {
    if (!resynchronising_) return;
    DeviceState state;
    if (!device_live() || !device_->query(state) || state.rows <= 0 || state.cols <= 0) {
        device_lost_ = true;
        return;
    }
    if (state.rows != rows() || state.cols != cols()) resize(state.rows, state.cols);

    std::vector<DeviceCell> cells;
    Rect w = state.window;
    Device::ReadBack read = device_->read_back(w, cells);
    if (read == Device::ReadBack::cells && cells.size() != static_cast<std::size_t>(w.height() * w.width()))
        read = Device::ReadBack::failed;
    reads_back_ = read != Device::ReadBack::unknown;
    if (read != Device::ReadBack::failed) {
        for (int r = w.top; r <= w.bottom && r < rows(); ++r) {
            for (int c = w.left; c <= w.right && c < cols(); ++c) {
                Cell taken = unwritten();
                SentCell::State state_of_cell = SentCell::State::unknown;
                if (read == Device::ReadBack::cells) {
                    const DeviceCell& dc = cells[static_cast<std::size_t>((r - w.top) * w.width() + (c - w.left))];
                    taken = Cell{text::byte_from_cell(dc.unit), dc.colour};
                    // A glyph the byte does not give back shows as the console had it until the
                    // console moves it; see resend_altered_cells.
                    const bool altered = text::cell_from_byte(taken.byte) != dc.unit;
                    state_of_cell = altered ? SentCell::State::altered : SentCell::State::sent;
                    any_altered_ = any_altered_ || altered;
                }
                model_.at(r, c) = taken;
                sent_.at(r, c) = SentCell{state_of_cell, taken};
            }
        }
    }
    cursor_ = Point{std::clamp(state.cursor.row, 0, rows() - 1), std::clamp(state.cursor.col, 0, cols() - 1)};
    sent_cursor_ = state.cursor;
}

void Writer::write_cells(int row, int col, std::string_view bytes, std::uint8_t colour) {
    const int count = std::min(static_cast<int>(bytes.size()), cols() - col);
    Cell* cells = model_.row(row);
    SentCell* sent = sent_.row(row);
    for (int i = 0; i < count; ++i) {
        cells[col + i] = Cell{static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]), colour};
        // A cell the console showed unread or otherwise is due once written, even with what
        // the model held.
        SentCell& s = sent[col + i];
        if (s.state == SentCell::State::unknown || s.state == SentCell::State::altered)
            s.state = SentCell::State::unsent;
    }
    if (count > 0) touch_row(row, col, col + count - 1);
}

// The console's own scroll keeps earlier output in a terminal's history and costs a line feed
// or a block move instead of a redraw: what is pending goes out first, the console scrolls,
// and the sent copy moves alike, so no row needs sending for the scroll itself.
void Writer::scroll_up(int count) {
    const Cell fill = blank();
    if (device_live()) {
        send_changed_cells();
        const bool moved = device_->scroll_up(count, DeviceCell{text::cell_from_byte(fill.byte), fill.colour});
        model_.scroll_up(count, fill);
        if (moved) {
            sent_.scroll_up(count, SentCell{SentCell::State::sent, fill});
        } else {
            for (int r = 0; r < rows(); ++r) touch_row(r);
        }
        resend_altered_cells();
    } else {
        model_.scroll_up(count, fill);
    }
}

// Taken-over cells whose glyph the model's byte does not give back stay as the console showed
// them until the console moves them; then their rows are sent as the model holds them, as a
// redraw would show them. They stay marked only until the first scroll.
void Writer::resend_altered_cells() {
    if (!any_altered_) return;
    any_altered_ = false;
    for (int r = 0; r < rows(); ++r) {
        SentCell* sent = sent_.row(r);
        for (int c = 0; c < cols(); ++c) {
            if (sent[c].state != SentCell::State::altered) continue;
            sent[c].state = SentCell::State::unsent;
            touch_row(r);
        }
    }
}

void Writer::write(std::string_view bytes, ControlBytes control) {
    if (!device_) return;
    // A window resized since the last write: the bytes are laid out at the new size.
    if (size_changed()) follow_size_change();
    pending_ += bytes.size();
    cursor_.row = std::min(cursor_.row, rows() - 1);
    cursor_.col = std::min(cursor_.col, cols() - 1);

    const bool acting = control == ControlBytes::act;
    Point work = cursor_;
    chunk_.clear();
    for (std::size_t at = 0; at < bytes.size();) {
        const Step step =
            acting && acts(bytes[at]) ? act_on_control(bytes, at, work) : take_cells(bytes, at, work, acting);
        if (step.apply || at == bytes.size()) apply_chunk(work, step.bell);
    }
    if (!deferred_ || pending_ >= kPendingBound) send();
}

// The three steps of a write stay in its loop: the per-line cost.
[[gnu::always_inline]] inline Writer::Step Writer::act_on_control(std::string_view bytes, std::size_t& at,
                                                                  Point& work) {
    switch (bytes[at++]) {
        case kBell: return Step{true, true};
        case kBackspace:
            if (work.col == 0 && work.row == 0) return Step{};
            if (work.col > 0) {
                --work.col;
            } else {
                --work.row;
                work.col = cols() - 1;
            }
            // The cell before goes blank: the chunk's last, or the one the chunk now starts at.
            if (!chunk_.empty()) {
                chunk_.back() = ' ';
            } else {
                cursor_ = work;
                chunk_.assign(1, ' ');
            }
            return Step{true, false};
        case kCarriageReturn:
            work.col = 0;
            if (at < bytes.size() && bytes[at] == kLineFeed) {
                ++at;
                ++work.row;
            }
            return Step{true, false};
        default:  // line feed
            work.col = 0;
            ++work.row;
            return Step{true, false};
    }
}

// Up to the row's end or a full chunk at once; the chunk is applied when either is reached.
[[gnu::always_inline]] inline Writer::Step Writer::take_cells(std::string_view bytes, std::size_t& at, Point& work,
                                                              bool control_bytes_act) {
    const int last_col = cols() - 1;
    const std::size_t room = std::min(static_cast<std::size_t>(last_col - work.col + 1), kChunk - chunk_.size());
    const std::size_t limit = std::min(room, bytes.size() - at);
    std::size_t run = control_bytes_act ? 1 : limit;
    while (run < limit && !acts(bytes[at + run])) ++run;
    chunk_.append(bytes.substr(at, run));
    at += run;
    work.col += static_cast<int>(run);
    if (work.col > last_col) {
        work.col = 0;
        ++work.row;
        return Step{true, false};
    }
    return Step{chunk_.size() >= kChunk, false};
}

[[gnu::always_inline]] inline void Writer::apply_chunk(Point& work, bool bell) {
    if (!chunk_.empty()) write_cells(cursor_.row, cursor_.col, chunk_, colour_);
    const int last_row = rows() - 1;
    if (work.row > last_row) {
        scroll_up(work.row - last_row);
        work = Point{last_row, 0};
    }
    cursor_ = work;
    chunk_.clear();
    if (bell) {
        send();
        if (device_live()) device_->beep();
    } else if (!deferred_ || pending_ >= kPendingBound) {
        send();
    }
}

void Writer::send() {
    if (device_ && batches_ == 0) send_now();
}

KeyEvent Writer::read_key() {
    if (!device_live()) return {};
    const KeyEvent key = device_->read_key();
    if (size_changed()) {
        follow_size_change();
        send_changes();
    }
    return key;
}

std::vector<Cell> Writer::copy_out(const Rect& area) const {
    std::vector<Cell> cells;
    for (int r = area.top; r <= area.bottom; ++r)
        for (int c = area.left; c <= area.right; ++c)
            cells.push_back(r >= 0 && r < rows() && c >= 0 && c < cols() ? cell(r, c) : blank());
    return cells;
}

void Writer::copy_back(const Rect& area, const std::vector<Cell>& cells) {
    const int first = std::max(area.left, 0), last = std::min(area.right, cols() - 1);
    if (first > last || cells.size() != static_cast<std::size_t>(area.height() * area.width())) return;
    for (int r = std::max(area.top, 0); r <= std::min(area.bottom, rows() - 1); ++r) {
        const Cell* saved =
            cells.data() + static_cast<std::size_t>((r - area.top) * area.width() + (first - area.left));
        Cell* row = model_.row(r);
        SentCell* sent = sent_.row(r);
        for (int c = first; c <= last; ++c) {
            row[c] = *saved++;
            // A cell written over what the console showed unread is due, as after put_text.
            SentCell& s = sent[c];
            if (s.state == SentCell::State::unknown || s.state == SentCell::State::altered)
                s.state = SentCell::State::unsent;
        }
        touch_row(r, first, last);
    }
}

void Writer::put_text(int row, int col, std::string_view bytes, std::uint8_t colour) {
    if (row < 0 || row >= rows() || col < 0 || col >= cols()) return;
    write_cells(row, col, bytes, colour);
}

void Writer::move_cursor(Point position) {
    cursor_ = Point{std::clamp(position.row, 0, rows() - 1), std::clamp(position.col, 0, cols() - 1)};
}

// The flagged rows, top to bottom.
void Writer::send_changed_cells() {
    if (changed_slots_.empty()) return;
    for (int& slot : changed_slots_) slot = model_.row_of_slot(slot);
    std::sort(changed_slots_.begin(), changed_slots_.end());
    for (int row : changed_slots_)
        send_row(row, std::exchange(changed_columns_[static_cast<std::size_t>(model_.slot(row))], ChangedColumns{}));
    changed_slots_.clear();
}

// Within the changed columns, from the first to the last cell that differs from the sent copy,
// less the cells the console showed unread and still shows.
void Writer::send_row(int row, ChangedColumns columns) {
    const Cell* cells = model_.row(row);
    SentCell* sent = sent_.row(row);
    int first = columns.first, last = std::min(columns.last, cols() - 1);
    while (first <= last && !due(sent[first], cells[first])) ++first;
    if (first > last) return;
    while (!due(sent[last], cells[last])) --last;
    for (int c = first; c <= last;) {
        if (sent[c].state == SentCell::State::unknown) {
            ++c;
            continue;
        }
        const int start = c;
        while (c <= last && sent[c].state != SentCell::State::unknown) ++c;
        span_.resize(static_cast<std::size_t>(c - start));
        for (int k = start; k < c; ++k) {
            span_[static_cast<std::size_t>(k - start)] =
                DeviceCell{text::cell_from_byte(cells[k].byte), cells[k].colour, cells[k].default_colours};
            sent[k] = SentCell{SentCell::State::sent, cells[k]};
        }
        if (device_live()) device_->put(row, start, span_.data(), c - start);
    }
}

void Writer::send_now() {
    send_changes();
    // A window resized meanwhile: its new size and cursor are taken as after a stream write.
    if (size_changed()) {
        follow_size_change();
        send_changes();
    }
}

void Writer::send_changes() {
    pending_ = 0;
    send_changed_cells();
    if (!device_live()) return;
    if (shape_ != sent_shape_) {
        device_->set_cursor_shape(shape_);
        sent_shape_ = shape_;
    }
    if (shape_ != CursorShape::none && cursor_ != sent_cursor_) {
        device_->move_cursor(cursor_);
        sent_cursor_ = cursor_;
    }
    device_->send();
}

void Writer::begin_stream() {
    if (!device_) return;
    if (open_streams_ == 0) {
        if (overlay_) std::exchange(overlay_, nullptr)->take_away();
        send_now();
        if (device_live()) device_->yield_colours();
    }
    ++open_streams_;
}

void Writer::end_stream() {
    if (!device_) return;
    open_streams_ = std::max(open_streams_ - 1, 0);
    resynchronise();
}

void Writer::release() {
    if (!device_) return;
    send_now();
    device_->release();
    device_.reset();
}

}  // namespace console
