// The type-ahead buffer: keys read while nobody waits for them, kept in the order typed until a
// waiting read takes them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "console/screen/device.h"

namespace frame {

class TypeAhead {
public:
    static constexpr std::size_t kSlots = 50;

    // Writes the key at the write position, which then moves on unless it would reach the read
    // position: with kSlots - 1 keys unread, each new key replaces the one stored before it,
    // unread. A mouse move right after a stored mouse move is not stored while keys are unread.
    void store(console::KeyEvent key);

    // The oldest unread key; nothing when all have been read.
    std::optional<console::KeyEvent> take();

private:
    static std::size_t after(std::size_t slot) { return (slot + 1) % kSlots; }

    std::array<console::KeyEvent, kSlots> slots_{};
    std::size_t read_ = 0;
    std::size_t write_ = 0;  // equal to read_ when empty
    int last_stored_ = 0;
};

}  // namespace frame
