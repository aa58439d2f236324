#include "core/list.h"

#include "core/value.h"

namespace core {

namespace {

constexpr std::size_t kLongestSlotText = 0xFFFF;

}  // namespace

List::List(std::size_t count) : slots_(count) {}

List::List(std::initializer_list<Value> values) {
    slots_.reserve(values.size());
    for (const Value& value : values) push_back(value);
}

Value List::operator[](std::size_t index) const {
    const Slot slot = slots_[index];
    switch (slot.kind()) {
        case Kind::text: {
            const auto first = texts_.begin() + static_cast<std::ptrdiff_t>(slot.at());
            return Text(first, first + static_cast<std::ptrdiff_t>(slot.length()));
        }
        case Kind::other:
            return others_[slot.at()];
        case Kind::empty:
            break;
    }
    return Empty{};
}

void List::set(std::size_t index, const Value& value) { slots_[index] = slot_for(value); }

void List::push_back(const Value& value) { slots_.push_back(slot_for(value)); }

bool List::operator==(const List& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if (!((*this)[i] == other[i])) return false;
    return true;
}

List::Slot List::make_slot(Kind kind, std::size_t length, std::size_t at) {
    return Slot{static_cast<std::uint64_t>(at) << 18 | static_cast<std::uint64_t>(length) << 2 |
                static_cast<std::uint64_t>(kind)};
}

List::Slot List::slot_for(const Value& value) {
    if (std::holds_alternative<Empty>(value)) return Slot{};
    if (value.is_text() && value.text().size() <= kLongestSlotText) {
        const Text& text = value.text();
        const std::size_t at = texts_.size();
        texts_.insert(texts_.end(), text.begin(), text.end());
        return make_slot(Kind::text, text.size(), at);
    }
    others_.push_back(value);
    return make_slot(Kind::other, 0, others_.size() - 1);
}

}  // namespace core
