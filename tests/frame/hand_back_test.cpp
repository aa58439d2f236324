// The terminal handed back on the emergency paths: a signal that lands right after a change
// was sent finds that change recorded and undoes it.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "e2e/handed_back.h"

namespace {

using frame_test::ChildOptions;
using frame_test::ChildProcess;
using frame_test::TempDirectory;

// canonical gives an absolute path, which holds in whatever directory the child starts, and throws
// when the program does not exist.
std::string program() { return std::filesystem::canonical(FRAME_TEST_PROGRAM); }

// The label becomes part of the test's name, so it is made of letters only.
struct ChangeCase {
    const char* label;
    const char* routine;
    std::string change;  // the sequence after whose write the signal comes
    std::string undo;    // what must reach the terminal after it
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class SignalRightAfterAChange : public testing::TestWithParam<ChangeCase> {
protected:
    TempDirectory dir;
};

TEST_P(SignalRightAfterAChange, IsUndoneByTheHandBack) {
    const ChangeCase& c = GetParam();
    // The preloaded library learns from the second variable which sequence to wait for. The empty
    // braces leave the user unset.
    ChildProcess child(ChildOptions{{program(), c.routine},
                                    dir.path(),
                                    true,
                                    {},
                                    {"LD_PRELOAD=" SIGNAL_AFTER_WRITE, "FOTOREN_TEST_SIGNAL_AFTER=" + c.change}});
    const termios& found = child.modes_at_start();
    // wait collects the output until the child has ended, so the searches below see all of it.
    // When the time runs out it gives -1, which the next check rejects.
    int status = child.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    const std::string& output = child.terminal_output();
    const std::size_t change = output.find(c.change);
    // The test has to stop here: adding to npos would wrap round to a meaningless place for the
    // next search.
    ASSERT_NE(change, std::string::npos);
    // The search starts behind the change, so an undo sequence written earlier does not count.
    EXPECT_NE(output.find(c.undo, change + c.change.size()), std::string::npos);
    EXPECT_TRUE(e2e::handed_back_as_found(found, child.terminal_modes(), output));
}

INSTANTIATE_TEST_SUITE_P(Changes, SignalRightAfterAChange,
                         testing::Values(ChangeCase{"MouseReporting", "print-and-wait", "\x1b[?1000h", "\x1b[?1000l"},
                                         ChangeCase{"AltMode", "print-and-wait", "\x1b[?1036h", "\x1b[?1036r"},
                                         ChangeCase{"Colours", "print-and-wait", "\x1b[0;37;40m", "\x1b[0m"},
                                         ChangeCase{"HiddenCursor", "missing-variable", "\x1b[?25l", "\x1b[?25h"}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
