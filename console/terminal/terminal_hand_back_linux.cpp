#include "console/terminal/terminal_hand_back_linux.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

#include "console/terminal/input_sifter.h"
#include "console/terminal/vt.h"
#include "core/posix_write.h"

namespace console {

namespace {

// How long a stop waits at most for a terminal that does not take the bytes.
constexpr int kStopPatienceMs = 1000;
// How late a cursor report may come, counted from its query: a hand-back waits for one still
// owed until then. And how long it waits for the rest of a report cut off at the end of the input.
constexpr long long kAnswerPatienceMs = 2000;
constexpr int kReportRestMs = 25;
static_assert(std::atomic<long long>::is_always_lock_free, "read by signal handlers");

// Written when the terminal is taken over and changed, read by signal handlers.
struct Held {
    volatile sig_atomic_t out_fd = -1, in_fd = -1;
    termios modes{};  // as found
    volatile sig_atomic_t mouse_reporting = 0, alt_sends_escape = 0, colours = 0, cursor_hidden = 0;
    volatile sig_atomic_t stopped = 0;                // handed back for a stop, held again on continuing
    volatile sig_atomic_t taken_again = 0;            // since the last terminal_taken_again()
    volatile sig_atomic_t releasing_fd = -1;          // output of a hand-back under way, until its modes are back
    volatile sig_atomic_t answers_due = 0;            // cursor reports asked for and not read yet
    volatile sig_atomic_t answers_dropped = 0;        // of those, taken out of the input by a hand-back
    std::atomic<long long> answers_awaited_until{0};  // monotonic ms: the newest query's patience
};
Held held;

TerminalChanges noted_changes() {
    return TerminalChanges{held.mouse_reporting != 0, held.alt_sends_escape != 0, held.colours != 0,
                           held.cursor_hidden != 0};
}

void forget_changes() {
    held.mouse_reporting = 0;
    held.alt_sends_escape = 0;
    held.colours = 0;
    held.cursor_hidden = 0;
}

long long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// The undoing bytes, without blocking except on the normal release. What the terminal has not
// taken yet would hold them up, and a terminal that stopped reading may never take it: in an
// emergency, or once a stop has waited long enough, it gives way to them.
void send_undoing(int fd, std::string_view bytes, HandBack how) {
    if (bytes.empty()) return;
    if (how == HandBack::release) {
        core::write_all(fd, bytes);
        return;
    }
    if (how == HandBack::emergency || !core::write_all_within(fd, bytes, kStopPatienceMs)) {
        tcflush(fd, TCOFLUSH);
        core::write_all_within(fd, bytes, 0);
    }
}

// The input that came after the program's last read, once mouse reporting is off: mouse reports
// and the cursor reports still owed are taken out, so they never reach the shell; every other
// byte is put back where it was, as type-ahead for the shell (the modes are still the program's,
// so nothing is echoed or taken for a signal). Waits only while a report is owed or cut off.
void sift_input(int in_fd) {
    InputSifter sifter(held.answers_due);
    const long long deadline = held.answers_awaited_until;
    char buffer[256];
    for (;;) {
        int wait = 0;
        if (sifter.answers_due() > 0)
            wait = static_cast<int>(std::max(deadline - now_ms(), 0LL));
        else if (sifter.inside_report())
            wait = kReportRestMs;
        pollfd pfd{in_fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(pfd.revents & POLLIN)) break;
        const ssize_t n = ::read(in_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        sifter.take(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    sifter.end();
    held.answers_dropped = held.answers_dropped + held.answers_due - sifter.answers_due();
    held.answers_due = sifter.answers_due();
    for (char byte : sifter.kept()) ioctl(in_fd, TIOCSTI, &byte);
}

// Sends what undoes the noted changes. An emergency may have cut a write short, colours
// included: they are reset whatever was noted.
void changes_undone(int out_fd, HandBack how) {
    TerminalChanges changes = noted_changes();
    changes.colours = changes.colours || how == HandBack::emergency;
    send_undoing(out_fd, undo_bytes(changes).view(), how);
}

class ErrnoKept {
public:
    ErrnoKept() : saved_(errno) {}
    ~ErrnoKept() { errno = saved_; }
    ErrnoKept(const ErrnoKept&) = delete;
    ErrnoKept& operator=(const ErrnoKept&) = delete;

private:
    int saved_;
};

// Job control, held off while the main thread changes what a stop or a continue reads.
class JobControlHeld {
public:
    explicit JobControlHeld(bool with_background_output) {
        sigset_t held_off;
        sigemptyset(&held_off);
        for (int signal_number : {SIGTSTP, SIGTTIN, SIGCONT}) sigaddset(&held_off, signal_number);
        if (with_background_output) sigaddset(&held_off, SIGTTOU);
        pthread_sigmask(SIG_BLOCK, &held_off, &previous_);
    }
    ~JobControlHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    JobControlHeld(const JobControlHeld&) = delete;
    JobControlHeld& operator=(const JobControlHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

void TerminalBytes::append(std::string_view bytes) {
    const std::size_t n = std::min(bytes.size(), sizeof bytes_ - size_);
    std::memcpy(bytes_ + size_, bytes.data(), n);
    size_ += n;
}

TerminalBytes undo_bytes(const TerminalChanges& changes) {
    TerminalBytes out;
    if (changes.mouse_reporting) out.append(vt::kMouseReportingOff);
    if (changes.colours) out.append(vt::kResetAttributes);
    if (changes.cursor_hidden) out.append(vt::kShowCursor);
    if (changes.alt_sends_escape) out.append(vt::kRestoreAltSendsEscape);
    return out;
}

TerminalBytes redo_bytes(const TerminalChanges& changes) {
    TerminalBytes out;
    if (changes.alt_sends_escape) {
        out.append(vt::kSaveAltSendsEscape);
        out.append(vt::kAltSendsEscape);
    }
    if (changes.mouse_reporting) out.append(vt::kMouseReportingOn);
    if (changes.cursor_hidden) out.append(vt::kHideCursor);
    return out;
}

termios raw_modes(const termios& found_modes) {
    termios raw = found_modes;
    raw.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~tcflag_t(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    // Output goes out as sent: the kernel then passes each write on whole, not byte by byte.
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void take_terminal(int out_fd, int in_fd, const termios& found_modes) {
    // A background job's change of modes stops it until it is in the foreground, as it should.
    JobControlHeld held_off(false);
    held.modes = found_modes;
    held.in_fd = in_fd;
    held.out_fd = out_fd;
    const termios raw = raw_modes(found_modes);
    tcsetattr(in_fd, TCSANOW, &raw);
    // Alt+key as ESC and the key, so Alt+C cancels in xterm too; mouse presses reach the failure
    // box as keys, as on a console.
    held.alt_sends_escape = 1;
    held.mouse_reporting = 1;
    core::write_all(out_fd, redo_bytes(noted_changes()).view());
}

void note_colour_set() { held.colours = 1; }
void note_cursor_hidden(bool hidden) { held.cursor_hidden = hidden; }

void undo_terminal_changes() {
    JobControlHeld held_off(true);
    if (held.out_fd < 0 || held.stopped) return;
    core::write_all(held.out_fd, undo_bytes(noted_changes()).view());
    forget_changes();
}

void hand_back_terminal(HandBack how) {
    // A signal handler leaves errno as the interrupted code had it.
    const ErrnoKept errno_kept;
    std::optional<JobControlHeld> held_off;
    if (how == HandBack::release) held_off.emplace(true);
    const int out_fd = held.out_fd, in_fd = held.in_fd;
    if (out_fd < 0) {
        // A signal that ends the process inside a hand-back (which may wait for an owed answer)
        // still leaves the terminal as found.
        if (how == HandBack::emergency && held.releasing_fd >= 0) {
            changes_undone(held.releasing_fd, how);
            tcsetattr(in_fd, TCSANOW, &held.modes);
        }
        return;
    }
    if (how != HandBack::stop) {
        held.releasing_fd = out_fd;
        held.out_fd = -1;
    }
    if (held.stopped) return;  // handed back already
    changes_undone(out_fd, how);
    // On the normal release the terminal has read the end of mouse reporting before the input
    // is looked at, so no report is still on its way.
    if (how == HandBack::release) tcdrain(out_fd);
    sift_input(in_fd);
    tcsetattr(in_fd, how == HandBack::release ? TCSADRAIN : TCSANOW, &held.modes);
    if (how == HandBack::stop) {
        held.stopped = 1;  // the changes stay noted, to be made again on continuing
    } else {
        held.releasing_fd = -1;
        forget_changes();
    }
}

void take_terminal_again() {
    const ErrnoKept errno_kept;
    const int out_fd = held.out_fd, in_fd = held.in_fd;
    if (out_fd < 0 || !held.stopped || tcgetpgrp(in_fd) != getpgrp()) return;
    termios found;
    if (tcgetattr(in_fd, &found) != 0) return;
    held.modes = found;
    const termios raw = raw_modes(found);
    tcsetattr(in_fd, TCSANOW, &raw);
    held.stopped = 0;
    held.taken_again = 1;
    core::write_all_within(out_fd, redo_bytes(noted_changes()).view(), kStopPatienceMs);
}

void note_query_sent() { held.answers_awaited_until = now_ms() + kAnswerPatienceMs; }

int note_answers_due(int outstanding) {
    const JobControlHeld held_off(false);
    const int dropped = held.answers_dropped;
    held.answers_dropped = 0;
    held.answers_due = std::max(outstanding - dropped, 0);
    return dropped;
}

bool terminal_taken_again() {
    if (!held.taken_again) return false;
    held.taken_again = 0;
    return true;
}

}  // namespace console
