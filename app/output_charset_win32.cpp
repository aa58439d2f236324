#include "app/shown_name.h"

namespace app {

bool output_is_utf8() { return true; }

}  // namespace app
