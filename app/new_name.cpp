/*
 * Builds the new name from two substrings, counting operations before each step.
 */
#include "app/new_name.h"

#include "app/substr.h"
#include "core/machine.h"

namespace app {

using core::operations;

// "ABCDEFGHIJKL.JPG" gives "GH" and "JKL.JPG", joined to "GHJKL.JPG".
core::Value new_name(const core::Value& old_name) {
    auto call = [] { operations(1); };
    // clang-format off
    operations(4); call(); const core::Value first = SUBSTR(old_name, 7.0, 2.0);
    operations(4); call(); const core::Value second = SUBSTR(old_name, 10.0, 10.0);
    call(); return core::join(first, second);
    // clang-format on
}

}  // namespace app
