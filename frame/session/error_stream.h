// Writing to the standard error stream without upsetting the screen model.
#pragma once

#include <string_view>

namespace frame {

// The bytes go unchanged to standard error, inside the console writer's stream bracket while
// the writer runs, so the model takes over where the stream left the console.
void write_error_stream(std::string_view bytes);

}  // namespace frame
