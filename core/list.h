// An ordered list of values, kept compact: a name list of a million entries costs little more
// than the bytes of its names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace core {

struct Value;

// Entries are read and stored whole, by value. Texts sit back to back in blocks of 64 KiB, each
// text within one block, so the store grows a block at a time and never holds a second copy of
// itself while it grows; every entry is one 8-byte slot. A text stored over another leaves the
// earlier bytes unused until the list goes.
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
    // The same for a text, without making a value of it first.
    void set_text(std::size_t index, std::string_view text);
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
    Slot slot_for_text(std::string_view text);
    std::string_view text_of(Slot slot) const;

    std::vector<Slot> slots_;
    // A text's start is its block's number times the block size, plus its place in the block.
    std::vector<std::vector<char>> blocks_;
    std::vector<Value> others_;  // logicals, numbers, lists, and texts too long for a slot
};

}  // namespace core
