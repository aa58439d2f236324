// The product program from outside: exit status, its command line, and the report when no
// terminal can be had.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "failure_log.h"
#include "taken_log_name.h"

namespace {

using frame_test::ChildOptions;
using frame_test::ChildProcess;
using frame_test::TempDirectory;

constexpr const char* kTimeZone = "TZ=UTC-05:30";  // local time runs 5:30 ahead of UTC
constexpr std::time_t kTimeZoneOffset = 5 * 3600 + 30 * 60;
constexpr uid_t kNobody = 65534;
const std::string kNoConsoleReport = "\r\nUnrecoverable error 10001: Can't allocate console\r\n";
const std::vector<std::string> kPictures = {"FOTOS_12_345678.JPG", "IMG_0001.JPG"};

std::string program() { return std::filesystem::canonical(FOTOREN_BINARY); }

class Program : public testing::Test {
protected:
    void SetUp() override {
        for (const std::string& name : kPictures) dir.create_file(name);
    }

    // Without any terminal: a session of its own, no tty on any standard stream.
    int run_detached(std::optional<uid_t> user = {}) {
        ChildProcess child(ChildOptions{{program()}, dir.path(), false, user, {kTimeZone}});
        int status = child.wait();
        out = child.standard_output();
        err = child.error_output();
        return status;
    }

    TempDirectory dir;
    std::string out, err;
};

// A command line it does not understand is refused before anything happens (the command-line
// end-to-end tests hold the cases): status 2, nothing renamed.
TEST_F(Program, WithoutArgumentsRenamesAndWithUnknownOnesRefuses) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{{"--help", "*.JPG", "", "-1"}, 2, kPictures},
                          Case{{}, 0, std::vector<std::string>{"01JPG", "12345678.JPG"}}}) {
        std::vector<std::string> argv = {program()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess child(ChildOptions{argv, dir.path(), true, {}, {}});
        int status = child.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        if (c.status == 0) {
            EXPECT_EQ(child.error_output(), "");
        }
        EXPECT_EQ(dir.names(), c.names);
    }
}

TEST_F(Program, WithoutATerminalReportsAppendsToTheLogAndRenamesNothing) {
    for (int run = 0; run < 2; ++run) {
        int status = run_detached();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(err, kNoConsoleReport);
        EXPECT_EQ(out, "");
    }
    std::vector<std::string> expected = kPictures;
    expected.push_back("vt_out.log");
    EXPECT_EQ(dir.names(), expected);

    std::vector<std::string> entries = frame_test::log_entries(dir.read("vt_out.log"));
    ASSERT_EQ(entries.size(), 2u);
    for (const std::string& entry : entries)
        EXPECT_TRUE(frame_test::is_log_entry(entry, program(), std::time(nullptr) + kTimeZoneOffset,
                                             "Unrecoverable error 10001: Can't allocate console\r\n"));
}

TEST_F(Program, InAReadOnlyDirectoryReportsWithoutTheLog) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // The superuser may write anywhere; the run goes to an ordinary user then.
    int status = run_detached(geteuid() == 0 ? std::optional<uid_t>(kNobody) : std::nullopt);

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, kNoConsoleReport);
    EXPECT_EQ(out, "");
    EXPECT_EQ(dir.names(), kPictures);
}

// The failure log holds the report's entry and nothing else.
void expect_one_log_entry(const TempDirectory& dir, const std::string& program, const std::string& report) {
    const std::string log = dir.read("vt_out.log");
    std::vector<std::string> entries = frame_test::log_entries(log);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], log);
    EXPECT_TRUE(frame_test::is_log_entry(entries[0], program, std::time(nullptr) + kTimeZoneOffset, report));
}

// With standard error closed the failure log would be opened as descriptor 2 and get the report
// twice, once as the error stream.
TEST_F(Program, WithStandardErrorClosedLogsTheReportOnce) {
    ChildOptions options{{program()}, dir.path(), false, {}, {kTimeZone}};
    options.error_stream = ChildOptions::ErrorStream::closed;
    ChildProcess child(options);
    int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    expect_one_log_entry(dir, program(), "Unrecoverable error 10001: Can't allocate console\r\n");
}

struct BrokenPipeCase {
    const char* label;
    bool in_terminal;
    bool inherited_ignore;
};
void PrintTo(const BrokenPipeCase& c, std::ostream* os) { *os << c.label; }

class ReportToABrokenPipe : public Program, public testing::WithParamInterface<BrokenPipeCase> {};

// The write fails and the report goes on: the log still gets it, and the exit status is 1, not
// the broken-pipe signal.
TEST_P(ReportToABrokenPipe, IsAFailedWrite) {
    const BrokenPipeCase& c = GetParam();
    // Without a terminal the product program fails to start; in one, a test routine fails.
    const std::string failing = c.in_terminal ? std::filesystem::canonical(FRAME_TEST_PROGRAM).string() : program();
    std::vector<std::string> argv = {failing};
    if (c.in_terminal) argv.push_back("unrecoverable");
    ChildOptions options{argv, dir.path(), c.in_terminal, {}, {kTimeZone}};
    options.error_stream = ChildOptions::ErrorStream::broken_pipe;
    options.ignore_broken_pipe_signal = c.inherited_ignore;
    ChildProcess child(options);
    int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "");
    EXPECT_EQ(WEXITSTATUS(status), 1);
    expect_one_log_entry(dir, failing,
                         c.in_terminal ? "Unrecoverable error 9012: Can't locate the starting procedure: 'MAIN'\r\n"
                                         "Called from SUBSTR(0)\r\nCalled from MAIN(7) in frame_test_program\r\n"
                                       : "Unrecoverable error 10001: Can't allocate console\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportToABrokenPipe,
                         testing::Values(BrokenPipeCase{"WithoutATerminal", false, false},
                                         BrokenPipeCase{"WithoutATerminalSignalIgnoredBefore", false, true},
                                         BrokenPipeCase{"InATerminal", true, false},
                                         BrokenPipeCase{"InATerminalSignalIgnoredBefore", true, true}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// A refused command line whose complaint meets a broken pipe still ends with its own status.
TEST_F(Program, RefusalToABrokenPipeEndsWithStatusTwo) {
    ChildOptions options{{program(), "-x"}, dir.path(), true, {}, {}};
    options.error_stream = ChildOptions::ErrorStream::broken_pipe;
    ChildProcess child(options);
    int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "");
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(dir.names(), kPictures);
}

class ProgramWithTheLogNameTaken : public Program, public testing::WithParamInterface<frame_test::TakenLogName> {};

TEST_P(ProgramWithTheLogNameTaken, ReportsWithoutWritingThroughIt) {
    TempDirectory outside;
    GetParam().take(dir.path(), outside.path());
    const std::string here = frame_test::describe_entries(dir.path());
    const std::string there = frame_test::describe_entries(outside.path());

    int status = run_detached();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, kNoConsoleReport);
    EXPECT_EQ(frame_test::describe_entries(dir.path()), here);
    EXPECT_EQ(frame_test::describe_entries(outside.path()), there);
}

INSTANTIATE_TEST_SUITE_P(Entries, ProgramWithTheLogNameTaken, testing::ValuesIn(frame_test::taken_log_names()),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
