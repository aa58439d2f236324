// A grid whose rows are kept in a ring: scrolling moves the ring's origin instead of the cells,
// so a scroll costs the rows that come in at the bottom, whatever the grid's height.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "console/screen/blank_row.h"

namespace console {

template <typename T>
class RowRing {
public:
    void assign(int rows, int cols, const T& fill) {
        rows_ = rows;
        cols_ = cols;
        origin_ = 0;
        cells_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), fill);
    }

    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // Row `row` counted from the top as the grid shows it.
    T* row(int row) { return cells_.data() + offset(row); }
    const T* row(int row) const { return cells_.data() + offset(row); }
    T& at(int row, int col) { return this->row(row)[col]; }
    const T& at(int row, int col) const { return this->row(row)[col]; }

    // Where row `row` is stored: stays with the row's contents while they scroll, so data kept
    // per row beside the ring can be indexed by it.
    int slot(int row) const {
        const int s = origin_ + row;
        return s >= rows_ ? s - rows_ : s;
    }
    // The row that slot `slot` shows now.
    int row_of_slot(int slot) const {
        const int r = slot - origin_;
        return r < 0 ? r + rows_ : r;
    }

    // Every row moves up by `count` (1 up to the number of rows): the top rows are gone and
    // `count` rows of `fill` come in at the bottom.
    void scroll_up(int count, const T& fill) {
        origin_ = slot(count % rows_);
        for (int r = rows_ - count; r < rows_; ++r) blank_.fill(row(r), cols_, fill);
    }

private:
    std::size_t offset(int row) const { return static_cast<std::size_t>(slot(row)) * static_cast<std::size_t>(cols_); }

    int rows_ = 0, cols_ = 0;
    int origin_ = 0;  // the slot of the top row
    std::vector<T> cells_;
    BlankRow<T> blank_;
};

}  // namespace console
