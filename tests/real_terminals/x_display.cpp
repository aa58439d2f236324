/*
 * Provides a virtual X display and runs terminal programs on it, with xdotool supplying keys,
 * pointer moves and window searches. The server picks its own display number and reports it
 * through a pipe, and everything else depends on that name, so construction blocks until it
 * arrives or fails. A terminal gets the name through DISPLAY and is ready for keys once its window
 * shows.
 */
#include "real_terminals/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace real_terminals {

namespace {

// Reads the display number that Xvfb writes to the pipe once it accepts connections.
std::string display_number_from(int pipe, std::chrono::milliseconds limit) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd reader{pipe, POLLIN, 0};
        // Nothing yet: a silent server costs 50 ms a round, and the deadline is checked again.
        if (poll(&reader, 1, 50) <= 0) continue;
        char c;
        // End of file means that the server closed its end before finishing the line, so waiting
        // longer is pointless.
        if (read(pipe, &c, 1) != 1) break;
        // Only the line break proves the number whole: "1" could be the start of "12".
        if (c == '\n') return number;
        number += c;
    }
    throw std::runtime_error("Xvfb gave no display number");
}

}  // namespace

XDisplay::XDisplay() {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // The 3 after -displayfd is the descriptor at which Program places the pipe's write end.
    server_ = std::make_unique<Program>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"},
        Environment{}, pipe_ends[1]);
    // With the parent's copy closed, a server that dies early shows up as end of file instead of
    // using up the 20 seconds.
    close(pipe_ends[1]);
    // The pipe's ends are plain descriptors that no destructor closes, so the failure path closes
    // the read end itself.
    try {
        name_ = ":" + display_number_from(pipe_ends[0], 20s);
    } catch (...) {
        close(pipe_ends[0]);
        throw;
    }
    close(pipe_ends[0]);
}

void XDisplay::type_keys(const std::string& keys) const { run({"xdotool", "key", keys}, {"DISPLAY=" + name_}); }

void XDisplay::move_pointer(int x, int y) const {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, {"DISPLAY=" + name_});
}

// xdotool prints an id for each match, so empty output means no visible window yet.
bool XDisplay::has_window_of(pid_t pid) const {
    return !run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, {"DISPLAY=" + name_})
                .output.empty();
}

namespace {

// -e must be the last option: the terminal takes everything behind it as the command.
std::vector<std::string> terminal_command(const std::string& program, const std::vector<std::string>& command) {
    std::vector<std::string> argv = {program, "-geometry", "80x24+0+0", "-e"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

Environment with_display(Environment environment, const XDisplay& display) {
    environment.push_back("DISPLAY=" + display.name());
    return environment;
}

}  // namespace

XTerminal::XTerminal(const XDisplay& display, const std::string& program, const std::vector<std::string>& command,
                     const Environment& environment)
    : display_(display), terminal_(terminal_command(program, command), with_display(environment, display)) {}

// Also stops waiting when the terminal ends, since its window can then no longer come; the second
// check tells that case from success.
bool XTerminal::wait_for_window(std::chrono::milliseconds limit) {
    const bool shown =
        wait_until([&] { return !terminal_.running() || display_.has_window_of(terminal_.pid()); }, limit);
    if (!shown || !terminal_.running()) return false;
    // The window sits at the top left corner (+0+0), so this point falls inside it. Without a
    // window manager, keys go to the window under the pointer.
    display_.move_pointer(100, 100);
    return true;
}

}  // namespace real_terminals
