// The last-resort reports of the Windows build under Wine: a start routine that crashes reaches
// the unhandled-exception filter, and one that fails writes the unrecoverable-error report.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "crash_report.h"
#include "failure_log.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using wine_e2e::read_file;

namespace {

using wine_e2e::kWindowsBuild;
const fs::path kWork = FRAME_WINE_WORK;
const fs::path kCrashProgram = kWindowsBuild / "tests/win/crash_program.exe";
const fs::path kLauncher = kWindowsBuild / "tests/win/launcher.exe";

// Local time now, as seconds since the epoch read in local time.
std::time_t local_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return now + local.tm_gmtoff;
}

class WineLastResort : public wine_e2e::WineSuite {
protected:
    static void SetUpTestSuite() { start_session(kWork, {"tests/win/crash_program.exe", "tests/win/launcher.exe"}); }

    void SetUp() override {
        WineSuite::SetUp();
        if (HasFatalFailure()) return;
        folder_ = kWork / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    // Runs the routine in a console without a window; its exit code.
    int run(const std::string& routine) {
        return session_->run(kLauncher,
                             {wine_e2e::windows_path(kCrashProgram), routine, wine_e2e::windows_path(folder_)},
                             folder_ / "wine.log");
    }

    std::string error_stream() const { return read_file(folder_ / "err.txt"); }

    void expect_logged(const std::string& report) const {
        std::vector<std::string> entries = frame_test::log_entries(read_file(folder_ / "vt_out.log"));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(frame_test::is_log_entry(entries[0], wine_e2e::windows_path(fs::canonical(kCrashProgram)),
                                             local_now(), report));
    }

    fs::path folder_;
};

TEST_F(WineLastResort, AccessViolationReachesTheFilterThenThePlatformEndsTheProcess) {
    const int code = run("access-violation");

    EXPECT_EQ(code, 0xC0000005 & 0xFF) << "the exit code is the exception code's low byte";
    const std::string report = error_stream();
    frame_test::Dump dump = frame_test::read_crash_report(report, "Called from MAIN(3) in crash_program");
    EXPECT_EQ(dump.code, 0xC0000005u);
    EXPECT_EQ(dump.address, dump.rip);
    EXPECT_EQ(dump.data_address, 0u) << "the null pointer read";
    EXPECT_TRUE(dump.instruction_bytes.starts_with("8B")) << "a load: " << dump.instruction_bytes;
    EXPECT_TRUE(dump.in_module(wine_e2e::windows_path(fs::canonical(kCrashProgram)), dump.rip));
    ASSERT_FALSE(dump.frame_rips.empty());
    EXPECT_EQ(dump.frame_rips[0], dump.rip);
    expect_logged(frame_test::as_logged(report));
}

TEST_F(WineLastResort, UnrecoverableErrorReportsAndExitsWithOne) {
    const int code = run("unrecoverable");

    EXPECT_EQ(code, 1);
    EXPECT_EQ(error_stream(),
              "\r\nUnrecoverable error 9012: Can't locate the starting procedure: 'MAIN'\r\n"
              "Called from MAIN(7) in crash_program\n");
    expect_logged(
        "Unrecoverable error 9012: Can't locate the starting procedure: 'MAIN'\r\n"
        "Called from MAIN(7) in crash_program\r\n");
}

// The log opened through a second name of a file elsewhere would write there. (A Linux symbolic
// link is no reparse point to a program under Wine, which follows it unseen; only Windows itself
// can show the refusal of a link.)
TEST_F(WineLastResort, UnrecoverableErrorWritesNoLogThroughAHardLink) {
    const fs::path outside = folder_ / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "target") << "precious";
    fs::create_hard_link(outside / "target", folder_ / "vt_out.log");

    EXPECT_EQ(run("unrecoverable"), 1);
    EXPECT_EQ(read_file(outside / "target"), "precious");
    EXPECT_NE(error_stream().find("Unrecoverable error 9012"), std::string::npos) << error_stream();
}

}  // namespace
