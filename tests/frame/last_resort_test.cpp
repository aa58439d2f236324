// The last-resort paths of the frame, through a test program whose start routines fail on
// purpose: the unrecoverable-error report and the crash handler, each in a terminal.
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

#include "child_process.h"
#include "crash_report.h"
#include "e2e/handed_back.h"
#include "failure_log.h"
#include "taken_log_name.h"

namespace {

using frame_test::ChildOptions;
using frame_test::ChildProcess;
using frame_test::TempDirectory;
using frame_test::as_logged;

constexpr const char* kTimeZone = "TZ=UTC+03:00";  // local time runs 3 hours behind UTC
constexpr std::time_t kTimeZoneOffset = -3 * 3600;
// Mouse reporting off, colours reset, the Alt mode restored: the last bytes of a hand-back.
constexpr const char* kHandedBack = "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?1036r";
constexpr const char* kOutOfMemory = "\r\nUnrecoverable error 9006: Out of memory\r\n";
// What the routine "unrecoverable" reports.
constexpr const char* kUnrecoverableReport =
    "\r\nUnrecoverable error 9012: Can't locate the starting procedure: 'MAIN'\r\n"
    "Called from SUBSTR(0)\n"
    "Called from MAIN(7) in frame_test_program\n";

std::string program() { return std::filesystem::canonical(FRAME_TEST_PROGRAM); }

std::string trace_line(int statement) {
    return "Called from MAIN(" + std::to_string(statement) + ") in frame_test_program";
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class LastResort : public testing::Test {
protected:
    ChildOptions options(const char* routine) { return ChildOptions{{program(), routine}, dir.path(), true, {}, {kTimeZone}}; }

    // The log holds one entry with the same report as the error stream.
    void expect_logged(const std::string& error_stream) {
        std::vector<std::string> entries = frame_test::log_entries(dir.read("vt_out.log"));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(frame_test::IsLogEntry(entries[0], program(), std::time(nullptr) + kTimeZoneOffset,
                                           as_logged(error_stream)));
    }

    TempDirectory dir;
};

// A standard error that takes nothing (a full pipe nobody reads) holds the report up: the
// terminal is handed back before it, not after.
TEST_F(LastResort, UnrecoverableErrorHandsTheTerminalBackBeforeAReportThatWaits) {
    ChildOptions options_blocked = options("unrecoverable");
    options_blocked.error_stream = ChildOptions::ErrorStream::full_pipe;
    ChildProcess child(options_blocked);
    const termios found = child.modes_at_start();
    ASSERT_TRUE(child.wait_for_terminal_output("\x1b[6n"));  // the terminal is taken over
    for (int waited = 0; waited < 3000 && child.terminal_modes().c_lflag != found.c_lflag; waited += 20)
        usleep(20000);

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
    for (int waited = 0; waited < 3000 && child.terminal_modes().c_lflag != found.c_lflag; waited += 20)
        usleep(20000);
    ASSERT_TRUE(child.running());

    child.send_signal(GetParam());
    int status = child.wait(2000);

    ASSERT_NE(status, -1) << "still waiting for its stream";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakWhileTheReportWaits, testing::Values(SIGINT, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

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

// The data address the dump gives beside the instruction's.
enum class DataAddress { none, null, somewhere };

struct FaultCase {
    const char* routine;
    int signal;
    int statement;
    const char* instruction_bytes;  // what the faulting instruction starts with, when known
    std::size_t frames;             // at least
    DataAddress data;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.routine; }

class Fault : public LastResort, public testing::WithParamInterface<FaultCase> {};

TEST_P(Fault, IsDumpedAndLoggedThenEndsTheProcessWithItsSignal) {
    const FaultCase& c = GetParam();
    ChildProcess child(options(c.routine));
    const termios& found = child.modes_at_start();
    int status = child.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    frame_test::Dump dump = frame_test::read_crash_report(child.error_output(), trace_line(c.statement));
    EXPECT_EQ(dump.code, static_cast<std::uint64_t>(c.signal));
    EXPECT_TRUE(dump.instruction_bytes.starts_with(c.instruction_bytes)) << dump.instruction_bytes;
    EXPECT_TRUE(dump.in_module(program(), dump.rip)) << std::hex << dump.rip;
    ASSERT_GE(dump.frame_rips.size(), c.frames);
    EXPECT_EQ(dump.frame_rips[0], dump.rip);
    EXPECT_EQ(dump.address, dump.rip) << "the exception address is the instruction's";
    switch (c.data) {
        case DataAddress::none: EXPECT_FALSE(dump.data_address); break;
        case DataAddress::null: EXPECT_EQ(dump.data_address, 0u); break;
        case DataAddress::somewhere:
            ASSERT_TRUE(dump.data_address);
            EXPECT_NE(*dump.data_address, 0u);
            EXPECT_NE(*dump.data_address, dump.rip);
            break;
    }
    expect_logged(child.error_output());
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
    EXPECT_TRUE(child.terminal_output().ends_with(kHandedBack));
}

INSTANTIATE_TEST_SUITE_P(Routines, Fault,
                         testing::Values(FaultCase{"null-pointer", SIGSEGV, 3, "", 2, DataAddress::null},
                                         // Only the alternate stack leaves room for the handler.
                                         FaultCase{"stack-overflow", SIGSEGV, 4, "", 20, DataAddress::somewhere},
                                         FaultCase{"illegal-instruction", SIGILL, 5, "0F 0B", 2, DataAddress::none},
                                         FaultCase{"divide-by-zero", SIGFPE, 6, "", 2, DataAddress::none},
                                         FaultCase{"bus-error", SIGBUS, 8, "", 2, DataAddress::somewhere}),
                         [](const auto& info) {
                             std::string name = info.param.routine;
                             std::erase(name, '-');
                             return name;
                         });

// A standard error that takes nothing (a full pipe nobody reads) holds the crash report up for
// a while only: the process still ends by its fault, the log and the terminal seen to.
TEST_F(LastResort, CrashReportGivesUpOnAStreamThatTakesNothing) {
    ChildOptions options_blocked = options("null-pointer");
    options_blocked.error_stream = ChildOptions::ErrorStream::full_pipe;
    ChildProcess child(options_blocked);
    const termios found = child.modes_at_start();
    int status = child.wait(10000);

    ASSERT_NE(status, -1) << "still waiting for its stream";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(frame_test::log_entries(dir.read("vt_out.log")).size(), 1u);
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
}

class CrashWithTheLogNameTaken : public LastResort, public testing::WithParamInterface<frame_test::TakenLogName> {};

TEST_P(CrashWithTheLogNameTaken, ReportsWithoutWritingThroughIt) {
    TempDirectory outside;
    GetParam().take(dir.path(), outside.path());
    const std::string here = frame_test::describe_entries(dir.path());
    const std::string there = frame_test::describe_entries(outside.path());

    ChildProcess child(options("null-pointer"));
    int status = child.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    frame_test::read_crash_report(child.error_output(), trace_line(3));
    EXPECT_EQ(frame_test::describe_entries(dir.path()), here);
    EXPECT_EQ(frame_test::describe_entries(outside.path()), there);
}

INSTANTIATE_TEST_SUITE_P(Entries, CrashWithTheLogNameTaken, testing::ValuesIn(frame_test::taken_log_names()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(LastResort, FaultSignalFromOutsideRestoresTheTerminalTakenOver) {
    ChildProcess child(options("print-and-wait"));
    const termios& found = child.modes_at_start();
    ASSERT_TRUE(child.wait_for_terminal_output("ready"));
    EXPECT_EQ(child.terminal_modes().c_lflag & (ICANON | ECHO), 0u) << "the program holds the terminal";

    child.send_signal(SIGBUS);
    int status = child.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGBUS);
    frame_test::Dump dump = frame_test::read_crash_report(child.error_output(), trace_line(9));
    EXPECT_EQ(dump.code, static_cast<std::uint64_t>(SIGBUS));
    EXPECT_EQ(dump.address, dump.rip);  // where the signal found the process
    EXPECT_FALSE(dump.data_address) << "a signal sent from outside is about no memory";
    expect_logged(child.error_output());
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
    EXPECT_TRUE(child.terminal_output().ends_with(kHandedBack));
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
                         [](const auto& info) {
                             const int signal = info.param;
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

// An allocation failure is an unrecoverable error, reported like any other, not an abort.
TEST_F(LastResort, AllocationFailureIsAnUnrecoverableError) {
    ChildProcess child(options("out-of-memory"));
    const termios& found = child.modes_at_start();
    int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(child.error_output(), kOutOfMemory + trace_line(11) + "\n");
    expect_logged(child.error_output());
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
}

// A window made huge in the middle of a run under a memory limit: the screen model may not be
// able to take the new size. Whatever comes of it, one report at most, on the error stream and
// in the log, and the terminal handed back. (The sanitized run leaves it out: its shadow memory
// does not fit under the limit.)
TEST_F(LastResort, AllocationFailureOnAHugeWindowReportsOnceAtMost) {
    ChildOptions limited = options("print-after-go");
    limited.address_space_limit = rlim_t{256} << 20;
    ChildProcess child(limited);
    const termios& found = child.modes_at_start();
    ASSERT_TRUE(child.wait_for_terminal_output("ready"));

    child.resize_window(30000, 30000);
    dir.create_file("go");
    int status = child.wait();

    EXPECT_LE(occurrences(child.error_output(), "Unrecoverable error"), 1u);
    EXPECT_LE(frame_test::log_entries(dir.read("vt_out.log")).size(), 1u);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 1) {
        EXPECT_EQ(child.error_output(), kOutOfMemory + trace_line(13) + "\n");
        expect_logged(child.error_output());
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(child.error_output(), "");
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/vt_out.log"));
    }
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
    [](const auto& info) {
        std::string name = info.param.routine;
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


// A crash inside a report, on a call trace that points nowhere: the unrecoverable-error report
// is cut short there and the process ends with status 1, with no crash report after it; a crash
// inside the crash handler's report ends the process by its signal. The terminal is handed
// back either way.
TEST_F(LastResort, CrashInsideTheUnrecoverableReportEndsItWithoutASecondReport) {
    ChildProcess child(options("unrecoverable-in-a-broken-trace"));
    const termios& found = child.modes_at_start();
    int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(child.error_output(), "\r\nUnrecoverable error 9012: Can't locate the starting procedure: 'MAIN'\r\n");
    EXPECT_EQ(occurrences(dir.read("vt_out.log"), "Application Internal Error"), 1u);
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
    EXPECT_TRUE(child.terminal_output().ends_with(kHandedBack));
}

TEST_F(LastResort, CrashInsideTheCrashReportStillHandsTheTerminalBack) {
    ChildProcess child(options("null-pointer-in-a-broken-trace"));
    const termios& found = child.modes_at_start();
    int status = child.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(occurrences(child.error_output(), "Unrecoverable error 6005"), 1u);
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), child.terminal_output()));
    EXPECT_TRUE(child.terminal_output().ends_with(kHandedBack));
}

}  // namespace
