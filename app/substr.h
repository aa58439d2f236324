// Substring by 1-based start and optional length, on bytes.
#pragma once

#include <optional>

#include "frame/value.h"

namespace app {

// Raises the argument fault (BASE 1110, "SUBSTR") unless text is text, start a number and the
// length, when given, a number.
frame::Value SUBSTR(const frame::Value& text, const frame::Value& start,
                    const std::optional<frame::Value>& length = std::nullopt);

}  // namespace app
