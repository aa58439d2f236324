// A console device for tests: keeps a screen of device cells that puts and scrolls act on, and
// records every call so tests can check what the writer sent.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/screen/device.h"

namespace testing_support {

struct Put {
    int row, col;
    std::u16string units;
};

class RecordingDevice final : public console::Device {
public:
    RecordingDevice(int rows, int cols, console::Point cursor = {}, bool can_scroll = true)
        : rows_(rows), cols_(cols), cursor_(cursor), can_scroll_(can_scroll),
          screen_(static_cast<std::size_t>(rows * cols), console::DeviceCell{u'.', 0x1F}) {
        window_ = console::Rect{0, 0, rows - 1, cols - 1};
    }

    // What the device answers.
    console::Rect window_;
    bool answer_queries_ = true;
    ReadBack read_back_ = ReadBack::cells;
    int rows_read_ = 0;  // above 0: a read of the window gives only that many of its top rows

    // What the writer did.
    std::vector<Put> puts_;
    std::vector<console::Point> moves_;
    int scrolls_ = 0, beeps_ = 0, sends_ = 0;
    int writes_ = 0;            // sends that had something in them: what a real device writes at once
    int puts_outside_ = 0;      // puts that reached past the device's size
    bool* released_ = nullptr;  // set to true at release; outlives the device
    std::vector<Put>* puts_at_release_ = nullptr;  // gets the puts at release; outlives the device

    console::DeviceCell& at(int row, int col) { return screen_[static_cast<std::size_t>(row * cols_ + col)]; }
    std::u16string row_text(int row) {
        std::u16string text;
        for (int c = 0; c < cols_; ++c) text += at(row, c).unit;
        return text;
    }
    void forget_calls() {
        puts_.clear();
        moves_.clear();
        scrolls_ = beeps_ = sends_ = writes_ = 0;
    }
    void set_cursor(console::Point p) { cursor_ = p; }
    // The console takes a new size, as when another program changes it: the cells both sizes
    // share stay, the window shows all of it, and the next look at the size says so.
    void resize(int rows, int cols) {
        std::vector<console::DeviceCell> screen(static_cast<std::size_t>(rows * cols), console::DeviceCell{u'.', 0x1F});
        for (int r = 0; r < std::min(rows, rows_); ++r)
            for (int c = 0; c < std::min(cols, cols_); ++c) screen[static_cast<std::size_t>(r * cols + c)] = at(r, c);
        screen_ = std::move(screen);
        rows_ = rows;
        cols_ = cols;
        window_ = console::Rect{0, 0, rows - 1, cols - 1};
        cursor_ = console::Point{std::min(cursor_.row, rows - 1), std::min(cursor_.col, cols - 1)};
        resized_ = true;
    }
    console::Point cursor() const { return cursor_; }  // where the writer last placed it
    void fill(console::DeviceCell cell) { screen_.assign(screen_.size(), cell); }

    bool query(console::DeviceState& state) override {
        if (!answer_queries_) return false;
        state = console::DeviceState{rows_, cols_, cursor_, window_};
        return true;
    }
    ReadBack read_back(console::Rect& w, std::vector<console::DeviceCell>& cells) override {
        if (read_back_ != ReadBack::cells) return read_back_;
        if (rows_read_ > 0) w.bottom = std::min(w.bottom, w.top + rows_read_ - 1);
        cells.clear();
        for (int r = w.top; r <= w.bottom; ++r)
            for (int c = w.left; c <= w.right; ++c) cells.push_back(at(r, c));
        return ReadBack::cells;
    }
    void put(int row, int col, const console::DeviceCell* cells, int count) override {
        if (row < 0 || row >= rows_ || col < 0 || col + count > cols_) {
            ++puts_outside_;
            return;
        }
        Put p{row, col, {}};
        for (int i = 0; i < count; ++i) {
            at(row, col + i) = cells[i];
            p.units += cells[i].unit;
        }
        puts_.push_back(p);
        unsent_ = true;
    }
    bool scroll_up(int rows, console::DeviceCell fill) override {
        if (!can_scroll_) return false;
        ++scrolls_;
        unsent_ = true;
        screen_.erase(screen_.begin(), screen_.begin() + static_cast<std::ptrdiff_t>(rows) * cols_);
        screen_.insert(screen_.end(), static_cast<std::size_t>(rows * cols_), fill);
        return true;
    }
    void move_cursor(console::Point p) override {
        cursor_ = p;
        moves_.push_back(p);
        unsent_ = true;
    }
    void set_cursor_shape(console::CursorShape) override { unsent_ = true; }
    void beep() override {
        ++beeps_;
        unsent_ = true;
    }
    console::KeyEvent read_key() override { return {}; }
    bool resized() override { return std::exchange(resized_, false); }
    void send() override {
        ++sends_;
        if (unsent_) ++writes_;
        unsent_ = false;
    }
    void release() override {
        if (released_) *released_ = true;
        if (puts_at_release_) *puts_at_release_ = puts_;
    }

private:
    int rows_, cols_;
    console::Point cursor_;
    bool can_scroll_;
    bool unsent_ = false;  // calls since the last send
    bool resized_ = false;
    std::vector<console::DeviceCell> screen_;
};

}  // namespace testing_support
