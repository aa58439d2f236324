/*
 * Keeps a grid of cells as the screen should look beside a copy of what the console last got, and
 * sends only the stretches of changed rows that differ. Streamed text and direct cell writes both
 * alter the grid and mark rows; flush() then passes cells, cursor shape and cursor position to the
 * device, unless batching holds them back. Resynchronising reads size, contents and cursor from
 * the console, at construction and when a stream ends. After release() there is no device, and
 * writing, flushing and stream calls return at once.
 */
#include "console/writer.h"

#include <algorithm>

#include "text/charset.h"

namespace console {

namespace {
constexpr char kBell = 0x07, kBackspace = 0x08, kLineFeed = 0x0A, kCarriageReturn = 0x0D;
}  // namespace

Writer::Writer(std::unique_ptr<Device> device) : device_(std::move(device)) {
    chunk_.reserve(kChunk);
    // The grid needs a size before the console is asked: if the query fails, resynchronise()
    // returns early and this size stays.
    resize(kClassicRows, kClassicCols);
    resynchronise();
    colour_ = kColour;
    shape_ = CursorShape::normal;
    // Sends every cell the console's visible window did not hand over.
    flush();
}

Writer::~Writer() { release(); }

// Both flags must be set: send_changed_cells() returns at once without changed_, and skips a row
// without its own flag.
void Writer::touch_row(int row) {
    row_changed_[static_cast<std::size_t>(row)] = true;
    changed_ = true;
}

// Keeps the top left part common to both sizes. The copy loop is bounded by the old rows_ and
// cols_, so these change only after it. The sent copy starts over and every row is marked, since
// old positions no longer fit the new width.
void Writer::resize(int rows, int cols) {
    std::vector<Cell> model(static_cast<std::size_t>(rows * cols), blank());
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c) model[static_cast<std::size_t>(r * cols + c)] = cell(r, c);
    model_ = std::move(model);
    sent_.assign(model_.size(), SentCell{});
    row_changed_.assign(static_cast<std::size_t>(rows), true);
    changed_ = true;
    rows_ = rows;
    cols_ = cols;
    cursor_.row = std::min(cursor_.row, rows - 1);
    cursor_.col = std::min(cursor_.col, cols - 1);
}

void Writer::resynchronise() {
    DeviceState state;
    if (!device_live() || !device_->query(state) || state.rows <= 0 || state.cols <= 0) {
        device_lost_ = true;
        return;
    }
    if (state.rows != rows_ || state.cols != cols_) resize(state.rows, state.cols);

    std::vector<DeviceCell> cells;
    const Rect& w = state.window;
    Device::ReadBack read = device_->read_back(w, cells);
    // The indexing below relies on exactly height times width cells. With a window from row 10,
    // column 0, 80 wide, cell (12, 5) is entry 2 * 80 + 5 = 165.
    if (read == Device::ReadBack::cells && cells.size() != static_cast<std::size_t>(w.height() * w.width()))
        read = Device::ReadBack::failed;
    if (read != Device::ReadBack::failed) {
        for (int r = w.top; r <= w.bottom && r < rows_; ++r) {
            for (int c = w.left; c <= w.right && c < cols_; ++c) {
                Cell taken = blank();
                if (read == Device::ReadBack::cells) {
                    const DeviceCell& dc = cells[static_cast<std::size_t>((r - w.top) * w.width() + (c - w.left))];
                    taken = Cell{text::byte_from_cell(dc.unit), dc.colour, false};
                }
                model_[index(r, c)] = taken;
                // Cells read back enter the grid and the sent copy alike, so they need no sending.
                // Where the contents could not be had, the grid holds a blank marked unknown,
                // which is left alone on the console until something writes there.
                sent_[index(r, c)] = SentCell{read == Device::ReadBack::cells ? SentCell::State::sent
                                                                               : SentCell::State::unknown,
                                              taken};
            }
        }
    }
    cursor_ = Point{std::clamp(state.cursor.row, 0, rows_ - 1), std::clamp(state.cursor.col, 0, cols_ - 1)};
    // Kept unclamped on purpose of comparison: if the console reports row 30 of 25, cursor_
    // becomes row 24, the two differ, and the next refresh() moves a visible cursor.
    sent_cursor_ = state.cursor;
}

// Writes from cursor_ without advancing it; write() sets the cursor afterwards.
void Writer::place(const std::string& chunk) {
    int count = std::min(static_cast<int>(chunk.size()), cols_ - cursor_.col);
    for (int i = 0; i < count; ++i) {
        std::size_t at = index(cursor_.row, cursor_.col + i);
        model_[at] = Cell{static_cast<std::uint8_t>(chunk[static_cast<std::size_t>(i)]), colour_, false};
        // A cell the console showed unread is due once written, even with what the model held.
        if (sent_[at].state == SentCell::State::unknown) sent_[at].state = SentCell::State::unsent;
    }
    if (count > 0) touch_row(cursor_.row);
}

// `rows` must not exceed the grid's height. write() passes 1, as it settles the screen after each
// step down.
void Writer::scroll_up(int rows) {
    const Cell fill = blank();
    // The terminal's own scroll keeps earlier output in its history and costs a line feed
    // instead of a redraw: send what is pending, scroll it, and shift the sent copy alike.
    if (device_live()) {
        // Called directly, so it happens even while batching. Text not sent by now would miss the
        // terminal's history.
        send_changed_cells();
        if (device_->scroll_up(rows, DeviceCell{text::cell_from_byte(fill.byte), fill.colour})) {
            std::move(sent_.begin() + static_cast<std::ptrdiff_t>(rows) * cols_, sent_.end(), sent_.begin());
            std::fill(sent_.end() - static_cast<std::ptrdiff_t>(rows) * cols_, sent_.end(),
                      SentCell{SentCell::State::sent, fill});
        }
    }
    std::move(model_.begin() + static_cast<std::ptrdiff_t>(rows) * cols_, model_.end(), model_.begin());
    std::fill(model_.end() - static_cast<std::ptrdiff_t>(rows) * cols_, model_.end(), fill);
    for (int r = 0; r < rows_; ++r) touch_row(r);
}

void Writer::write(std::string_view bytes, ControlBytes control) {
    if (!device_) return;
    const int last_row = rows_ - 1, last_col = cols_ - 1;
    cursor_.row = std::min(cursor_.row, last_row);
    cursor_.col = std::min(cursor_.col, last_col);

    // cursor_ stays where the chunk starts while `work` runs ahead to where the next byte goes;
    // they meet again once the chunk is placed.
    Point work = cursor_;
    std::string& chunk = chunk_;
    chunk.clear();
    bool display = false, bell = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        // Without ControlBytes::act every byte takes the default branch and is stored as a
        // character.
        switch (control == ControlBytes::act ? byte : '\0') {
            case kBell:
                bell = display = true;
                break;
            case kBackspace:
                if (work.col > 0 || work.row > 0) {
                    if (work.col > 0) {
                        --work.col;
                    } else {
                        --work.row;
                        work.col = last_col;
                    }
                    // A pending byte is blanked inside the chunk: "ab" and a backspace from column
                    // 0 place "a " and leave the cursor at column 1. With nothing pending, cursor_
                    // steps back first so that the space lands on the erased cell.
                    if (!chunk.empty()) {
                        chunk.back() = ' ';
                    } else {
                        cursor_ = work;
                        chunk.assign(1, ' ');
                    }
                    display = true;
                }
                break;
            case kLineFeed:
                work.col = 0;
                ++work.row;
                display = true;
                break;
            case kCarriageReturn:
                work.col = 0;
                display = true;
                if (i + 1 < bytes.size() && bytes[i + 1] == kLineFeed) {
                    ++i;
                    ++work.row;
                }
                break;
            default:
                chunk += byte;
                // Filling the last column wraps at once, so a chunk never spans two rows, and a
                // byte in the bottom right corner scrolls the screen.
                if (++work.col > last_col) {
                    work.col = 0;
                    ++work.row;
                    display = true;
                } else if (chunk.size() >= kChunk) {
                    display = true;
                }
        }
        // The chunk is placed before scrolling, so it moves up with its row. Every step past the
        // last row has already set column 0. The bell follows the flush, after the text before it.
        if (display || i + 1 == bytes.size()) {
            if (!chunk.empty()) place(chunk);
            if (work.row > last_row) {
                scroll_up(work.row - last_row);
                work = Point{last_row, 0};
            }
            cursor_ = work;
            flush();
            if (bell && device_live()) device_->beep();
            chunk.clear();
            display = bell = false;
        }
    }
    // For empty input the loop never runs, and this still sends earlier pending changes.
    flush();
}

void Writer::flush() {
    if (device_ && batching_ == 0) refresh();
}

int Writer::read_key(Point& mouse) { return device_live() ? device_->read_key(mouse) : 0; }

std::vector<Cell> Writer::copy_out(const Rect& area) const {
    std::vector<Cell> cells;
    for (int r = area.top; r <= area.bottom; ++r)
        for (int c = area.left; c <= area.right; ++c) cells.push_back(cell(r, c));
    return cells;
}

// Takes cells row by row, in the order copy_out() gives them, so the area must have the same
// shape; it is not clipped to the grid.
void Writer::copy_back(const Rect& area, const std::vector<Cell>& cells) {
    std::size_t i = 0;
    for (int r = area.top; r <= area.bottom; ++r) {
        for (int c = area.left; c <= area.right; ++c) {
            const std::size_t at = index(r, c);
            model_[at] = cells[i++];
            // A cell written over what the console showed unread is due, as after put_text.
            if (sent_[at].state == SentCell::State::unknown) sent_[at].state = SentCell::State::unsent;
        }
        touch_row(r);
    }
}

// Leaves the cursor alone and sends nothing until a flush. Text is cut at the right edge, not
// wrapped: ten bytes at column 76 of 80 store four.
void Writer::put_text(int row, int col, std::string_view bytes, std::uint8_t colour, bool frame) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
    const int count = std::min(static_cast<int>(bytes.size()), cols_ - col);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = index(row, col + i);
        model_[at] = Cell{static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]), colour, frame};
        if (sent_[at].state == SentCell::State::unknown) sent_[at].state = SentCell::State::unsent;
    }
    if (count > 0) touch_row(row);
}

void Writer::move_cursor(Point position) {
    cursor_ = Point{std::clamp(position.row, 0, rows_ - 1), std::clamp(position.col, 0, cols_ - 1)};
}

void Writer::send_changed_cells() {
    if (!changed_) return;
    for (int r = 0; r < rows_; ++r) {
        if (!row_changed_[static_cast<std::size_t>(r)]) continue;
        row_changed_[static_cast<std::size_t>(r)] = false;
        int first = 0;
        while (first < cols_ && !due(index(r, first))) ++first;
        if (first == cols_) continue;
        // Needs no lower bound, as the cell at `first` is due.
        int last = cols_ - 1;
        while (!due(index(r, last))) --last;
        // The span goes out whole, less the cells the console showed unread and still shows.
        for (int c = first; c <= last;) {
            if (sent_[index(r, c)].state == SentCell::State::unknown) {
                ++c;
                continue;
            }
            // With cells 3 and 10 due, one put covers 3 to 10; an unknown cell at 6 splits it into
            // 3 to 5 and 7 to 10.
            const int start = c;
            span_.clear();
            for (; c <= last && sent_[index(r, c)].state != SentCell::State::unknown; ++c) {
                const Cell& cell = model_[index(r, c)];
                span_.push_back(DeviceCell{text::cell_from_byte(cell.byte), cell.colour});
                sent_[index(r, c)] = SentCell{SentCell::State::sent, cell};
            }
            if (device_live()) device_->put(r, start, span_.data(), static_cast<int>(span_.size()));
        }
    }
    changed_ = false;
}

void Writer::refresh() {
    send_changed_cells();
    if (!device_live()) return;
    if (shape_ != sent_shape_) {
        device_->set_cursor_shape(shape_);
        sent_shape_ = shape_;
    }
    // A hidden cursor is not moved, and sent_cursor_ keeps the old place, so the move is made up
    // once it is shown.
    if (shape_ != CursorShape::none && cursor_ != sent_cursor_) {
        device_->move_cursor(cursor_);
        sent_cursor_ = cursor_;
    }
    device_->flush();
}

void Writer::begin_stream() {
    if (!device_) return;
    // Streams nest: only the outermost start sends pending changes, while every end reads the
    // console back.
    if (open_streams_ == 0) refresh();
    ++open_streams_;
}

void Writer::end_stream() {
    if (!device_) return;
    open_streams_ = std::max(open_streams_ - 1, 0);
    resynchronise();
}

// Pending changes go out before the device is let go, even in a batch. Dropping the device makes a
// second call do nothing, so the destructor may follow an explicit release.
void Writer::release() {
    if (!device_) return;
    batching_ = 0;
    refresh();
    device_->release();
    device_.reset();
}

}  // namespace console
