// Values of the run: text (bytes), the empty entry, logicals, numbers and name lists.
#pragma once

#include <string>
#include <variant>

#include "core/list.h"

namespace core {

// A string of bytes, one byte to a character; never converted inside the program.
using Text = std::string;

// The value of an entry or named value that holds nothing; printed as "NIL".
struct Empty {
    bool operator==(const Empty&) const = default;
};

struct Value : std::variant<Empty, Text, bool, double, List> {
    using variant::variant;
    Value(const char* text) : variant(Text(text)) {}

    bool is_text() const { return std::holds_alternative<Text>(*this); }
    bool is_number() const { return std::holds_alternative<double>(*this); }
    bool is_logical() const { return std::holds_alternative<bool>(*this); }
    bool is_list() const { return std::holds_alternative<List>(*this); }
    const Text& text() const { return std::get<Text>(*this); }
    double number() const { return std::get<double>(*this); }
    bool logical() const { return std::get<bool>(*this); }
    List& list() { return std::get<List>(*this); }
    const List& list() const { return std::get<List>(*this); }
};

// A list of `count` empty entries.
List new_list(std::size_t count);

// The entry at 1-based `position`; raises the bound fault when it lies outside the list.
Value element(const List& list, double position);

// Joins two texts ("+"); raises the argument fault (BASE 1081, "+") unless both are text, and
// then gives the handler's substitute.
Value join(const Value& left, const Value& right);

}  // namespace core
