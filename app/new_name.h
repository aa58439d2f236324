// The new name of a picture: characters 7-8 and 10-19 of its old name.
#pragma once

#include "core/value.h"

namespace app {

// The mask of the names the run lists.
inline constexpr const char* kPictureMask = "*.JPG";

// Each part cut short where the old name ends. Counts the elementary operations of the run's
// statement that builds it, less the final assignment, which is the caller's.
core::Value new_name(const core::Value& old_name);

}  // namespace app
