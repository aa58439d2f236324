/*
 * Output written to the slave side arrives at the master, where the reader thread cuts it at
 * settle marks and feeds the rest to the emulator; the emulator's answers are written back to the
 * master and become terminal input. settle() sends a mark behind the earlier output and waits
 * until the thread has counted it, so a following inspect() sees that output applied. One mutex
 * covers the emulator, the mark counters and the stop flag. When setup fails, problem_ is set and
 * no thread is started.
 */
#include "writer_emulator/emulated_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "e2e/pty_session.h"

namespace writer_emulator {

namespace {

// A device control string the emulator would ignore anyway; taken out before it gets there.
constexpr std::string_view kSettleMark = "\x1bPfotoren-settle\x1b\\";

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The length of the longest end of `bytes` that begins the settle mark.
std::size_t mark_start_at_end(std::string_view bytes) {
    // Tries the longest end first and stops one byte short of the whole mark, since take() has
    // already removed complete ones. Bytes ending in ESC P f o give 4.
    for (std::size_t length = std::min(bytes.size(), kSettleMark.size() - 1); length > 0; --length)
        if (kSettleMark.starts_with(bytes.substr(bytes.size() - length))) return length;
    return 0;
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(int rows, int cols, std::string_view prefill) : emulator_(rows, cols) {
    emulator_.feed(prefill);
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
        problem_ = "no pseudo-terminal";
        return;
    }
    // Only a session leader can take a controlling terminal, so this has to come before TIOCSCTTY.
    setsid();
    slave_ = open(name, O_RDWR | O_CLOEXEC);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (slave_ < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0 || ioctl(slave_, TIOCSWINSZ, &size) != 0) {
        problem_ = "the pseudo-terminal cannot be the controlling terminal";
        return;
    }
    reader_ = std::thread([this] { pump(); });
}

EmulatedTerminal::~EmulatedTerminal() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (reader_.joinable()) reader_.join();
    signal(SIGHUP, SIG_IGN);  // closing the other side hangs up the session this process leads
    for (int fd : {slave_, master_})
        if (fd >= 0) close(fd);
}

bool EmulatedTerminal::settle() {
    write_all(slave_, kSettleMark);
    std::unique_lock lock(mutex_);
    // The thread may count the mark before this lock is taken; comparing counters instead of
    // waiting for a bare signal means that early arrival is not missed.
    const int wanted = ++marks_sent_;
    return seen_.wait_for(lock, std::chrono::seconds(5), [&] { return marks_seen_ >= wanted; });
}

void EmulatedTerminal::inspect(const std::function<void(const Emulator&)>& look) {
    std::lock_guard lock(mutex_);
    look(emulator_);
}

void EmulatedTerminal::pump() {
    char buffer[65536];
    for (;;) {
        pollfd ready{master_, POLLIN, 0};
        // The 20 ms limit lets the thread notice stopping_ when no output comes; the wait itself
        // runs without the mutex, so settle() and inspect() can get in.
        const int events = poll(&ready, 1, 20);
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (events <= 0) continue;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        take(std::string_view(buffer, static_cast<std::size_t>(n)));
        write_all(master_, emulator_.take_answers());
    }
}

// Everything up to each settle mark goes to the emulator, the mark itself is counted.
void EmulatedTerminal::take(std::string_view bytes) {
    held_.append(bytes);
    std::string_view rest = held_;
    for (std::size_t at; (at = rest.find(kSettleMark)) != std::string_view::npos;) {
        emulator_.feed(rest.substr(0, at));
        rest.remove_prefix(at + kSettleMark.size());
        ++marks_seen_;
        seen_.notify_all();
    }
    // A possible mark start is cut off first, then an unfinished character before it; both stay in
    // held_ until the next read completes them.
    const std::size_t fed = e2e::whole_utf8_length(rest.substr(0, rest.size() - mark_start_at_end(rest)));
    emulator_.feed(rest.substr(0, fed));
    held_ = std::string(rest.substr(fed));
}

}  // namespace writer_emulator
