#include "frame/fatal.h"

namespace frame {

// Filled in by the crash handler work.
void install_crash_handler() {}

}  // namespace frame
