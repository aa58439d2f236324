/*
 * Uses a name's encoded bytes as its key, so names that differ in letter case stay distinct.
 */
#include "files/taken_names.h"

#include <dirent.h>

#include <memory>

#include "files/names_linux.h"

namespace files {

std::string name_key(const core::Text& name) { return encode_name(name); }

void each_entry_key(const std::function<void(std::string)>& each) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
    // No key is handed out here, so TakenNames starts empty.
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get())) each(entry->d_name);
}

}  // namespace files
