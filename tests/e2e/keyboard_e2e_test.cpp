// Keys and interruption through the real fotoren in a pseudo-terminal: key polls every 65,536
// elementary operations, Alt+C, Ctrl+\, SIGINT and SIGQUIT cancel with a report, other keys
// change nothing.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/handed_back.h"
#include "e2e/held_rename.h"
#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace {

using e2e::Options;
using e2e::Result;
using e2e::Stream;

constexpr const char* kAltC = "\033c";

class Keyboard : public ::testing::Test {
protected:
    Options options() const {
        Options o;
        o.argv = {FOTOREN_BINARY};
        o.working_directory = dir.path();
        o.stderr_to = Stream::file;
        o.timeout = std::chrono::seconds(30);
        return o;
    }

    // `count` pictures named P_NNNNNN_XXXXXXXXXX.JPG, whose new names differ from every old one.
    void make_pictures(int count) const {
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "P_%06d_X%06d.JPG", i, i);
            dir.write(name, name);
        }
    }

    // How many files carry a new name; every file must carry its old or its new one.
    int renamed() const {
        int count = 0;
        for (const std::string& name : dir.names()) {
            const std::string contents = dir.read(name);
            if (name == contents) continue;
            EXPECT_EQ(name, contents.substr(6, 2) + contents.substr(9, 10)) << contents << " became " << name;
            ++count;
        }
        return count;
    }

    e2e::TempDir dir;
};

void expect_terminal_handed_back(const Result& result) {
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_TRUE(e2e::handed_back_as_found(result));
}

// The first key poll falls on the start-up step's first operation, before the run prints.
TEST_F(Keyboard, AltCTypedBeforeTheStartCancelsAtTheStartUpStep) {
    make_pictures(2);
    Options o = options();
    o.typed_ahead = kAltC;
    Result result = e2e::run(o);

    expect_terminal_handed_back(result);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_bytes, "\r\nCancelled at: STARTUP (0) in frame\r\n");
    EXPECT_FALSE(result.screen.contains("Carregando"));
    EXPECT_EQ(renamed(), 0);
}

// A plain key, then Alt+C, before the start: the first poll takes the plain key into the
// type-ahead buffer, so Alt+C waits for the second poll, 65,536 operations later. A run of 1,073
// names has fewer; in a run of 2,000 it is run operation 65,529, the second operation of
// statement 59 for name 686.
struct PendingCase {
    int names;
    std::string report;
    int renamed;
};
void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.names << " names"; }

class AltCPending : public Keyboard, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(AltCPending, ActsAtTheSecondPoll) {
    const PendingCase& c = GetParam();
    make_pictures(c.names);
    Options o = options();
    o.typed_ahead = std::string("x") + kAltC;
    Result result = e2e::run(o);

    expect_terminal_handed_back(result);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_bytes, c.report);
    EXPECT_EQ(renamed(), c.renamed);
}

INSTANTIATE_TEST_SUITE_P(E2e, AltCPending,
                         ::testing::Values(PendingCase{1073, "", 1073},
                                           PendingCase{2000, "\r\nCancelled at: MAIN (59) in fotoren\r\n", 685}),
                         [](const auto& param_info) { return "Names" + std::to_string(param_info.param.names); });

// SIGINT and SIGQUIT are Ctrl+Break: they set the break flag, and the next key poll cancels.
// So does Ctrl+\ typed on the terminal, which reaches fotoren as a byte while it holds the
// terminal. The break comes while the run is blocked writing to a terminal that is not read
// yet, so surely mid-run.
struct MidRunBreak {
    const char* label;
    int signal;         // sent to fotoren, or 0
    const char* typed;  // typed on the terminal
};
void PrintTo(const MidRunBreak& c, std::ostream* os) { *os << c.label; }

class BreakMidRun : public Keyboard, public ::testing::WithParamInterface<MidRunBreak> {};

TEST_P(BreakMidRun, CancelsAtTheNextPoll) {
    make_pictures(5000);
    e2e::Session session(options());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    if (GetParam().signal != 0) kill(session.pid(), GetParam().signal);
    session.send(GetParam().typed);
    Result result = session.finish();

    expect_terminal_handed_back(result);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.stderr_bytes.starts_with("\r\nCancelled at: MAIN (")) << result.stderr_bytes;
    EXPECT_TRUE(result.stderr_bytes.ends_with(") in fotoren\r\n")) << result.stderr_bytes;
    EXPECT_LT(renamed(), 5000);
}

INSTANTIATE_TEST_SUITE_P(E2e, BreakMidRun,
                         ::testing::Values(MidRunBreak{"Sigint", SIGINT, ""}, MidRunBreak{"Sigquit", SIGQUIT, ""},
                                           MidRunBreak{"CtrlBackslash", 0, "\x1c"}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// Ctrl+C (a key while the terminal is held), F1, Alt+D, arrows and a mouse click: kept for a
// failure box that never comes; the run completes.
TEST_F(Keyboard, OtherKeysChangeNothing) {
    make_pictures(3000);
    Options o = options();
    o.typed_ahead =
        "\x03"
        "\x1bOP"
        "\x1b"
        "d"
        "\x1b[A\x1b[D"
        "\x1b[<0;5;5M\x1b[<0;5;5m"
        "q\r";
    Result result = e2e::run(o);

    expect_terminal_handed_back(result);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_bytes, "");
    EXPECT_EQ(renamed(), 3000);
}

// Job control: a stop signal sent to fotoren while it runs as a shell's job, blocked writing to a
// terminal that is not read yet, so surely mid-run. It hands the terminal back before it stops:
// the modes as found, mouse reporting off, colours reset, the Alt mode restored. After `fg` it
// takes the terminal again and the run goes on to its end.
class JobControl : public Keyboard, public ::testing::WithParamInterface<int> {};

TEST_P(JobControl, StopHandsTheTerminalBackAndContinueTakesItAgain) {
    make_pictures(3000);
    Options o = options();
    o.argv = {JOB_SHELL, std::to_string(GetParam()), FOTOREN_BINARY};
    // The cursor report is there at the start: one answered late, while the terminal is not
    // read, would meet the shell as a line typed at it.
    o.answer_queries = false;
    o.typed_ahead = "\x1b[1;1R";
    e2e::Session session(o);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(session.send_signal(SIGUSR1));  // the shell passes the stop signal on to fotoren

    ASSERT_TRUE(session.wait_for_text("[stopped]", std::chrono::seconds(10)));
    const e2e::Screen stopped = session.screen();
    EXPECT_TRUE(e2e::handed_back_as_found(e2e::fresh_pty_modes(), session.terminal_modes(), session.output(), stopped));
    const std::string& sent = session.output();
    EXPECT_GT(sent.rfind("\x1b[?1036r"), sent.rfind("\x1b[?1036h")) << "Alt mode restored";
    EXPECT_LT(renamed(), 3000);

    session.send("fg\r");
    Result result = session.finish();

    expect_terminal_handed_back(result);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_bytes, "");
    EXPECT_EQ(renamed(), 3000);
    EXPECT_GT(result.output.rfind("\x1b[?1036h"), result.output.find("[stopped]")) << "taken again";
    // What came after the continue is grey on black again: its colours were sent anew.
    const e2e::Cell& last_line = result.screen.cell(result.screen.cursor.row, 0);
    EXPECT_EQ(last_line.fg, e2e::Colour::indexed(7));
    EXPECT_EQ(last_line.bg, e2e::Colour::indexed(0));
    EXPECT_GT(result.output.rfind("\x1b[?1036r"), result.output.rfind("\x1b[?1036h"));
}

INSTANTIATE_TEST_SUITE_P(E2e, JobControl, ::testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const auto& param_info) { return std::string(sigabbrev_np(param_info.param)); });

// The terminal's window closed: the hang-up ends the program by its signal at once, whatever
// it was doing, and every picture keeps its old name or its new one.
enum class HangUpMoment {
    awaiting_the_cursor_report,  // the terminal never answers the start-up query
    mid_run,                     // the run prints, the terminal reads
    blocked_on_output,           // the terminal stopped reading, the run hangs in a write
};

class HangUp : public Keyboard, public ::testing::WithParamInterface<HangUpMoment> {};

TEST_P(HangUp, EndsTheProgramAtOnce) {
    const bool at_the_start = GetParam() == HangUpMoment::awaiting_the_cursor_report;
    make_pictures(at_the_start ? 3 : 20000);  // enough renames to fill the terminal's buffers
    Options o = options();
    o.answer_queries = !at_the_start;
    // Later moments start from the first rename, held until a key comes: however slow the test
    // is, the run cannot be over before the hang-up.
    std::optional<e2e::HeldRename> held;
    if (!at_the_start) held.emplace(o);
    e2e::Session session(o);
    switch (GetParam()) {
        case HangUpMoment::awaiting_the_cursor_report:
            ASSERT_TRUE(session.wait_until(
                [&](const e2e::Screen&) { return session.output().find("\x1b[6n") != std::string::npos; },
                std::chrono::seconds(10)));
            break;
        case HangUpMoment::mid_run: ASSERT_TRUE(held->wait(session)); break;
        case HangUpMoment::blocked_on_output:
            ASSERT_TRUE(held->wait(session));
            session.send("x");  // the renames go on, and nothing reads what they print
            ASSERT_FALSE(session.wait_for_end(std::chrono::seconds(1)));  // its writes fill the terminal meanwhile
            break;
    }
    const auto closed = std::chrono::steady_clock::now();
    session.hang_up();
    ASSERT_TRUE(session.wait_for_end(std::chrono::seconds(5)));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed);
    EXPECT_LT(took.count(), 200);
    const Result result = session.finish();
    EXPECT_EQ(result.signal, SIGHUP);
    renamed();
}

INSTANTIATE_TEST_SUITE_P(E2e, HangUp,
                         ::testing::Values(HangUpMoment::awaiting_the_cursor_report, HangUpMoment::mid_run,
                                           HangUpMoment::blocked_on_output),
                         [](const auto& param_info) {
                             switch (param_info.param) {
                                 case HangUpMoment::awaiting_the_cursor_report: return "AwaitingTheCursorReport";
                                 case HangUpMoment::mid_run: return "MidRun";
                                 case HangUpMoment::blocked_on_output: return "BlockedOnOutput";
                             }
                             return "";
                         });

}  // namespace
