// What a shell meets when fotoren hands the terminal over to it, at a stop or at the end: no
// cursor report the terminal owed fotoren and no mouse report, however late they come, but the
// keys typed for it; and after `fg` the run goes on below the shell's lines, never over them.
// fotoren runs as a job of job_shell, which shows the line it read while the job was stopped
// ("[read: ...]") and what the terminal still held once the job ended ("[left: ...]").
// FOTOREN_SEEDS sets the number of seeds of the slow terminal stopped at a random moment.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/handed_back.h"
#include "e2e/held_rename.h"
#include "e2e/pictures.h"
#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using e2e::Options;
using e2e::Result;
using e2e::Session;
using e2e::Stream;

constexpr std::string_view kCursorQuery = "\x1b[6n";

class ShellAfter : public ::testing::Test {
protected:
    // fotoren as a job of job_shell, which stops it with SIGTSTP when asked (SIGUSR1).
    Options job(bool show_left_input) const {
        Options o;
        o.argv = {JOB_SHELL};
        if (show_left_input) o.argv.push_back("--left");
        o.argv.push_back(std::to_string(SIGTSTP));
        o.argv.push_back(FOTOREN_BINARY);
        o.working_directory = dir.path();
        o.stderr_to = Stream::file;
        o.timeout = 30s;
        return o;
    }

    void make_pictures(int count) const {
        for (const std::string& name : e2e::numbered_pictures(count)) dir.write(name, name);
    }

    int renamed() const {
        int count = 0;
        for (const std::string& name : dir.names()) count += name != dir.read(name);
        return count;
    }

    e2e::TempDir dir;
};

bool wait_for_query(Session& session, std::size_t count) {
    for (int i = 0; i < 500; ++i) {
        const std::string& out = session.output();
        std::size_t found = 0;
        for (std::size_t at = out.find(kCursorQuery); at != std::string::npos; at = out.find(kCursorQuery, at + 1))
            ++found;
        if (found >= count) return true;
        session.pump(10ms);
    }
    return false;
}

// Scrollback and screen, oldest line first.
std::vector<std::string> all_lines(const e2e::Screen& s) {
    std::vector<std::string> lines = s.scrollback_text();
    for (const std::string& row : s.rows_text()) lines.push_back(row);
    return lines;
}

int line_of(const std::vector<std::string>& lines, std::string_view text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A stop while the start-up cursor query is unanswered: the answer, coming during the stop,
// is taken out by the hand-back, and the shell reads only what was typed at it.
TEST_F(ShellAfter, StopDuringTheCursorQueryKeepsTheAnswerFromTheShell) {
    make_pictures(3);
    Options o = job(false);
    o.answer_queries = false;
    Session session(o);
    ASSERT_TRUE(wait_for_query(session, 1));
    ASSERT_TRUE(session.send_signal(SIGUSR1));
    std::this_thread::sleep_for(100ms);
    session.send("\x1b[5;1R");  // the terminal answers late, as over a slow link
    ASSERT_TRUE(session.wait_for_text("[stopped]", 10s));
    session.send("fg\r");
    const Result result = session.finish();

    EXPECT_EQ(line_of(all_lines(result.screen), "[read: fg\\x0A]"), line_of(all_lines(result.screen), "[read:"))
        << joined(all_lines(result.screen));
    EXPECT_GE(line_of(all_lines(result.screen), "[read: fg\\x0A]"), 0) << joined(all_lines(result.screen));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(renamed(), 3);
}

// An answer that comes after the start-up query gave up, and after the run ended: the end waits
// for it (up to 2 s) and takes it, so the shell never reads it.
TEST_F(ShellAfter, LateAnswerAtTheEndIsTakenBeforeTheShellReads) {
    make_pictures(3);
    Options o = job(true);
    o.answer_queries = false;
    Session session(o);
    ASSERT_TRUE(wait_for_query(session, 1));
    std::this_thread::sleep_for(1s);
    session.send("\x1b[24;1R");
    const Result result = session.finish();

    EXPECT_TRUE(result.screen.contains("[left: ]")) << joined(all_lines(result.screen));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(renamed(), 3);
}

// A signal that ends the process while the end waits for that answer: the terminal is handed
// back all the same, its modes included.
TEST_F(ShellAfter, EndingSignalWhileTheEndWaitsForAnAnswerHandsBackTheTerminal) {
    make_pictures(3);
    Options o;
    o.argv = {FOTOREN_BINARY};
    o.working_directory = dir.path();
    o.stderr_to = Stream::file;
    o.answer_queries = false;
    Session session(o);
    ASSERT_TRUE(wait_for_query(session, 1));
    std::this_thread::sleep_for(1200ms);  // the run is over; its end waits for the answer
    ASSERT_TRUE(session.send_signal(SIGUSR1));
    const Result result = session.finish();

    EXPECT_TRUE(e2e::handed_back_as_found(result));
    EXPECT_EQ(result.signal, SIGUSR1);
    EXPECT_EQ(renamed(), 3);
}

// Mouse reports that came after the last look at the keyboard are dropped at the end; keys typed
// among them stay for the shell, in order.
TEST_F(ShellAfter, MouseReportsAfterTheLastLookNeverReachTheShell) {
    make_pictures(3);
    Options o = job(true);
    const e2e::HeldRename held(o);
    Session session(o);
    ASSERT_TRUE(held.wait(session));
    session.send("\x1b[<0;3;4Ml\x1b[<0;3;4ms\x1b[<2;9;9M\x1b[<2;9;9m\r");
    const Result result = session.finish();

    EXPECT_TRUE(result.screen.contains("[left: ls\\x0D]")) << joined(all_lines(result.screen));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(renamed(), 3);
}

// Stopped inside a rename, continued after the shell printed: the next renames come below the
// shell's lines, which stay whole.
TEST_F(ShellAfter, RunGoesOnBelowWhatTheShellPrinted) {
    make_pictures(3);
    Options o = job(false);
    const e2e::HeldRename held(o);
    Session session(o);
    ASSERT_TRUE(held.wait(session));
    ASSERT_TRUE(session.send_signal(SIGUSR1));
    ASSERT_TRUE(session.wait_for_text("[stopped]", 10s));
    session.send("echo typed-42\r");
    ASSERT_TRUE(session.wait_for_text("[read:", 10s));
    session.send("x");  // lets the held rename go on
    const Result result = session.finish();

    const std::vector<std::string> lines = all_lines(result.screen);
    const int stopped = line_of(lines, "[stopped]"), typed = line_of(lines, "echo typed-42"),
              read = line_of(lines, "[read: echo typed-42\\x0A]");
    ASSERT_GE(stopped, 0) << joined(lines);
    EXPECT_EQ(typed, stopped + 1) << joined(lines);
    EXPECT_EQ(read, stopped + 2) << joined(lines);
    int renames_after = 0;
    for (std::size_t i = static_cast<std::size_t>(read) + 1; i < lines.size(); ++i)
        renames_after += lines[i].find(" -> ") != std::string::npos;
    EXPECT_EQ(renames_after, 2) << joined(lines);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(renamed(), 3);
}

// Stopped while the failure box waits: after `fg` the box comes back on rows of its own below
// the shell's lines, and the answer's report follows them.
TEST_F(ShellAfter, BoxAfterFgLeavesTheShellsLinesWhole) {
    for (const char* name : {"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"})
        dir.write(name, name);
    Options o = job(false);
    o.stderr_to = Stream::pty;
    o.environment.push_back(std::string("LD_PRELOAD=") + LISTING_RACE);
    o.environment.push_back("FOTOREN_TEST_RACE=1-BBBBBB34X345678.JPG,2+DDDDDD78X345678.JPG");
    Session session(o);
    ASSERT_TRUE(session.wait_for_text(" Quit ", 10s));
    ASSERT_TRUE(session.send_signal(SIGUSR1));
    ASSERT_TRUE(session.wait_for_text("[stopped]", 10s));
    session.send("fg\r");
    ASSERT_TRUE(session.wait_until(
        [](const e2e::Screen& s) {
            const std::vector<std::string> lines = all_lines(s);
            return line_of(lines, " Quit ") > line_of(lines, "[read: fg");
        },
        10s));
    session.send("\r");
    const Result result = session.finish();

    const std::vector<std::string> lines = all_lines(result.screen);
    const int stopped = line_of(lines, "[stopped]"), read = line_of(lines, "[read: fg\\x0A]"),
              report = line_of(lines, "Called from MAIN(59)");
    ASSERT_GE(stopped, 0) << joined(lines);
    EXPECT_GT(read, stopped) << joined(lines);
    EXPECT_GT(report, read) << joined(lines);
    // The box is gone; only the image it left before the stop, which the shell wrote over, is
    // further up.
    for (std::size_t i = static_cast<std::size_t>(read); i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find("Quit"), std::string::npos) << joined(lines);
    EXPECT_EQ(result.exit_status, 1);
}

// A terminal that answers every cursor query late, from at once to 0.8 s, and a stop at a
// random moment of the first 0.6 s, the start-up query's wait included: neither an answer nor
// its tail ever reaches the shell, before or after `fg`, and the run ends as usual.
class SlowTerminal : public ShellAfter, public ::testing::WithParamInterface<int> {};

int seed_count() {
    const char* seeds = std::getenv("FOTOREN_SEEDS");
    return seeds && std::atoi(seeds) > 0 ? std::atoi(seeds) : 4;
}

TEST_P(SlowTerminal, NoAnswerReachesTheShellWheneverTheStopComes) {
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    const auto delay = [&](int most_ms) {
        return std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most_ms)(random));
    };
    make_pictures(3);
    Options o = job(true);
    o.answer_queries = false;
    Session session(o);

    // Each query gets its answer once its delay has passed.
    std::vector<std::chrono::steady_clock::time_point> answers_due;
    std::size_t queries_seen = 0;
    const auto answer_queries = [&] {
        const std::string& out = session.output();
        std::size_t found = 0;
        for (std::size_t at = out.find(kCursorQuery); at != std::string::npos; at = out.find(kCursorQuery, at + 1))
            ++found;
        for (; queries_seen < found; ++queries_seen)
            answers_due.push_back(std::chrono::steady_clock::now() + delay(800));
        for (auto due = answers_due.begin(); due != answers_due.end();) {
            if (std::chrono::steady_clock::now() < *due) {
                ++due;
                continue;
            }
            session.send("\x1b[7;1R");
            due = answers_due.erase(due);
        }
    };
    const auto pump_for = [&](std::chrono::milliseconds time) {
        for (const auto end = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < end;) {
            session.pump(5ms);
            answer_queries();
        }
    };

    pump_for(delay(600));
    const bool stopped = session.send_signal(SIGUSR1);
    // The run may have ended before the stop came.
    const auto stopped_or_ended = [&] {
        const e2e::Screen now = session.screen();
        return now.contains("[stopped]") || now.contains("[left:");
    };
    for (int i = 0; stopped && i < 1000 && !stopped_or_ended(); ++i) pump_for(10ms);
    if (session.screen().contains("[stopped]")) {
        pump_for(delay(300));
        session.send("fg\r");
    }
    for (int i = 0; i < 1000 && !session.screen().contains("[left:"); ++i) pump_for(10ms);
    const Result result = session.finish();

    const std::vector<std::string> lines = all_lines(result.screen);
    const int read = line_of(lines, "[read:");
    if (read >= 0) {
        EXPECT_EQ(read, line_of(lines, "[read: fg\\x0A]")) << joined(lines);
    }
    EXPECT_GE(line_of(lines, "[left: ]"), 0) << joined(lines);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(renamed(), 3);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SlowTerminal, testing::Range(1, seed_count() + 1));

}  // namespace
