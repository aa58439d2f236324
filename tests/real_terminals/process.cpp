/*
 * Starts child processes and waits for them by polling, so that a hung child cannot hang the
 * tests. Background programs and run() share one spawn helper, and the timed waits go through
 * wait_until. A child's pid stays reserved until waitpid collects it, so the code signals a child
 * only while it is uncollected.
 */
#include "real_terminals/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace real_terminals {

namespace {

// Compares names up to the '=', so a change "DISPLAY=:5" drops an inherited "DISPLAY=:0" and is
// then appended itself.
std::vector<std::string> merged_environment(const Environment& changes) {
    std::vector<std::string> merged;
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
        const std::string inherited = *entry;
        bool replaced = false;
        for (const std::string& change : changes) replaced = replaced || name_of(change) == name_of(inherited);
        if (!replaced) merged.push_back(inherited);
    }
    merged.insert(merged.end(), changes.begin(), changes.end());
    return merged;
}

// The result points into the strings' own buffers and ends with the null that exec expects; the
// strings must outlive it unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Starts argv[0] (looked up in PATH) with standard input from /dev/null, standard output to
// `output` (or /dev/null when -1), standard error to /dev/null or kept.
pid_t spawn(const std::vector<std::string>& argv, const Environment& environment, int output, bool keep_errors,
            int pass_descriptor) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!keep_errors) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The duplicate at 3 does not inherit close-on-exec, so it stays open in the program while a
    // pipe made with O_CLOEXEC loses its original descriptors.
    if (pass_descriptor >= 0) posix_spawn_file_actions_adddup2(&actions, pass_descriptor, 3);
    std::vector<std::string> args = argv, env = merged_environment(environment);
    std::vector<char*> arg_pointers = pointers(args), env_pointers = pointers(env);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number, and pid holds a child only when that is 0.
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// Waits for the child's end for at most `limit`; its wait status, or -1.
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
    int status = -1;
    // WNOHANG makes waitpid return 0 while the child runs. Success collects the child, so its pid
    // must not be waited for or signalled afterwards.
    const bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
    return ended ? status : -1;
}

}  // namespace

Program::Program(const std::vector<std::string>& argv, const Environment& environment, int pass_descriptor)
    : pid_(spawn(argv, environment, -1, false, pass_descriptor)) {}

Program::~Program() {
    // running() also collects a child that has just ended, which keeps the signals below from
    // reaching a reused pid.
    if (!running()) return;
    kill(pid_, SIGTERM);
    if (wait_for(pid_, 2s) == -1) {
        // SIGKILL cannot be caught or ignored, so the wait without a limit can follow it.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool Program::running() {
    // Remembers the end, because a second waitpid on a collected pid would fail and look like a
    // running program.
    if (!ended_ && waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
    return !ended_;
}

Finished run(const std::vector<std::string>& argv, const Environment& environment, std::chrono::milliseconds limit) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = spawn(argv, environment, pipe_ends[1], true, -1);
    // While the parent held this write end, the reader would never see end of file.
    close(pipe_ends[1]);
    Finished finished;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd reader{pipe_ends[0], POLLIN, 0};
    // The short poll brings the loop back to the deadline even when the program prints nothing.
    while (std::chrono::steady_clock::now() < deadline && poll(&reader, 1, 20) >= 0) {
        // A hangup without data must reach read() too: its 0 is what ends the loop.
        if (!(reader.revents & (POLLIN | POLLHUP))) continue;
        char buffer[4096];
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        finished.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    // Closing the output comes slightly before the exit, so at least 100 ms remain for it: with 20
    // ms left of the limit, the wait is still 100 ms.
    const int status =
        wait_for(pid, std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
                          deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(100ms))));
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    } else if (WIFEXITED(status)) {
        // A child ended by a signal has no exit status and keeps the -1.
        finished.status = WEXITSTATUS(status);
    }
    return finished;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Tested before the clock, so even a limit of zero checks once.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::string wait_for_line(const std::string& path, std::chrono::milliseconds limit) {
    wait_until([&] { return read_file(path).ends_with('\n'); }, limit);
    return read_file(path);
}

}  // namespace real_terminals
