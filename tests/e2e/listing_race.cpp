// Preloaded into fotoren by the end-to-end tests: changes the current directory right after the
// program closes its n-th directory listing, as another process might between two listings.
// FOTOREN_TEST_RACE holds the changes, comma-separated: "N+NAME" creates the file NAME after the
// N-th listing, "N-NAME" removes it.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

int listings_closed = 0;

void apply_changes_after(int listing) {
    const char* changes = std::getenv("FOTOREN_TEST_RACE");
    if (!changes) return;
    std::string rest = changes;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string change = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        const std::size_t sign = change.find_first_of("+-");
        if (sign == std::string::npos || std::atoi(change.substr(0, sign).c_str()) != listing) continue;
        const std::string name = change.substr(sign + 1);
        if (change[sign] == '+') {
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                (void)!write(fd, name.data(), name.size());
                close(fd);
            }
        } else {
            unlink(name.c_str());
        }
    }
}

}  // namespace

extern "C" int closedir(DIR* dir) {
    using Closedir = int (*)(DIR*);
    static const Closedir real = reinterpret_cast<Closedir>(dlsym(RTLD_NEXT, "closedir"));
    const int result = real(dir);
    apply_changes_after(++listings_closed);
    return result;
}
