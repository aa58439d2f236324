/*
 * Forks a program onto a pseudo-terminal or pipes and gathers what it writes. Reading goes through
 * collect(), which also answers cursor queries; the waiting methods call it in a loop against a
 * deadline, except wait_without_reading(), which leaves the output where it is. pid_ becomes -1
 * once the child is reaped, so the destructor kills only a child still unreaped. A second class
 * keeps a scratch directory for the child to work in.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace frame_test {

namespace {

constexpr std::string_view kCursorQuery = "\x1b[6n";
constexpr std::string_view kCursorAnswer = "\x1b[1;1R";

long long now_ms() {
    // A monotonic clock keeps deadlines right when the system time is changed.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + " failed"); }

// In the child after fork: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const ChildOptions& options, char** argv) {
    // Exit status 126 means the set-up failed, 127 that exec itself did.
    if (chdir(options.directory.c_str()) != 0) _exit(126);
    if (options.address_space_limit) {
        const rlimit limit{*options.address_space_limit, *options.address_space_limit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (options.user) {
        // The group goes first: after setuid gives up root, setgid would be refused.
        if (setgid(*options.user) != 0 || setuid(*options.user) != 0) _exit(126);
    }
    execv(argv[0], argv);
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
    std::vector<char*> argv;
    for (const std::string& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    using ErrorStream = ChildOptions::ErrorStream;
    int err[2] = {-1, -1}, out[2] = {-1, -1};
    // Close-on-exec keeps the original descriptors out of the program; the copies dup2 makes do
    // not inherit the flag.
    if (options.error_stream != ErrorStream::closed && pipe2(err, O_CLOEXEC) != 0) fail("pipe");
    if (options.error_stream == ErrorStream::full_pipe) {
        // Non-blocking, so the write that finds the pipe full fails and ends the loop instead of
        // hanging. A pipe of 65,536 bytes takes sixteen writes of 4,096. The flag is cleared
        // afterwards because the child shares this open file and must block on it.
        fcntl(err[1], F_SETFL, O_NONBLOCK);
        const std::string filler(4096, '.');
        for (ssize_t n; (n = write(err[1], filler.data(), filler.size())) > 0;)
            error_stream_filler_ += static_cast<std::size_t>(n);
        fcntl(err[1], F_SETFL, 0);
        error_stream_held_ = true;
    }
    if (options.error_stream == ErrorStream::broken_pipe) {
        close(err[0]);  // nobody will ever read
        err[0] = -1;
    }
    if (options.in_terminal) {
        winsize size{};
        size.ws_row = options.rows;
        size.ws_col = options.cols;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        modes_at_start_ = terminal_modes();
    } else if (pipe2(out, O_CLOEXEC) != 0) {
        fail("pipe");
    }

    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        // Only a session leader without a controlling terminal can take one with TIOCSCTTY.
        setsid();
        if (options.in_terminal) {
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, STDIN_FILENO);
            dup2(slave_, STDOUT_FILENO);
        } else {
            int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
        }
        if (err[1] >= 0) {
            dup2(err[1], STDERR_FILENO);
        } else {
            close(STDERR_FILENO);
        }
        // Set in both cases, since an ignored signal stays ignored across exec and could be
        // inherited from the test runner.
        signal(SIGPIPE, options.ignore_broken_pipe_signal ? SIG_IGN : SIG_DFL);
        for (const std::string& entry : options.environment) putenv(const_cast<char*>(entry.c_str()));
        exec_child(options, argv.data());
    }
    // While the parent held a write end, reading the pipe would never reach end of file.
    if (err[1] >= 0) close(err[1]);
    err_pipe_ = err[0];
    if (!options.in_terminal) {
        close(out[1]);
        out_pipe_ = out[0];
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, out_pipe_, err_pipe_})
        if (fd >= 0) close(fd);
}

termios ChildProcess::terminal_modes() const {
    termios modes{};
    if (tcgetattr(slave_, &modes) != 0) fail("tcgetattr");
    return modes;
}

// Does one poll and at most one read per ready stream. A timeout also returns true; false means
// there was no stream to watch, so callers keep their own deadline.
bool ChildProcess::collect(int timeout_ms) {
    pollfd fds[3];
    std::string* sinks[3];
    int count = 0;
    for (auto [fd, sink] : {std::pair{master_, &terminal_}, {out_pipe_, &out_}, {err_pipe_, &err_}}) {
        if (fd < 0 || (fd == err_pipe_ && error_stream_held_)) continue;
        fds[count] = pollfd{fd, POLLIN, 0};
        sinks[count++] = sink;
    }
    if (count == 0 || poll(fds, static_cast<nfds_t>(count), timeout_ms) <= 0) return count > 0;
    for (int i = 0; i < count; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            std::string_view bytes(buffer, static_cast<std::size_t>(n));
            if (fds[i].fd == err_pipe_) {
                // The filler comes out ahead of the child's bytes. With 5,000 left, a read of
                // 4,096 is dropped whole, and the next loses its first 904 bytes.
                const std::size_t dropped = std::min(error_stream_filler_, bytes.size());
                error_stream_filler_ -= dropped;
                bytes.remove_prefix(dropped);
            }
            sinks[i]->append(bytes);
            continue;
        }
        if (fds[i].fd == master_) continue;  // the slave we hold keeps the terminal open
        close(fds[i].fd);
        (fds[i].fd == out_pipe_ ? out_pipe_ : err_pipe_) = -1;
    }
    // The terminal device asks where the cursor is; answer as a terminal would.
    std::size_t queries = 0;
    // Counts from the start of the output each time, so a query split between two reads is still
    // found. With three found and two answered, one reply goes out.
    for (std::size_t at = terminal_.find(kCursorQuery); at != std::string::npos;
         at = terminal_.find(kCursorQuery, at + 1))
        ++queries;
    for (; answered_queries_ < queries; ++answered_queries_)
        if (write(master_, kCursorAnswer.data(), kCursorAnswer.size()) < 0) break;
    return true;
}

bool ChildProcess::wait_for_terminal_output(std::string_view text, int timeout_ms) {
    const long long deadline = now_ms() + timeout_ms;
    while (terminal_.find(text) == std::string::npos) {
        if (now_ms() >= deadline) return false;
        collect(50);
    }
    return true;
}

void ChildProcess::send_signal(int signal) { kill(pid_, signal); }

bool ChildProcess::running() {
    collect(0);
    siginfo_t info{};
    // WNOWAIT leaves an exited child unreaped, so wait() can still fetch its status. si_pid stays
    // 0 while the child runs.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

void ChildProcess::resize_window(unsigned short rows, unsigned short cols) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

// Returns the raw waitpid status, or -1 at the deadline with the child left running.
int ChildProcess::wait(int timeout_ms) {
    const long long deadline = now_ms() + timeout_ms;
    int status = -1;
    for (;;) {
        // Reading between checks keeps the child from blocking on a full pipe or terminal.
        collect(20);
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (now_ms() >= deadline) return -1;
    }
    pid_ = -1;
    // What is still under way in the pipes and the terminal; a held error stream stays unread.
    while ((out_pipe_ >= 0 || (err_pipe_ >= 0 && !error_stream_held_)) && collect(1000)) {}
    // The slave held here means the terminal never reports its end, so it is drained until poll
    // finds nothing waiting.
    pollfd rest{master_, POLLIN, 0};
    while (master_ >= 0 && poll(&rest, 1, 0) > 0 && collect(0)) {}
    return status;
}

// A child that fills the terminal or a pipe stays blocked here until the deadline;
// read_rest_of_terminal() can fetch the terminal's output later.
int ChildProcess::wait_without_reading(int timeout_ms) {
    const long long deadline = now_ms() + timeout_ms;
    int status = -1;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
        if (now_ms() >= deadline) return -1;
        usleep(10000);
    }
    pid_ = -1;
    return status;
}

void ChildProcess::read_rest_of_terminal() {
    pollfd rest{master_, POLLIN, 0};
    while (master_ >= 0 && poll(&rest, 1, 0) > 0 && collect(0)) {}
}

TempDirectory::TempDirectory() {
    char pattern[] = "/tmp/frame_test.XXXXXX";
    if (!mkdtemp(pattern)) fail("mkdtemp");
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // Without its owner permissions the directory could not be listed or emptied, so they are
    // restored before removal.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// The file holds its own name, so its contents still identify it after a rename.
void TempDirectory::create_file(const std::string& name) const { std::ofstream(path_ + "/" + name) << name; }

std::vector<std::string> TempDirectory::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    // Directory iteration has no defined order; sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string TempDirectory::read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace frame_test
