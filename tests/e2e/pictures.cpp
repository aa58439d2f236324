/*
 * Builds picture names from a running number, so the names of one call all differ; in the first
 * form 123 gives FOTOS_23_000123.JPG, its last two digits standing before the zero-padded number.
 */
#include "e2e/pictures.h"

#include <cstdio>

namespace e2e {

std::vector<std::string> fotos_pictures(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "FOTOS_%02d_%06d.JPG", i % 100, i);
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> numbered_pictures(int count, std::size_t padding) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P_%06d_X%06d", i, i);
        names.push_back(name + std::string(padding, 'p') + ".JPG");
    }
    return names;
}

}  // namespace e2e
