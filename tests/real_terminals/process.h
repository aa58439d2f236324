// Other programs that the real-terminal tests drive (Xvfb, xterm, xdotool, tmux): started in the
// background and ended by their own process id, or run to their end with their output read.
// Every wait has a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace real_terminals {

using namespace std::chrono_literals;

// "NAME=value" entries that replace or add to the inherited environment.
using Environment = std::vector<std::string>;

// A program running in the background, killed (by its id) when the object goes unless it has
// ended. Its standard output and error go to /dev/null.
class Program {
public:
    // `pass_descriptor`, when not -1, becomes the program's descriptor 3.
    Program(const std::vector<std::string>& argv, const Environment& environment, int pass_descriptor = -1);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    bool running();

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

struct Finished {
    int status = -1;     // the exit status, or -1 when it did not exit within the time
    std::string output;  // standard output
};

// Runs a program to its end (killed after `limit`); standard error stays the test's own.
Finished run(const std::vector<std::string>& argv, const Environment& environment = {},
             std::chrono::milliseconds limit = 10s);

// Checks `condition` every 20 ms until it holds (true) or `limit` has passed (false).
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// A file's contents, empty when it is missing.
std::string read_file(const std::string& path);

// The file's contents once they end with a line break, as a line written whole does; what there
// is when `limit` has passed.
std::string wait_for_line(const std::string& path, std::chrono::milliseconds limit = 10s);

}  // namespace real_terminals
