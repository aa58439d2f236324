/*
 * Fills a directory with empty, uniquely numbered files for a run to rename, and computes how many
 * bytes of text that run prints for them.
 */
#include "pictures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

std::vector<std::string> make_pictures(const std::filesystem::path& dir, int count) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "FOTOS_%02d_%06d.JPG", i % 100, i);
        const int fd = open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
        names.emplace_back(name);
    }
    return names;
}

std::size_t printed_bytes(int count) {
    constexpr std::size_t kBreak = 2, kName = 19;
    const std::size_t fixed = (kBreak + 1) + (kBreak + 26) + (kBreak + 32) + (kBreak + 33) + 2 * (kBreak + 1);
    const std::size_t per_name = (kBreak + 7 + kName) + (kBreak + kName + 4 + 12);
    return fixed + per_name * static_cast<std::size_t>(count);
}

}  // namespace bench
