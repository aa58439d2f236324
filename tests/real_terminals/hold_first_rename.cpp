// Preloaded into fotoren by the real-terminal tests: the program's first rename waits until a key
// is waiting on its terminal (20 s at most), after the terminal has caught up with the output and
// the process id is written to the file that FOTOREN_TEST_HELD names. A test thus types a key or
// sends a signal at a known moment of a run, with the listing on the screen, the terminal's
// modes set, and every rename still to come.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace {

bool held_once = false;

void announce_hold() {
    const char* path = getenv("FOTOREN_TEST_HELD");
    if (!path) return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    char pid[32];
    const int length = snprintf(pid, sizeof pid, "%d\n", static_cast<int>(getpid()));
    (void)!write(fd, pid, static_cast<size_t>(length));
    close(fd);
}

// A terminal answers a status request (ESC [ 5 n) after everything written before it, so once
// the answer (ESC [ 0 n) is read, the terminal has acted on all the program wrote.
void wait_until_terminal_caught_up(int terminal) {
    if (write(terminal, "\x1b[5n", 4) != 4) return;
    pollfd input{terminal, POLLIN, 0};
    char c = 0;
    while (c != 'n' && poll(&input, 1, 5000) == 1 && read(terminal, &c, 1) == 1) {}
}

bool key_waiting(int terminal) {
    int waiting = 0;
    return ioctl(terminal, FIONREAD, &waiting) == 0 && waiting > 0;
}

void hold_until_a_key() {
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return;
    wait_until_terminal_caught_up(terminal);
    announce_hold();
    const timespec step{0, 5000000};
    for (int i = 0; i < 4000 && !key_waiting(terminal); ++i) nanosleep(&step, nullptr);
    close(terminal);
}

}  // namespace

extern "C" int renameat2(int old_dir, const char* old_name, int new_dir, const char* new_name, unsigned flags) {
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
    static const Renameat2 real = reinterpret_cast<Renameat2>(dlsym(RTLD_NEXT, "renameat2"));
    if (!held_once) {
        held_once = true;
        hold_until_a_key();
    }
    return real(old_dir, old_name, new_dir, new_name, flags);
}
