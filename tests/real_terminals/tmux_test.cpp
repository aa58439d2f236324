// fotoren in a tmux pane, read back with its colours as a user sees it: the failure box and its
// answer, the cancel keys, a stop and a continue from a shell with job control, and a terminal
// that answers the cursor query late.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "real_terminals/pictures.h"
#include "real_terminals/process.h"
#include "real_terminals/tmux_server.h"

namespace real_terminals {
namespace {

constexpr int kRows = 25, kCols = 80;
constexpr int kGrey = 7, kBlack = 0;

// Runs the rest of its arguments, writes "[after]" behind what they left on the screen and their
// exit status into the file named first, and keeps the pane open.
constexpr const char* kPaneScript = R"("$@"; status=$?; printf '[after]'; echo $status > "$0"; exec sleep 600)";

std::vector<std::string> in_pane(const std::string& status_file, std::vector<std::string> command) {
    std::vector<std::string> argv = {"sh", "-c", kPaneScript, status_file, "env"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

class Tmux : public ::testing::Test {
protected:
    std::string scratch_file(const std::string& name) const { return (scratch.path() / name).string(); }

    // Waits for the run's end: "[after]" on the screen and the exit status in its file.
    std::string wait_for_end(TmuxServer& tmux) const {
        EXPECT_TRUE(tmux.wait_for_text("[after]", 30s)) << tmux.capture().text();
        return wait_for_line(scratch_file("status"));
    }

    e2e::TempDir pictures, scratch;
};

// The cells of a row from column `from` to before `to` that are not in the default colours, as
// "column:fg/bg" each; empty when there is none.
std::string coloured_cells(const PaneScreen& screen, int row, int from, int to) {
    std::string found;
    for (int c = from; c < to; ++c) {
        const PaneCell& cell = screen.cell(row, c);
        if (!cell.default_colours())
            found += " " + std::to_string(c) + ":" + std::to_string(cell.fg) + "/" + std::to_string(cell.bg);
    }
    return found;
}

// The report's rows follow each other on the screen, whole and in the default colours, as does
// everything below them.
void expect_report(const PaneScreen& screen, const std::vector<std::string>& report) {
    const int first = screen.find_row(report.front());
    ASSERT_GE(first, 0) << screen.text();
    ASSERT_LE(first + static_cast<int>(report.size()), screen.rows()) << screen.text();
    for (std::size_t i = 0; i < report.size(); ++i)
        EXPECT_EQ(screen.row(first + static_cast<int>(i)), report[i]) << screen.text();
    for (int row = first; row < screen.rows(); ++row)
        EXPECT_EQ(coloured_cells(screen, row, 0, screen.cols()), "") << "row " << row;
}

// The pane's mouse reporting is off and its cursor shown.
void expect_modes_handed_back(TmuxServer& tmux) { EXPECT_EQ(tmux.format("#{mouse_any_flag} #{cursor_flag}"), "0 1"); }

// The failure box (its message, frame, colours) is nowhere on the screen.
void expect_no_box(const PaneScreen& screen) {
    EXPECT_FALSE(screen.contains("Quit")) << screen.text();
    std::string traces;
    for (int r = 0; r < screen.rows(); ++r)
        for (int c = 0; c < screen.cols(); ++c) {
            const PaneCell& cell = screen.cell(r, c);
            const bool frame = std::u32string_view(U"┌┐└┘─│").find(cell.code_point) != std::u32string_view::npos;
            if (frame || (cell.bg != -1 && cell.bg != kBlack))
                traces += " " + std::to_string(r) + "," + std::to_string(c) + ":" + std::to_string(cell.bg);
        }
    EXPECT_EQ(traces, "") << "cells row,column:background left of the box\n" << screen.text();
}

// The failure box of a SUBSTR fault on 80 by 25 takes rows 10 to 14, columns 16 to 62. Put back,
// each of its cells shows what the run wrote there in the run's grey on black, and a cell the
// run never wrote (behind the last character of its row) the terminal's default colours.
void expect_box_area_put_back(const PaneScreen& screen) {
    for (int r = 10; r <= 14; ++r) {
        int end = screen.cols();
        while (end > 0 && screen.cell(r, end - 1).blank()) --end;
        EXPECT_EQ(coloured_cells(screen, r, std::max(end, 16), 63), "") << "never written, row " << r << "\n"
                                                                        << screen.text();
        for (int c = 16; c < end; ++c) {
            const PaneCell& cell = screen.cell(r, c);
            EXPECT_TRUE(cell.default_colours() || (cell.fg == kGrey && cell.bg == kBlack))
                << "row " << r << " col " << c << ": " << cell.fg << "/" << cell.bg;
        }
    }
}

struct BoxAnswer {
    const char* label;
    const char* key;  // tmux's name
    int exit_status;
    std::vector<std::string> report;  // its rows, and the pane's "[after]" behind it
};
void PrintTo(const BoxAnswer& c, std::ostream* os) { *os << c.label; }

class TmuxFailureBox : public Tmux, public ::testing::WithParamInterface<BoxAnswer> {};

// Three pictures; one goes after the first listing and another comes before the third, so the
// name list's last entry stays empty and its substring fails while the renames are shown.
TEST_P(TmuxFailureBox, AnswerPutsTheScreenBackAndTheReportFollowsWhole) {
    for (const char* name : {"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"}) pictures.write(name);
    const std::vector<std::string> run = {
        "LD_PRELOAD=" LISTING_RACE, "FOTOREN_TEST_RACE=1-BBBBBB34X345678.JPG,2+DDDDDD78X345678.JPG", FOTOREN_BINARY};
    TmuxServer tmux(kRows, kCols, in_pane(scratch_file("status"), run), pictures.path().string(), {"LC_ALL=C.UTF-8"});
    ASSERT_TRUE(tmux.wait_for_text(" Quit ")) << tmux.capture().text();
    EXPECT_EQ(tmux.capture().find_row(" Quit "), 13);

    tmux.send_keys({GetParam().key});
    EXPECT_EQ(wait_for_end(tmux), std::to_string(GetParam().exit_status) + "\n");
    const PaneScreen screen = tmux.capture();
    expect_no_box(screen);
    expect_report(screen, GetParam().report);
    expect_box_area_put_back(screen);
    expect_modes_handed_back(tmux);
    const int header = screen.find_row("INICIO");
    ASSERT_GE(header, 0);
    EXPECT_EQ(screen.cell(header, 0).fg, kGrey);
    EXPECT_EQ(screen.cell(header, 0).bg, kBlack);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tmux, TmuxFailureBox,
    ::testing::Values(BoxAnswer{"Enter", "Enter", 1,
                                {"Error BASE/1110  Argument error: SUBSTR", "Called from SUBSTR(0)",
                                 "Called from MAIN(59)  [after]"}},
                      BoxAnswer{"AltC", "M-c", 0,
                                {"Cancelled at: ALERT (0) in frame", "DEFERROR (0) in frame",
                                 "(b)ERRORSYS (0) in frame", "SUBSTR (0)", "MAIN (59) in fotoren", "[after]"}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });
// clang-format on

struct CancelKey {
    const char* label;
    const char* key;  // tmux's name
};
void PrintTo(const CancelKey& c, std::ostream* os) { *os << c.label; }

class TmuxCancel : public Tmux, public ::testing::WithParamInterface<CancelKey> {};

// 3000 names held at the first rename until the key is typed: the next key poll cancels, a few
// hundred renames later, at statement 61.
TEST_P(TmuxCancel, CancelsALongRunWithTheReportInDefaultColours) {
    make_pictures(pictures, 3000);
    TmuxServer tmux(kRows, kCols,
                    in_pane(scratch_file("status"), {"LD_PRELOAD=" HOLD_FIRST_RENAME,
                                                     "FOTOREN_TEST_HELD=" + scratch_file("held"), FOTOREN_BINARY}),
                    pictures.path().string(), {"LC_ALL=C.UTF-8"});
    ASSERT_FALSE(wait_for_line(scratch_file("held")).empty());
    tmux.send_keys({GetParam().key});

    EXPECT_EQ(wait_for_end(tmux), "0\n");
    expect_report(tmux.capture(), {"Cancelled at: MAIN (61) in fotoren", "[after]"});
    expect_modes_handed_back(tmux);
    const int done = renamed(pictures);
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 3000);
}

INSTANTIATE_TEST_SUITE_P(Tmux, TmuxCancel,
                         ::testing::Values(CancelKey{"AltC", "M-c"}, CancelKey{"CtrlBackslash", "C-\\"}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

bool stopped(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] == 'T';
}

bool gone(pid_t pid) { return kill(pid, 0) != 0; }

// A shell with job control (dash) runs fotoren; SIGTSTP stops it in the middle of the run. The
// shell's prompt is then usable: what is typed is echoed, in the default colours, the modes are
// those found, mouse reporting is off. `fg` continues the run to its end.
TEST_F(Tmux, StoppedRunGivesAUsableShellAndFgCompletesIt) {
    make_pictures(pictures, 10);
    TmuxServer tmux(kRows, kCols, {"sh", "-i"}, pictures.path().string(),
                    {"LC_ALL=C.UTF-8", "PS1=$ ", "ENV=", "SCRATCH=" + scratch.path().string(),
                     "HOLD=" HOLD_FIRST_RENAME, "FOTOREN=" FOTOREN_BINARY});
    ASSERT_TRUE(tmux.wait_for_text("$"));
    tmux.type(R"(stty -g > "$SCRATCH/modes-found"; LD_PRELOAD=$HOLD FOTOREN_TEST_HELD="$SCRATCH/held" "$FOTOREN")");
    tmux.send_keys({"Enter"});
    const pid_t pid = std::stoi("0" + wait_for_line(scratch_file("held")));
    ASSERT_GT(pid, 0);

    kill(pid, SIGTSTP);
    ASSERT_TRUE(tmux.wait_for_text("Stopped")) << tmux.capture().text();
    tmux.type(R"(stty -g > "$SCRATCH/modes-stopped"; echo typed-$((6*7)))");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_screen([](const PaneScreen& s) { return s.has_row("typed-42"); }, 10s))
        << tmux.capture().text();
    PaneScreen screen = tmux.capture();
    EXPECT_TRUE(screen.contains("$ stty -g > \"$SCRATCH/modes-stopped\"; echo typed-$((6*7))")) << screen.text();
    const int output = screen.find_row("typed-42");
    // The shell's job report follows the run's last line on its row.
    const int stopped_row = screen.find_row("Stopped");
    ASSERT_GE(stopped_row, 0) << screen.text();
    const int report_column = static_cast<int>(screen.row(stopped_row).find("[1]"));
    EXPECT_EQ(coloured_cells(screen, stopped_row, std::max(report_column, 0), kCols), "") << "row " << stopped_row;
    for (int row : {output, output + 1}) EXPECT_EQ(coloured_cells(screen, row, 0, kCols), "") << "row " << row;
    EXPECT_EQ(read_file(scratch_file("modes-stopped")), read_file(scratch_file("modes-found")));
    expect_modes_handed_back(tmux);
    EXPECT_TRUE(stopped(pid));

    tmux.type("fg");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(wait_until([&] { return !stopped(pid); }, 10s));
    wait_until([&] { return tmux.format("#{mouse_any_flag}") == "1"; }, 5s);  // the terminal taken again
    tmux.type("x");                                                           // lets the held rename go on
    ASSERT_TRUE(wait_until([&] { return gone(pid); }, 10s)) << tmux.capture().text();
    tmux.type("echo status=$?");
    tmux.send_keys({"Enter"});
    EXPECT_TRUE(tmux.wait_for_text("status=0")) << tmux.capture().text();
    EXPECT_EQ(renamed(pictures), 10);
    expect_modes_handed_back(tmux);
    // The renames after `fg` came below the shell's lines, which stayed whole.
    screen = tmux.capture();
    const int typed = screen.find_row("typed-42");
    ASSERT_GT(typed, screen.find_row("Stopped")) << screen.text();
    int renames_below = 0;
    for (int row = typed + 1; row < kRows; ++row) renames_below += screen.row(row).find(" -> ") != std::string::npos;
    EXPECT_EQ(renames_below, 9) << screen.text();
}

// The tmux server is held still (SIGSTOP) while fotoren asks where the cursor is, so its answer
// comes late: after a stop has handed the terminal back, or after the run has ended. Either way
// the answer is taken out of the input, and the shell reads only what is typed at it.
class TmuxLateAnswer : public Tmux, public ::testing::WithParamInterface<bool> {};

TEST_P(TmuxLateAnswer, NeverReachesTheShell) {
    const bool stop = GetParam();
    make_pictures(pictures, 3);
    TmuxServer tmux(
        kRows, kCols, {"sh", "-i"}, pictures.path().string(),
        {"LC_ALL=C.UTF-8", "PS1=$ ", "ENV=", "SCRATCH=" + scratch.path().string(), "FOTOREN=" FOTOREN_BINARY});
    ASSERT_TRUE(tmux.wait_for_text("$"));
    const pid_t server = std::stoi(tmux.format("#{pid}"));
    tmux.type(R"(sleep 1; sh -c 'echo $$ > "$SCRATCH/pid"; exec "$FOTOREN"')");
    tmux.send_keys({"Enter"});
    std::this_thread::sleep_for(300ms);
    kill(server, SIGSTOP);
    const pid_t pid = std::stoi("0" + wait_for_line(scratch_file("pid")));
    std::this_thread::sleep_for(stop ? 200ms : 1200ms);
    if (stop) kill(pid, SIGTSTP);
    std::this_thread::sleep_for(300ms);
    kill(server, SIGCONT);
    if (stop) {
        ASSERT_TRUE(tmux.wait_for_text("Stopped")) << tmux.capture().text();
        tmux.type("fg");
        tmux.send_keys({"Enter"});
    }
    ASSERT_TRUE(wait_until([&] { return gone(pid); }, 10s)) << tmux.capture().text();
    tmux.type("echo typed-$((6*7))");
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_screen([](const PaneScreen& s) { return s.has_row("typed-42"); }, 10s))
        << tmux.capture().text();
    const PaneScreen screen = tmux.capture();
    EXPECT_FALSE(screen.contains("not found")) << screen.text();
    EXPECT_EQ(renamed(pictures), 3);
}

INSTANTIATE_TEST_SUITE_P(Tmux, TmuxLateAnswer, ::testing::Bool(),
                         [](const auto& param_info) { return std::string(param_info.param ? "Stop" : "End"); });

}  // namespace
}  // namespace real_terminals
