// The run's two printing operations and the text of a value.
#pragma once

#include <initializer_list>

#include "core/value.h"

namespace console {

class Writer;

// Where the printing operations write: the writer the frame started, or nowhere (null), when
// console writes are lost. Printing defers the writer's sends (see Writer::set_deferred): what
// is printed goes into the screen model at once and reaches the console at the next sync point.
void print_to(Writer* writer);

// A sync point of the printing: what was printed reaches the console now. The run calls it
// before each rename, so the line announcing it is on the screen first.
void send_printed();

// Text of a value as printed: text as is, "NIL" for an empty entry, ".T."/".F.", and nothing
// for lists.
core::Text text_of(const core::Value& value);

// A line break (carriage return, line feed), then what QQOUT prints.
void QOUT(std::initializer_list<core::Value> values = {});
// Each value's text, one space between two values, at the cursor.
void QQOUT(std::initializer_list<core::Value> values = {});

}  // namespace console
