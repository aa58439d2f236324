// Preloaded into the program under test, this makes its file system refuse what some file
// systems refuse (FUSE and FAT-family drivers among them), as FOTOREN_REFUSE names it:
//   noreplace  renameat2 with RENAME_NOREPLACE fails with EINVAL
//   link       hard links fail with EPERM
//   rename     a plain rename fails with EIO
//   slow       a millisecond's pause after each hard link and before each plain rename, so that
//              a kill lands between the steps of a fallback often
// Everything else goes to the C library's own functions.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

// Whether FOTOREN_REFUSE names `what`, among names separated by commas or spaces.
bool refused(const char* what) {
    const char* list = getenv("FOTOREN_REFUSE");
    if (!list) return false;
    const size_t length = strlen(what);
    for (const char* at = strstr(list, what); at; at = strstr(at + 1, what)) {
        const bool starts = at == list || at[-1] == ' ' || at[-1] == ',';
        const bool ends = at[length] == '\0' || at[length] == ' ' || at[length] == ',';
        if (starts && ends) return true;
    }
    return false;
}

void pause_if_slow() {
    if (!refused("slow")) return;
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int renameat2(int old_dir, const char* old_path, int new_dir, const char* new_path, unsigned int flags) {
    if ((flags & RENAME_NOREPLACE) && refused("noreplace")) {
        errno = EINVAL;
        return -1;
    }
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return next(old_dir, old_path, new_dir, new_path, flags);
}

extern "C" int link(const char* old_path, const char* new_path) {
    if (refused("link")) {
        errno = EPERM;
        return -1;
    }
    static const auto next = real<int (*)(const char*, const char*)>("link");
    const int result = next(old_path, new_path);
    pause_if_slow();
    return result;
}

extern "C" int linkat(int old_dir, const char* old_path, int new_dir, const char* new_path, int flags) {
    if (refused("link")) {
        errno = EPERM;
        return -1;
    }
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int result = next(old_dir, old_path, new_dir, new_path, flags);
    pause_if_slow();
    return result;
}

extern "C" int rename(const char* old_path, const char* new_path) {
    if (refused("rename")) {
        errno = EIO;
        return -1;
    }
    pause_if_slow();
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    return next(old_path, new_path);
}
