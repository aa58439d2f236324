// Runs a program of the build as a child process the way the frame tests need it: inside a
// pseudo-terminal of its own, or with no controlling terminal at all.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame_test {

struct ChildOptions {
    std::vector<std::string> argv;
    std::string directory;
    // In a pseudo-terminal that is the child's controlling terminal (standard input and output);
    // otherwise in a session of its own without any terminal, standard input from /dev/null.
    bool in_terminal = true;
    std::optional<uid_t> user;             // run as this user and its group of the same number
    std::vector<std::string> environment;  // "NAME=value" entries added to the inherited ones
    // Standard error: a pipe the test reads, a pipe whose reading end is already closed, a pipe
    // already full that the test reads only once told to (read_error_stream), or no
    // descriptor 2 at all.
    enum class ErrorStream { pipe, broken_pipe, full_pipe, closed };
    ErrorStream error_stream = ErrorStream::pipe;
    bool ignore_broken_pipe_signal = false;       // SIGPIPE ignored when the program starts
    std::optional<rlim_t> address_space_limit{};  // RLIMIT_AS of the child, in bytes
    unsigned short rows = 24, cols = 80;          // the terminal's window at the start
};

class ChildProcess {
public:
    explicit ChildProcess(const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The terminal's modes before the child started, and now (in a terminal only).
    const termios& modes_at_start() const { return modes_at_start_; }
    termios terminal_modes() const;
    // Collects output until `text` has reached the terminal or the time is up.
    bool wait_for_terminal_output(std::string_view text, int timeout_ms = 10000);
    void send_signal(int signal);
    // Whether the child still runs, without waiting.
    bool running();
    // Starts reading a full standard error (ErrorStream::full_pipe); what filled it is dropped.
    void read_error_stream() { error_stream_held_ = false; }
    // Gives the terminal a new window size; the child gets its SIGWINCH from the terminal.
    void resize_window(unsigned short rows, unsigned short cols);
    // Collects output until the child has ended; its wait status, or -1 when the time ran out.
    int wait(int timeout_ms = 20000);
    // Waits for the end without reading the terminal, as one that stopped reading; the wait
    // status, or -1 when the child still runs after the time.
    int wait_without_reading(int timeout_ms);
    // Reads what the terminal still holds, as one that starts reading again.
    void read_rest_of_terminal();

    // Bytes written to the terminal, to standard output (without a terminal) and to standard error.
    const std::string& terminal_output() const { return terminal_; }
    const std::string& standard_output() const { return out_; }
    const std::string& error_output() const { return err_; }

private:
    bool collect(int timeout_ms);  // false when nothing more can come

    pid_t pid_ = -1;
    int master_ = -1, slave_ = -1;  // the terminal's two sides; the slave is held for its modes
    termios modes_at_start_{};
    int out_pipe_ = -1, err_pipe_ = -1;
    std::string terminal_, out_, err_;
    std::size_t answered_queries_ = 0;
    bool error_stream_held_ = false;
    std::size_t error_stream_filler_ = 0;  // bytes that filled the pipe, still to be dropped
};

// A fresh directory, removed with everything in it at the end.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }
    void create_file(const std::string& name) const;
    std::vector<std::string> names() const;  // sorted
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace frame_test
