/*
 * Keeps keys in a ring between read_ and write_; equal positions mean empty.
 */
#include "frame/keyboard/type_ahead.h"

#include "console/key_codes.h"

namespace frame {

void TypeAhead::store(int code) {
    const bool empty = read_ == write_;
    if (code == console::key::mouse_moved && last_stored_ == console::key::mouse_moved && !empty) return;
    slots_[write_] = code;
    last_stored_ = code;
    // When full, write_ stays, so the key just stored is never taken and the next one overwrites
    // it.
    if (after(write_) != read_) write_ = after(write_);
}

std::optional<int> TypeAhead::take() {
    if (read_ == write_) return std::nullopt;
    const int code = slots_[read_];
    read_ = after(read_);
    return code;
}

}  // namespace frame
