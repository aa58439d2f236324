// A row of one value, kept for copying: rows are filled at every scroll, and a block copy costs
// a fraction of setting the cells one by one.
#pragma once

#include <algorithm>
#include <vector>

namespace console {

template <typename T>
class BlankRow {
public:
    // Sets the `cols` cells from `row` on to `value`.
    void fill(T* row, int cols, const T& value) {
        if (cols <= 0) return;
        if (cells_.size() != static_cast<std::size_t>(cols) || !(cells_.front() == value))
            cells_.assign(static_cast<std::size_t>(cols), value);
        std::copy(cells_.begin(), cells_.end(), row);
    }

private:
    std::vector<T> cells_;
};

}  // namespace console
