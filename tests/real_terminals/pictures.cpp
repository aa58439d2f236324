/*
 * Fills a directory with test pictures and tells renamed ones by their names alone: anything
 * without the FOTOS_ prefix counts, whatever its origin.
 */
#include "real_terminals/pictures.h"

#include <string>

#include "e2e/pictures.h"

namespace real_terminals {

void make_pictures(const e2e::TempDir& directory, int count) {
    for (const std::string& name : e2e::fotos_pictures(count)) directory.write(name);
}

int renamed(const e2e::TempDir& directory) {
    int count = 0;
    for (const std::string& name : directory.names()) count += name.starts_with("FOTOS_") ? 0 : 1;
    return count;
}

}  // namespace real_terminals
