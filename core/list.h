// An ordered list of values with a fixed number of entries, kept compact: a name list of a
// million entries costs little more than the bytes of its names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

namespace core {

struct Value;

// Entries are read and stored whole, by value. Texts sit back to back in one byte store that
// grows in small blocks and never moves (no doubling, so no second copy while it grows); every
// entry is one 8-byte slot. A text stored over another leaves the earlier bytes unused until the
// list goes.
class List {
public:
    List() = default;
    // `count` empty entries.
    explicit List(std::size_t count);
    List(std::initializer_list<Value> values);

    std::size_t size() const { return slots_.size(); }
    // The entry at 0-based `index`, which must lie within the list.
    Value operator[](std::size_t index) const;
    void set(std::size_t index, const Value& value);
    void push_back(const Value& value);

    // Same number of entries, each equal.
    bool operator==(const List& other) const;

private:
    // The kind in the lowest 2 bits; a text's length in the next 16; then a text's start in the
    // store, or the place among the others.
    enum class Kind : std::uint64_t { empty, text, other };
    struct Slot {
        std::uint64_t word = 0;
        Kind kind() const { return static_cast<Kind>(word & 3); }
        std::size_t length() const { return static_cast<std::size_t>(word >> 2 & 0xFFFF); }
        std::size_t at() const { return static_cast<std::size_t>(word >> 18); }
    };
    static Slot make_slot(Kind kind, std::size_t length, std::size_t at);

    Slot slot_for(const Value& value);

    std::vector<Slot> slots_;
    std::deque<char> texts_;
    std::vector<Value> others_;  // logicals, numbers, lists, and texts too long for a slot
};

}  // namespace core
