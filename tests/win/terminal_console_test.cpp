// The Windows build run by Wine in a tmux pane: a console that a terminal hosts, as over ssh.
// The keys typed on the terminal must reach the program, and none may be left for the shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "real_terminals/pictures.h"
#include "real_terminals/process.h"
#include "real_terminals/tmux_server.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using real_terminals::TmuxServer;

namespace {

using wine_e2e::kTools;
using wine_e2e::kWindowsBuild;
const fs::path kWork = TERMINAL_CONSOLE_WORK;
constexpr int kRows = 25, kCols = 80;

// Runs the program with its standard error in a file, then writes its exit status and reads,
// for a moment, whatever the terminal still holds for the next program, before "[after]". As an
// interactive shell would, it outlives an interrupt that the terminal sends the program.
constexpr const char* kPaneScript =
    R"(trap : INT; dir=$0; "$@" 2>"$dir/err"; echo $? >"$dir/status.tmp"; stty -icanon -echo min 0 time 3; )"
    R"(dd bs=1 count=64 2>/dev/null >"$dir/left"; mv "$dir/status.tmp" "$dir/status"; printf '[after]'; )"
    R"(exec sleep 600)";

class TerminalConsole : public wine_e2e::WineSuite {
protected:
    static void SetUpTestSuite() { start_session(kWork, {"fotoren.exe", "tests/win/fault_program.exe"}); }

    // `program` of the Windows build with its arguments, under Wine in a pane in the pictures.
    std::unique_ptr<TmuxServer> start(const std::vector<std::string>& program) {
        std::vector<std::string> argv = {"sh",
                                         "-c",
                                         kPaneScript,
                                         scratch.path().string(),
                                         (kTools / "wine-env").string(),
                                         (kWork / "wineprefix").string(),
                                         "wine"};
        argv.push_back((program[0] == "fotoren.exe" ? kWindowsBuild : kWindowsBuild / "tests/win") / program[0]);
        argv.insert(argv.end(), program.begin() + 1, program.end());
        return std::make_unique<TmuxServer>(kRows, kCols, argv, pictures.path().string(),
                                            real_terminals::Environment{});
    }

    // The exit status, once the pane has written it.
    std::string wait_for_status() const {
        return real_terminals::wait_for_line((scratch.path() / "status").string(), std::chrono::seconds(60));
    }
    std::string file(const char* name) const { return real_terminals::read_file((scratch.path() / name).string()); }

    e2e::TempDir pictures, scratch;
};

// Alt+C (ESC c from the terminal) and two letters typed once the renames show: the console
// gives Alt, then C, each to a key poll of its own (one every 1,074 names or so), so the run
// has names enough for three more polls.
TEST_F(TerminalConsole, alt_c_cancels_and_leaves_nothing_typed) {
    real_terminals::make_pictures(pictures, 5000);
    auto tmux = start({"fotoren.exe"});
    ASSERT_TRUE(tmux->wait_for_text(" -> ", std::chrono::seconds(60))) << tmux->capture().text();
    tmux->send_keys({"M-c"});
    tmux->type("xy");
    EXPECT_EQ(wait_for_status(), "0\n");
    EXPECT_TRUE(std::regex_match(file("err"), std::regex("\r\nCancelled at: MAIN \\([0-9]+\\) in fotoren\r\n")))
        << file("err");
    EXPECT_EQ(file("left"), "");
    const int renamed = real_terminals::renamed(pictures);
    EXPECT_GT(renamed, 0);
    EXPECT_LT(renamed, 5000);
}

// Ctrl+C while the failure box waits is a key like any other, which the box does not act on;
// Enter then answers it.
TEST_F(TerminalConsole, failure_box_takes_enter_after_ctrl_c) {
    for (const char* name : {"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"}) pictures.write(name);
    auto tmux = start({"fault_program.exe", "lose"});
    ASSERT_TRUE(tmux->wait_for_text(" Quit ", std::chrono::seconds(60))) << tmux->capture().text();
    tmux->send_keys({"C-c"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(tmux->capture().contains(" Quit ")) << "Ctrl+C ended the box\n" << tmux->capture().text();
    tmux->send_keys({"Enter"});
    EXPECT_EQ(wait_for_status(), "1\n") << tmux->capture().text();
    EXPECT_EQ(file("err"),
              "\r\nError BASE/1110  Argument error: SUBSTR\r\nCalled from SUBSTR(0)  \r\nCalled from MAIN(59)  ");
    EXPECT_EQ(file("left"), "");
}

}  // namespace
