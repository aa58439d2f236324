/*
 * Keeps each entry as one packed slot that leads to its value: a text to bytes in the blocks, an
 * empty entry to nothing, the rest to an element of others_. Writing appends to the store and then
 * sets the slot; reading unpacks the slot and copies the value out. Slots hold positions, not
 * pointers, so they stay valid when the vectors grow.
 */
#include "core/list.h"

#include "core/value.h"

namespace core {

namespace {

constexpr int kBlockBits = 16;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
// Texts up to this length get a slot of their own; longer ones are kept among the others.
constexpr std::size_t kLongestSlotText = kBlockSize - 1;

}  // namespace

List::List(std::size_t count) : slots_(count) {}

List::List(std::initializer_list<Value> values) {
    slots_.reserve(values.size());
    for (const Value& value : values) push_back(value);
}

Value List::operator[](std::size_t index) const {
    const Slot slot = slots_[index];
    switch (slot.kind()) {
        case Kind::text: return Text(text_of(slot));
        case Kind::other: return others_[slot.at()];
        case Kind::empty: break;
    }
    return Empty{};
}

void List::set(std::size_t index, const Value& value) { slots_[index] = slot_for(value); }

void List::set_text(std::size_t index, std::string_view text) {
    // A text of 65536 bytes or more goes among the others, as its length would not fit the slot's
    // 16 bits.
    slots_[index] = text.size() <= kLongestSlotText ? slot_for_text(text) : slot_for(Text(text));
}

void List::push_back(const Value& value) { slots_.push_back(slot_for(value)); }

bool List::operator==(const List& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if (!((*this)[i] == other[i])) return false;
    return true;
}

List::Slot List::make_slot(Kind kind, std::size_t length, std::size_t at) {
    // A text of 5 bytes at place 3 of block 1 has `at` 65536 + 3 = 65539, giving the word 65539 <<
    // 18 | 5 << 2 | 1.
    return Slot{static_cast<std::uint64_t>(at) << 18 | static_cast<std::uint64_t>(length) << 2 |
                static_cast<std::uint64_t>(kind)};
}

List::Slot List::slot_for(const Value& value) {
    if (std::holds_alternative<Empty>(value)) return Slot{};
    if (value.is_text() && value.text().size() <= kLongestSlotText) return slot_for_text(value.text());
    others_.push_back(value);
    return make_slot(Kind::other, 0, others_.size() - 1);
}

List::Slot List::slot_for_text(std::string_view text) {
    // When the last block has too little room, its tail stays unused and a new block starts, so
    // that text_of() can return one contiguous view.
    if (blocks_.empty() || kBlockSize - blocks_.back().size() < text.size()) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlockSize);
    }
    std::vector<char>& block = blocks_.back();
    const std::size_t at = ((blocks_.size() - 1) << kBlockBits) + block.size();
    block.insert(block.end(), text.begin(), text.end());
    return make_slot(Kind::text, text.size(), at);
}

std::string_view List::text_of(Slot slot) const {
    const std::vector<char>& block = blocks_[slot.at() >> kBlockBits];
    return std::string_view(block.data() + (slot.at() & (kBlockSize - 1)), slot.length());
}

}  // namespace core
