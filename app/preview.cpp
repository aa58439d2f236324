#include "app/preview.h"

#include <cstdio>

namespace app {

int preview() {
    std::fputs("fotoren: -n is not built yet\n", stderr);
    return 1;
}

}  // namespace app
