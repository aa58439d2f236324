// The renaming run.
#pragma once

#include "core/value.h"

namespace app {

// Name under which the run's routine shows in call traces.
inline constexpr const char* kModule = "fotoren";

// Lists the *.JPG files of the current directory, prints them between a header and a footer,
// then announces and attempts each rename. Arguments are ignored.
core::Value MAIN(const core::List& arguments);

}  // namespace app
