#include "app/undo.h"

#include <cstdio>

namespace app {

int undo(const Request& /*request*/) {
    std::fputs("fotoren: --undo is not built yet\n", stderr);
    return 1;
}

}  // namespace app
