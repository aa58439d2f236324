// Writing to the standard error stream without upsetting the screen model.
#pragma once

#include <initializer_list>
#include <string_view>

#include "frame/value.h"

namespace frame {

// The bytes go unchanged to standard error, inside the console writer's stream bracket while
// the writer runs, so the model takes over where the stream left the console.
void write_error_stream(std::string_view bytes);

// Each value's text, as printed on the console, one space between two values.
void OUTERR(std::initializer_list<Value> values);

}  // namespace frame
