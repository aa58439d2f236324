// The run's two printing operations and the text of a value.
#pragma once

#include <initializer_list>

#include "frame/value.h"

namespace console {

// Text of a value as printed: text as is, "NIL" for an empty entry, ".T."/".F.", and nothing
// for lists.
frame::Text text_of(const frame::Value& value);

// A line break (carriage return, line feed), then what QQOUT prints.
void QOUT(std::initializer_list<frame::Value> values = {});
// Each value's text, one space between two values, at the cursor.
void QQOUT(std::initializer_list<frame::Value> values = {});

}  // namespace console
