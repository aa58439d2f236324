// The frame's crash handler and its reports of allocations that cannot be met, through the
// frame test program's start routines that crash or run out of memory on purpose, each in a
// terminal.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/handed_back.h"
#include "last_resort.h"
#include "taken_log_name.h"

namespace {

using frame_test::ChildOptions;
using frame_test::ChildProcess;
using frame_test::kHandedBack;
using frame_test::kOutOfMemory;
using frame_test::LastResort;
using frame_test::occurrences;
using frame_test::program;
using frame_test::TempDirectory;
using frame_test::trace_line;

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
                         [](const auto& param_info) {
                             std::string name = param_info.param.routine;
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
                         [](const auto& param_info) { return std::string(param_info.param.label); });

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
