#include "real_terminals/pictures.h"

#include <cstdio>
#include <string>

namespace real_terminals {

void make_pictures(const e2e::TempDir& directory, int count) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "FOTOS_%02d_%06d.JPG", i % 100, i);
        directory.write(name);
    }
}

int renamed(const e2e::TempDir& directory) {
    int count = 0;
    for (const std::string& name : directory.names()) count += name.starts_with("FOTOS_") ? 0 : 1;
    return count;
}

}  // namespace real_terminals
