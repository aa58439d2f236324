// The last-resort paths of the frame, through a test program whose start routines fail on
// purpose: the unrecoverable-error report and the signals that end the process, each in a
// terminal. The crashes and impossible allocations are in the crash lane.
#include "last_resort.h"

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/handed_back.h"

namespace {

using frame_test::ChildOptions;
using frame_test::ChildProcess;
using frame_test::kHandedBack;
using frame_test::kOutOfMemory;
using frame_test::kUnrecoverableReport;
using frame_test::LastResort;
using frame_test::occurrences;
using frame_test::trace_line;

// A standard error that takes nothing (a full pipe nobody reads) holds the report up: the
// terminal is handed back before it, not after.
TEST_F(LastResort, UnrecoverableErrorHandsTheTerminalBackBeforeAReportThatWaits) {
    ChildOptions options_blocked = options("unrecoverable");
    options_blocked.error_stream = ChildOptions::ErrorStream::full_pipe;
    ChildProcess child(options_blocked);
    const termios found = child.modes_at_start();
    ASSERT_TRUE(child.wait_for_terminal_output("\x1b[6n"));  // the terminal is taken over
    for (int waited = 0; waited < 3000 && child.terminal_modes().c_lflag != found.c_lflag; waited += 20) usleep(20000);

    EXPECT_TRUE(child.running()) << "the report should wait for its stream";
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
    child.read_error_stream();
    int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(child.error_output(), kUnrecoverableReport);
}

// A break while the report waits for its stream, the terminal handed back: the process ends at
// once with the report's status, not by the signal.
class BreakWhileTheReportWaits : public LastResort, public testing::WithParamInterface<int> {};

TEST_P(BreakWhileTheReportWaits, EndsWithStatusOne) {
    ChildOptions options_blocked = options("unrecoverable");
    options_blocked.error_stream = ChildOptions::ErrorStream::full_pipe;
    ChildProcess child(options_blocked);
    const termios found = child.modes_at_start();
    ASSERT_TRUE(child.wait_for_terminal_output("\x1b[6n"));
    for (int waited = 0; waited < 3000 && child.terminal_modes().c_lflag != found.c_lflag; waited += 20) usleep(20000);
    ASSERT_TRUE(child.running());

    child.send_signal(GetParam());
    int status = child.wait(2000);

    ASSERT_NE(status, -1) << "still waiting for its stream";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakWhileTheReportWaits, testing::Values(SIGINT, SIGQUIT),
                         [](const auto& param_info) { return std::string(sigabbrev_np(param_info.param)); });

// An exception nobody catches gets the unrecoverable-error report, not the runtime's abort.
TEST_F(LastResort, UncaughtExceptionIsAnUnrecoverableError) {
    ChildProcess child(options("uncaught-exception"));
    const termios& found = child.modes_at_start();
    int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(child.error_output(),
              "\r\nUnrecoverable error 9011: Uncaught exception: thrown on purpose\r\n" + trace_line(18) + "\n");
    expect_logged(child.error_output());
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
}

TEST_F(LastResort, UnrecoverableErrorReportsHandsTheTerminalBackAndExitsWithOne) {
    ChildProcess child(options("unrecoverable"));
    const termios& found = child.modes_at_start();
    int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(child.error_output(), kUnrecoverableReport);
    expect_logged(kUnrecoverableReport);
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
}

// Every signal whose default action ends the process hands the terminal back first (colours,
// mouse reporting, modes), then ends it with that signal.
class EndingSignal : public LastResort, public testing::WithParamInterface<int> {};

TEST_P(EndingSignal, HandsTheTerminalBackThenEndsTheProcess) {
    ChildProcess child(options("print-and-wait"));
    const termios& found = child.modes_at_start();
    ASSERT_TRUE(child.wait_for_terminal_output("ready"));

    child.send_signal(GetParam());
    int status = child.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
    EXPECT_TRUE(child.terminal_output().ends_with(kHandedBack));
}

// The real-time signals have no fixed numbers and no names of their own.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         testing::Values(SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGABRT, SIGXCPU, SIGVTALRM,
                                         SIGRTMIN, SIGRTMIN + 5, SIGRTMAX),
                         [](const auto& param_info) {
                             const int signal = param_info.param;
                             if (signal >= SIGRTMIN) return "RTMIN" + std::to_string(signal - SIGRTMIN);
                             return std::string(sigabbrev_np(signal));
                         });

// A terminal that stops reading blocks the program in a write; a terminating signal must still
// end it at once, its hand-back never waiting on the terminal. What the terminal still had to
// show gives way to the resets, so they are there when it reads again.
TEST_F(LastResort, TerminatingSignalEndsAProgramBlockedOnTheTerminal) {
    ChildProcess child(options("print-forever"));
    const termios& found = child.modes_at_start();
    ASSERT_TRUE(child.wait_for_terminal_output("ready"));
    ASSERT_EQ(child.wait_without_reading(1000), -1);  // the terminal's buffer fills up meanwhile

    child.send_signal(SIGTERM);
    int status = child.wait_without_reading(2000);

    ASSERT_NE(status, -1) << "still blocked";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    child.read_rest_of_terminal();
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
    EXPECT_TRUE(child.terminal_output().ends_with(kHandedBack));
}

// Unrecoverable errors met just after the window changed its size, with every allocation
// refused from then on: the report neither takes the new size nor starts again while it is
// given, and memory that ran out is reported without any allocation at all.
struct MemoryGoneCase {
    const char* routine;
    std::string report;
};

void PrintTo(const MemoryGoneCase& c, std::ostream* os) { *os << c.routine; }

class MemoryGone : public LastResort, public testing::WithParamInterface<MemoryGoneCase> {};

TEST_P(MemoryGone, ReportsOnceAndHandsTheTerminalBack) {
    ChildProcess child(options(GetParam().routine));
    const termios& found = child.modes_at_start();
    int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(child.error_output(), GetParam().report);
    expect_logged(GetParam().report);
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
    EXPECT_EQ(occurrences(child.terminal_output(), "\x1b[6n"), 1u) << "the report asked for the new window";
    EXPECT_TRUE(child.terminal_output().ends_with(kHandedBack));
}

INSTANTIATE_TEST_SUITE_P(
    Routines, MemoryGone,
    testing::Values(MemoryGoneCase{"out-of-memory-after-resize", kOutOfMemory + trace_line(14) + "\n"},
                    MemoryGoneCase{"unrecoverable-after-resize",
                                   "\r\nUnrecoverable error 9012: Can't locate the starting procedure: 'MAIN'\r\n" +
                                       trace_line(15) + "\n"}),
    [](const auto& param_info) {
        std::string name = param_info.param.routine;
        std::erase(name, '-');
        return name;
    });

// Memory that runs out while the writer takes the terminal over (a window too big for the
// allocations allowed), after the terminal's modes and mouse reporting were changed.
TEST_F(LastResort, MemoryFailureBeforeTheWriterIsCompleteHandsTheTerminalBack) {
    ChildOptions large_window = options("print-and-wait");
    large_window.rows = 500;
    large_window.cols = 500;
    large_window.environment.push_back("FRAME_TEST_LARGEST_ALLOCATION=100000");
    ChildProcess child(large_window);
    const termios& found = child.modes_at_start();
    int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(child.error_output(), kOutOfMemory);
    expect_logged(kOutOfMemory);
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
    EXPECT_TRUE(child.terminal_output().ends_with(kHandedBack));
}

}  // namespace
