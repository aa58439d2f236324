// The console writer on any writes to small screens of odd sizes that change size at any
// moment: besides the sanitizers' checks, nothing may reach the device outside its screen.
//
// Input: the screen's first size and cursor, then operations, each one byte and its operands:
// a write of up to 63 bytes (control bytes acting or shown), a show, or a new size that the
// device reports at its next look.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "console/screen/device.h"
#include "console/screen/writer.h"
#include "fuzz_target.h"

namespace {

using console::KeyEvent;
using console::Point;

// A device that checks every call against its current size.
class CheckingDevice final : public console::Device {
public:
    CheckingDevice(int rows, int cols, Point cursor) : rows_(rows), cols_(cols), cursor_(cursor) {}

    void resize_later(int rows, int cols) { next_size_ = Point{rows, cols}; }

    bool query(console::DeviceState& state) override {
        state.rows = rows_;
        state.cols = cols_;
        state.cursor = Point{std::min(cursor_.row, rows_ - 1), std::min(cursor_.col, cols_ - 1)};
        state.window = console::Rect{0, 0, rows_ - 1, cols_ - 1};
        return true;
    }
    ReadBack read_back(console::Rect& window, std::vector<console::DeviceCell>& cells) override {
        check(window.top >= 0 && window.left >= 0 && window.bottom < rows_ && window.right < cols_);
        cells.assign(static_cast<std::size_t>(window.height()) * static_cast<std::size_t>(window.width()),
                     console::DeviceCell{u'\u00e9', 0x1F});
        return ReadBack::cells;
    }
    void put(int row, int col, const console::DeviceCell* cells, int count) override {
        check(row >= 0 && row < rows_ && col >= 0 && count >= 0 && col + count <= cols_);
        for (int i = 0; i < count; ++i) check(cells[i].unit >= u' ');  // no control byte as such
    }
    bool scroll_up(int rows, console::DeviceCell) override {
        check(rows > 0);
        return true;
    }
    void move_cursor(Point position) override {
        check(position.row >= 0 && position.row < rows_ && position.col >= 0 && position.col < cols_);
        cursor_ = position;
    }
    void set_cursor_shape(console::CursorShape) override {}
    void beep() override {}
    void send() override {}
    KeyEvent read_key() override { return {}; }
    bool resized() override {
        if (!next_size_) return false;
        rows_ = next_size_->row;
        cols_ = next_size_->col;
        next_size_.reset();
        return true;
    }
    void release() override {}

private:
    static void check(bool holds) {
        if (!holds) std::abort();
    }

    int rows_, cols_;
    Point cursor_;
    std::optional<Point> next_size_;
};

// The input, read a byte at a time; zeros once it is used up.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
    bool empty() const { return rest_.empty(); }
    int byte() {
        if (rest_.empty()) return 0;
        const auto value = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        return value;
    }
    std::string_view bytes(std::size_t count) {
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

private:
    std::string_view rest_;
};

int small_size(Reader& in, int most) { return in.byte() % most + 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const int rows = small_size(in, 9), cols = small_size(in, 13);
    const Point cursor{in.byte() % rows, in.byte() % cols};
    auto owned = std::make_unique<CheckingDevice>(rows, cols, cursor);
    CheckingDevice* device = owned.get();
    console::Writer writer(std::move(owned));
    while (!in.empty()) {
        const int operation = in.byte();
        switch (operation % 4) {
            case 0: writer.write(in.bytes(static_cast<std::size_t>(operation / 4))); break;
            case 1:
                writer.write(in.bytes(static_cast<std::size_t>(operation / 4)), console::Writer::ControlBytes::shown);
                break;
            case 2: writer.send(); break;
            case 3: {
                const int new_rows = small_size(in, 9);
                device->resize_later(new_rows, small_size(in, 13));
                break;
            }
        }
    }
    writer.release();
    return 0;
}
