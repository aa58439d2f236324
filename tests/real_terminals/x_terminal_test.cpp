// xterm and urxvt with their default settings under Xvfb, keys typed through the XTEST extension
// as a keyboard types them: the cancel keys stop a long run, and after the run the terminal sends
// Alt+C as it did before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "real_terminals/pictures.h"
#include "real_terminals/process.h"
#include "real_terminals/x_display.h"

namespace real_terminals {
namespace {

// In the terminal: what Alt+C sends, a run of fotoren held at its first rename (standard error and
// exit status into files), then what Alt+C sends again. The terminal's answer to a status request
// shows that it has acted on everything written before, the run's hand-back too.
constexpr const char* kScript = R"(
probe() {
    saved=$(stty -g); stty raw -echo; printf '\033[5n'; head -c 4 > /dev/null; : > "$SCRATCH/ready-$1"
    head -c 2 | od -An -tx1 > "$SCRATCH/$1"; stty "$saved"
}
probe before
cd "$PICTURES" && LD_PRELOAD="$HOLD" FOTOREN_TEST_HELD="$SCRATCH/held" "$FOTOREN" 2> "$SCRATCH/stderr"
echo $? > "$SCRATCH/status"
probe after
)";

struct CancelCase {
    const char* label;
    const char* terminal;
    const char* key;          // xdotool's name
    const char* alt_c_bytes;  // what the terminal sends for Alt+C outside fotoren, as od shows it
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.label; }

class XTerminalCancel : public ::testing::TestWithParam<CancelCase> {
protected:
    std::string scratch_file(const std::string& name) const { return (scratch.path() / name).string(); }

    // Waits for the file `name` of the script, then types `keys`.
    void type_when_ready(const std::string& name, const std::string& keys) const {
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(scratch_file(name)); }, 10s)) << name;
        display->type_keys(keys);
    }

    std::unique_ptr<XDisplay> display = std::make_unique<XDisplay>();
    e2e::TempDir pictures, scratch;
};

// 3000 names: the key poll after the first rename is the run's 65,536th operation, a few hundred
// renames later, at statement 61.
TEST_P(XTerminalCancel, CancelsALongRunAndLeavesAltCAsFound) {
    make_pictures(pictures, 3000);
    // Now and then a terminal started beside others cannot open the display and ends at once:
    // it is started again, on a display of its own.
    std::unique_ptr<XTerminal> terminal;
    for (int attempt = 0; attempt < 3 && !terminal; ++attempt) {
        if (attempt > 0) display = std::make_unique<XDisplay>();
        terminal = std::make_unique<XTerminal>(
            *display, GetParam().terminal, std::vector<std::string>{"sh", "-c", kScript},
            Environment{"LC_ALL=C.UTF-8", "SCRATCH=" + scratch.path().string(), "PICTURES=" + pictures.path().string(),
                        "HOLD=" HOLD_FIRST_RENAME, "FOTOREN=" FOTOREN_BINARY});
        if (!terminal->wait_for_window()) terminal.reset();
    }
    ASSERT_TRUE(terminal) << "no terminal window on the display";

    type_when_ready("ready-before", "alt+c");
    const std::string before = wait_for_line(scratch_file("before"));
    type_when_ready("held", GetParam().key);
    const std::string status = wait_for_line(scratch_file("status"), 30s);
    type_when_ready("ready-after", "alt+c");
    const std::string after = wait_for_line(scratch_file("after"));

    EXPECT_EQ(status, "0\n");
    EXPECT_EQ(read_file(scratch_file("stderr")), "\r\nCancelled at: MAIN (61) in fotoren\r\n");
    const int done = renamed(pictures);
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 3000);
    EXPECT_EQ(before, std::string(GetParam().alt_c_bytes) + "\n");
    EXPECT_EQ(after, before);
}

// xterm by default sets the eighth bit for Alt, sent as UTF-8; urxvt sends ESC first.
INSTANTIATE_TEST_SUITE_P(XTerminals, XTerminalCancel,
                         ::testing::Values(CancelCase{"XtermAltC", "xterm", "alt+c", " c3 a3"},
                                           CancelCase{"XtermCtrlBackslash", "xterm", "ctrl+backslash", " c3 a3"},
                                           CancelCase{"UrxvtAltC", "urxvt", "alt+c", " 1b 63"}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace real_terminals
