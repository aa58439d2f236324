// A name as the file system holds it, for showing it as such.
#pragma once

#include <string>

#include "core/value.h"

namespace files {

// The name `name` stands for on disk, in UTF-8. Implemented once per platform.
std::string disk_name(const core::Text& name);

}  // namespace files
