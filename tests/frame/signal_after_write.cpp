// Preloaded into a program under test: raises SIGTERM right after the first write whose bytes
// hold the text in FOTOREN_TEST_SIGNAL_AFTER, so a test can land a signal exactly between a
// change sent to the terminal and whatever the program does next. The terminal is given a moment
// to read the change first, since an emergency hand-back discards what it has not read.
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

bool fired = false;

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static const WriteFunction real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    const ssize_t written = real(fd, bytes, count);
    if (fired || written <= 0) return written;
    const char* trigger = getenv("FOTOREN_TEST_SIGNAL_AFTER");
    if (trigger && *trigger && memmem(bytes, static_cast<size_t>(written), trigger, strlen(trigger))) {
        fired = true;
        usleep(100 * 1000);
        raise(SIGTERM);
    }
    return written;
}
