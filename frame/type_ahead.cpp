/*
 * Keeps key events in a ring of 50 slots.
 */
#include "frame/type_ahead.h"

#include "console/key_codes.h"

namespace frame {

void TypeAhead::store(console::KeyEvent key) {
    const bool empty = read_ == write_;
    // take() leaves last_stored_ alone, so the empty check lets a mouse move in again once the
    // earlier one has been read.
    if (key.code == console::key::mouse_moved && last_stored_ == console::key::mouse_moved && !empty) return;
    slots_[write_] = key;
    last_stored_ = key.code;
    if (after(write_) != read_) write_ = after(write_);
}

std::optional<console::KeyEvent> TypeAhead::take() {
    if (read_ == write_) return std::nullopt;
    const console::KeyEvent key = slots_[read_];
    read_ = after(read_);
    return key;
}

}  // namespace frame
