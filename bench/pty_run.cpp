/*
 * Runs one command in a new pseudo-terminal, drains its output until the terminal closes or stays
 * silent for a minute, then collects time, memory and exit status. The child starts the command
 * through the peak-rss program, whose figure comes back over a pipe, while the parent answers
 * cursor position queries.
 */
#include "pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// Finds the cursor position query, also when it arrives split over two reads.
class CursorQueryWatch {
public:
    bool seen_in(std::string_view chunk) {
        // Joins the last three bytes of the previous read to the first three of this one: ESC [
        // followed by 6n gives the whole query.
        const std::string seam = tail_ + std::string(chunk.substr(0, kQuery.size() - 1));
        const bool found = chunk.find(kQuery) != std::string_view::npos || seam.find(kQuery) != std::string::npos;
        tail_ = std::string(chunk.substr(chunk.size() - std::min(chunk.size(), kQuery.size() - 1)));
        return found;
    }

private:
    static constexpr std::string_view kQuery = "\x1b[6n";
    std::string tail_;
};

// The command runs under the peak-rss program, which reports its peak on `rss_fd` as fd 3.
[[noreturn]] void exec_child(const PtyRun& run, int rss_fd) {
    if (chdir(run.directory.c_str()) != 0) _exit(126);
    if (dup2(rss_fd, 3) < 0) _exit(126);
    // Only standard input is replaced; the pseudo-terminal stays the controlling terminal, so
    // /dev/tty still reaches it.
    if (!run.input.empty()) {
        const int in = open(run.input.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(126);
        close(in);
    }
    std::vector<char*> argv{const_cast<char*>(PEAK_RSS)};
    for (const std::string& word : run.argv) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace

PtyResult run_in_pty(const PtyRun& run) {
    int master = -1, rss_pipe[2];
    if (pipe2(rss_pipe, O_CLOEXEC) != 0) return {};
    winsize size{static_cast<unsigned short>(run.rows), static_cast<unsigned short>(run.cols), 0, 0};
    const auto start = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return {};
    if (pid == 0) exec_child(run, rss_pipe[1]);
    // With the parent's write end closed, the later read meets end of file, instead of blocking,
    // when the child exits without reporting a peak.
    close(rss_pipe[1]);

    PtyResult result;
    // Reports the cursor at the bottom row, first column: ESC [24;1R for 24 rows.
    const std::string answer = "\x1b[" + std::to_string(run.rows) + ";1R";
    CursorQueryWatch watch;
    static char buffer[1 << 16];
    for (;;) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 60000) <= 0) break;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once every holder of the terminal has gone
        result.bytes += static_cast<std::size_t>(n);
        if (watch.seen_in(std::string_view(buffer, static_cast<std::size_t>(n))))
            (void)!write(master, answer.data(), answer.size());
    }
    int status = 0;
    rusage usage{};
    // The usage includes descendants the child has waited for, so the command's CPU time counts
    // although peak-rss stands between.
    wait4(pid, &status, 0, &usage);
    result.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    auto ms_of = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000;
    };
    result.cpu_ms = ms_of(usage.ru_utime) + ms_of(usage.ru_stime);
    char peak[32] = {};
    if (read(rss_pipe[0], peak, sizeof peak - 1) > 0) result.peak_rss_kib = std::atol(peak);
    close(rss_pipe[0]);
    result.exited_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    close(master);
    return result;
}

}  // namespace bench
