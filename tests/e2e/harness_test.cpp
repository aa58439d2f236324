// The pty harness itself, checked with /bin/sh so that the fotoren tests rest on known ground.
#include <signal.h>

#include <gtest/gtest.h>

#include "e2e/handed_back.h"
#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace {

using e2e::Colour;
using e2e::Options;
using e2e::OutputPiece;
using e2e::Position;
using e2e::Result;
using e2e::Stream;

// The script reaches sh unchanged, so \\033 in a C++ literal is \033 for the shell's printf to
// turn into ESC. The 5 s limit keeps a stuck script from hanging the suite; a test that needs
// another size or limit changes the returned options.
Options shell(const std::string& script, int rows = 10, int cols = 30) {
    Options o;
    o.argv = {"/bin/sh", "-c", script};
    o.rows = rows;
    o.cols = cols;
    o.timeout = std::chrono::seconds(5);
    return o;
}

TEST(Harness, ScreenCursorColoursAndStatus) {
    Result r = e2e::run(shell("printf 'ab\\033[31;44mc\\033[0m\\r\\nxy\\033[38;2;1;2;3md'; exit 3"));
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_EQ(r.screen.row(0), "abc");
    EXPECT_EQ(r.screen.row(1), "xyd");
    // Row and column count from 0: after "xyd" on the second row the cursor stands at column 3.
    EXPECT_EQ(r.screen.cursor, (Position{1, 3}));
    EXPECT_EQ(r.screen.cell(0, 0).fg, Colour::terminal_default());
    // SGR 31 and 44 are palette entries 1 and 4, while 38;2;1;2;3 below gives a direct RGB colour.
    EXPECT_EQ(r.screen.cell(0, 2).fg, Colour::indexed(1));
    EXPECT_EQ(r.screen.cell(0, 2).bg, Colour::indexed(4));
    EXPECT_EQ(r.screen.cell(1, 2).fg, Colour::rgb(1, 2, 3));
    EXPECT_TRUE(r.screen.cell(0, 3).empty());
    // The script prints CR LF itself and the terminal puts another CR before the LF, hence two
    // CRs.
    EXPECT_EQ(r.output, "ab\x1b[31;44mc\x1b[0m\r\r\nxy\x1b[38;2;1;2;3md") << "output processing: LF becomes CR LF";
}

// Raw mode lets dd read the answer without waiting for a line end, and -echo keeps it off the
// screen. The answer is exactly the 6 bytes dd asks for: ESC [ 1 ; 1 R. A longer one would be cut,
// and a shorter one would leave dd waiting.
TEST(Harness, AnswersQueriesThroughThePty) {
    // The shell asks for the cursor position and prints what came back.
    Result r =
        e2e::run(shell("stty raw -echo; printf '\\033[6n'; ans=$(dd bs=1 count=6 2>/dev/null); stty sane;"
                       " printf '%s' \"$ans\" | od -An -c | tr -s ' '"));
    EXPECT_EQ(r.answers, "\x1b[1;1R");
    EXPECT_TRUE(r.screen.contains("033 [ 1 ; 1 R")) << r.screen.row(0);
}

TEST(Harness, PrefillAndScrollback) {
    // Five lines meet three rows, so 1 and 2 scroll off. The script ends without a line break,
    // which would push 3 off too.
    Options o = shell("printf '3\\r\\n4\\r\\n5'", 3, 10);
    o.prefill = "1\r\n2\r\n";
    Result r = e2e::run(o);
    EXPECT_EQ(r.screen.scrollback_text(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(r.screen.rows_text(), (std::vector<std::string>{"3", "4", "5"}));
    EXPECT_EQ(r.output.find('1'), std::string::npos) << "the prefill is not program output";
}

// Writing to /dev/tty works only with a controlling terminal, and it reaches the screen although
// both output streams go to files. The files hold a bare LF, as no terminal processing applies to
// them.
TEST(Harness, ControllingTerminalAndStreams) {
    Options o = shell("test -t 0 && echo in-tty; echo to-stdout; echo to-stderr >&2; echo to-tty >/dev/tty");
    o.stdout_to = Stream::file;
    o.stderr_to = Stream::file;
    Result r = e2e::run(o);
    EXPECT_EQ(r.stdout_bytes, "in-tty\nto-stdout\n");
    EXPECT_EQ(r.stderr_bytes, "to-stderr\n");
    EXPECT_EQ(r.screen.row(0), "to-tty");

    // With standard input off the terminal, test -t 0 fails and its echo is skipped; the rest of
    // the script still runs.
    o.stdin_to = Stream::null;
    r = e2e::run(o);
    EXPECT_EQ(r.stdout_bytes, "to-stdout\n");
}

TEST(Harness, WorkingDirectoryAndEnvironment) {
    e2e::TempDir dir;
    Options o = shell("pwd; echo \"$FOO\"");
    o.working_directory = dir.path();
    o.environment.push_back("FOO=bar");
    // A temporary path may be longer than the default 30 columns and would then wrap onto the row
    // expected to hold "bar".
    o.cols = 80;
    Result r = e2e::run(o);
    EXPECT_EQ(r.screen.row(0), dir.path().string());
    EXPECT_EQ(r.screen.row(1), "bar");
}

TEST(Harness, TermiosBeforeAndAfter) {
    // The script leaves echo off on purpose, so the two snapshots must differ.
    Result r = e2e::run(shell("stty -echo"));
    EXPECT_TRUE(r.modes_before.c_lflag & ECHO);
    EXPECT_FALSE(r.modes_after.c_lflag & ECHO);
}

TEST(Harness, TimeoutKills) {
    Options o = shell("sleep 30");
    o.timeout = std::chrono::milliseconds(200);
    const auto start = std::chrono::steady_clock::now();
    Result r = e2e::run(o);
    EXPECT_TRUE(r.timed_out);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGKILL);
    // Well under the 30 s of the sleep, so the run can only have ended by the kill.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(Harness, InteractiveSession) {
    e2e::Session session(shell("stty -echo; read line; echo \"got $line\""));
    // The shell is still blocked in read, so this wait has to run out; it shows that a wait
    // reports absence too.
    EXPECT_FALSE(session.wait_for_text("got", std::chrono::milliseconds(100)));
    // The terminal turns the CR into the line end that read waits for, as with the Enter key.
    session.send("hello\r");
    EXPECT_TRUE(session.wait_for_text("got hello", std::chrono::seconds(5)));
    Result r = session.finish();
    EXPECT_EQ(r.exit_status, 0);
}

// The program is started without a shell, which would itself have run and reported status 127. The
// failure to start must surface as an exception, not as a result.
TEST(Harness, MissingProgramThrows) {
    Options o;
    o.argv = {"/nonexistent/program"};
    EXPECT_THROW(e2e::run(o), std::runtime_error);
}

TEST(Harness, SplitsOutput) {
    using Kind = OutputPiece::Kind;
    // ESC ] is a piece of its own and the 0;t after it is plain text, one piece per character. The
    // two bytes of é are one piece; U+009B counts as c1 both in UTF-8 and as the raw byte 9B; FF
    // is never valid UTF-8; and the unfinished ESC [ at the end is an escape.
    const std::string bytes = "a\x1b[1;2H\r\x1b]0;t\x07\xc3\xa9\xc2\x9b\x9b\xff\x1b[";
    std::vector<Kind> kinds;
    for (const OutputPiece& p : e2e::split_output(bytes)) kinds.push_back(p.kind);
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::text, Kind::csi, Kind::control, Kind::escape, Kind::text, Kind::text, Kind::text,
                                 Kind::control, Kind::text, Kind::c1, Kind::c1, Kind::invalid, Kind::escape}));
}

// The shared check of the hand-back, on output a program might send.
struct HandBackCase {
    // Also becomes the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    // ESC c is written \033c here, since in "\x1bc" the c would be read as one more hex digit.
    std::string output;
    bool handed_back;
};
// Lets a failure print the label instead of raw escape bytes. It has to stay in the namespace of
// its type, where GoogleTest looks it up.
void PrintTo(const HandBackCase& c, std::ostream* os) { *os << c.label; }

class HandBack : public testing::TestWithParam<HandBackCase> {};

TEST_P(HandBack, IsJudgedFromTheLastWordOfEachMode) {
    // Cases that must fail matter as much as those that pass. In MouseOnTwiceOffOnce, mode 1000
    // goes on, off, on and so ends set, while 1006 ends reset: the verdict is false because of
    // 1000 alone.
    EXPECT_EQ(static_cast<bool>(e2e::output_hands_back(GetParam().output)), GetParam().handed_back);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Harness, HandBack,
    testing::Values(
        HandBackCase{"NothingSent", "plain text\r\n", true},
        HandBackCase{"MouseOnAndOff", "\x1b[?1000h\x1b[?1006hx\x1b[?1006l\x1b[?1000l", true},
        HandBackCase{"MouseLeftOn", "\x1b[?1000h\x1b[?1006hx\x1b[?1006l", false},
        HandBackCase{"MouseOnTwiceOffOnce", "\x1b[?1000;1006h\x1b[?1000l\x1b[?1006h\x1b[?1006l\x1b[?1000h", false},
        HandBackCase{"CursorHiddenAndShown", "\x1b[?25lx\x1b[?25h", true},
        HandBackCase{"CursorLeftHidden", "\x1b[?25h\x1b[?25l", false},
        HandBackCase{"AltModeSavedSetRestored", "\x1b[?1036s\x1b[?1036hx\x1b[?1036r", true},
        HandBackCase{"AltModeSetAndReset", "\x1b[?1036hx\x1b[?1036l", true},
        HandBackCase{"AltModeLeftSet", "\x1b[?1036s\x1b[?1036h", false},
        HandBackCase{"AltModeRestoredWithoutSave", "\x1b[?1036h\x1b[?1036r", false},
        HandBackCase{"UnknownModeRestored", "\x1b[?7727s\x1b[?7727h\x1b[?7727r", true},
        HandBackCase{"UnknownModeReset", "\x1b[?7727h\x1b[?7727l", false},
        HandBackCase{"ColoursReset", "\x1b[0;37;40mx\x1b[0m", true},
        HandBackCase{"ColoursResetShort", "\x1b[1;31mx\x1b[m", true},
        HandBackCase{"ColoursLeftSet", "\x1b[0mx\x1b[0;37;40m", false},
        HandBackCase{"ExtendedColourZeroIsNoReset", "\x1b[38;5;0m", false},
        HandBackCase{"ResetThenColourInOneSequence", "\x1b[1m\x1b[0;7m", false},
        HandBackCase{"FullReset", "\x1b[?1000h\x1b[31m\033c", true},
        HandBackCase{"CutSequenceThenResets", "\x1b[0;3\x1b[?1000l\x1b[0m", true}),
    [](const auto& param_info) { return std::string(param_info.param.label); });
// clang-format on

}  // namespace
