// Substring by 1-based start and optional length, on bytes.
#pragma once

#include <optional>

#include "core/value.h"

namespace app {

// Raises the argument fault (BASE 1110, "SUBSTR") unless text is text, start a number and the
// length, when given, a number.
core::Value SUBSTR(const core::Value& text, const core::Value& start,
                   const std::optional<core::Value>& length = std::nullopt);

}  // namespace app
