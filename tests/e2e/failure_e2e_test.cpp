// Faults of a real run and the failure box, through the real fotoren in a pseudo-terminal.
// The directory changes between two listings through a preloaded library, as another process
// might change it; the box's keys are typed as a terminal sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "e2e/handed_back.h"
#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace {

using e2e::Colour;
using e2e::Options;
using e2e::Result;
using e2e::Screen;
using e2e::Stream;

const Colour kBrightWhite = Colour::indexed(15), kRed = Colour::indexed(1), kBlue = Colour::indexed(4),
             kGrey = Colour::indexed(7), kBlack = Colour::indexed(0);
const std::string kSubstrMessage = "Error BASE/1110  Argument error: SUBSTR";
const std::string kSubstrReport =
    "\r\nError BASE/1110  Argument error: SUBSTR\r\nCalled from SUBSTR(0)  \r\nCalled from MAIN(59)  ";

class FailureBox : public ::testing::Test {
protected:
    Options options(int rows, int cols, const std::string& race) const {
        Options o;
        o.argv = {FOTOREN_BINARY};
        o.working_directory = dir.path();
        o.rows = rows;
        o.cols = cols;
        o.stderr_to = Stream::file;
        o.environment.push_back(std::string("LD_PRELOAD=") + LISTING_RACE);
        o.environment.push_back("FOTOREN_TEST_RACE=" + race);
        return o;
    }

    // Three pictures; one goes after the first listing and another comes before the third, so
    // the name list's last entry stays empty and the substring of it fails at statement 59.
    Options substr_fault(int rows, int cols) const {
        for (const char* name : {"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"})
            dir.write(name, name);
        return options(rows, cols, "1-BBBBBB34X345678.JPG,2+DDDDDD78X345678.JPG");
    }

    static bool box_shown(const Screen& s) { return s.contains("Quit"); }

    e2e::TempDir dir;
};

// Every row joined, so that text wrapped over two rows is found whole.
std::string all_text(const Screen& s) {
    std::string text;
    for (int r = 0; r < s.rows; ++r) text += s.row(r, true);
    return text;
}

std::string row_text(const Screen& s, int row, int from, int count) {
    std::string text;
    for (int c = from; c < from + count; ++c) text += e2e::utf8(s.cell(row, c).code_point());
    return text;
}

void expect_colours(const Screen& s, int row, int from, int count, Colour fg, Colour bg) {
    for (int c = from; c < from + count; ++c) {
        EXPECT_EQ(s.cell(row, c).fg, fg) << "row " << row << " col " << c;
        EXPECT_EQ(s.cell(row, c).bg, bg) << "row " << row << " col " << c;
    }
}

// The box of the document's example: frame rows 10-14, columns 16-62, the message on row 11
// from column 20, " Quit " on row 13 from column 36 in the highlight colour.
TEST_F(FailureBox, SubstrFaultOnAn80By25Screen) {
    e2e::Session session(substr_fault(25, 80));
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    const Screen s = session.screen();

    EXPECT_EQ(
        row_text(s, 10, 16, 47), "┌" + std::string() + [] {
            std::string line;
            for (int i = 0; i < 45; ++i) line += "─";
            return line;
        }() + "┐");
    EXPECT_EQ(row_text(s, 14, 16, 1), "└");
    EXPECT_EQ(row_text(s, 14, 62, 1), "┘");
    EXPECT_EQ(row_text(s, 12, 16, 1), "│");
    EXPECT_EQ(row_text(s, 11, 20, 39), kSubstrMessage);
    EXPECT_EQ(row_text(s, 13, 36, 6), " Quit ");
    expect_colours(s, 10, 16, 47, kBrightWhite, kRed);
    expect_colours(s, 11, 17, 45, kBrightWhite, kRed);
    expect_colours(s, 13, 36, 6, kBrightWhite, kBlue);
    expect_colours(s, 13, 17, 19, kBrightWhite, kRed);
    EXPECT_FALSE(s.cursor_visible);
    EXPECT_TRUE(s.mouse_reporting);
    // Held: keys come unechoed one by one, and output goes out unprocessed.
    const termios held = session.terminal_modes();
    EXPECT_EQ(held.c_lflag & tcflag_t(ICANON | ECHO), 0u);
    EXPECT_EQ(held.c_oflag & tcflag_t(OPOST), 0u);

    session.send("\r");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
    // The earlier names were renamed, the new one and the gone one are as they were.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"12345678.JPG", "56345678.JPG", "DDDDDD78X345678.JPG"}));
    // The box's cells are back as they were: the run's text in grey on black, and the cells it
    // never wrote in the terminal's own colours.
    for (int r = 10; r <= 14; ++r) {
        EXPECT_FALSE(result.screen.row(r).find("Quit") != std::string::npos) << r;
        const bool run_wrote = result.screen.row(r).size() > 16;
        expect_colours(result.screen, r, 16, 1, run_wrote ? kGrey : Colour::terminal_default(),
                       run_wrote ? kBlack : Colour::terminal_default());
    }
    EXPECT_TRUE(e2e::handed_back_as_found(result));
}

struct NarrowCase {
    const char* label;
    int cols;
    int frame_left, frame_right, quit_column;
    std::vector<std::string> lines;  // the message's rows
};
void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.label; }

class NarrowScreen : public FailureBox, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(NarrowScreen, WrapsTheMessage) {
    const NarrowCase& c = GetParam();
    e2e::Session session(substr_fault(25, c.cols));
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    const Screen s = session.screen();
    const int n = static_cast<int>(c.lines.size());
    const int top = (25 - 4 - n) / 2;
    EXPECT_EQ(row_text(s, top, c.frame_left, 1), "┌");
    EXPECT_EQ(row_text(s, top, c.frame_right, 1), "┐");
    for (int i = 0; i < n; ++i)
        EXPECT_NE(s.row(top + 1 + i).find(c.lines[static_cast<std::size_t>(i)]), std::string::npos) << i;
    EXPECT_EQ(row_text(s, top + n + 2, c.quit_column, 6), " Quit ");
    session.send("q");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
}

INSTANTIATE_TEST_SUITE_P(
    E2e, NarrowScreen,
    ::testing::Values(NarrowCase{"Columns40", 40, 5, 33, 16, {"Error BASE/1110  Argument", "error: SUBSTR"}},
                      NarrowCase{"Columns30", 30, 5, 24, 12, {"Error BASE/1110", "Argument error:", "SUBSTR"}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A screen of 4 rows or fewer gets the text form: the message, the buttons in brackets, and a
// letter that chooses one is echoed.
TEST_F(FailureBox, TinyScreenGetsTheTextForm) {
    e2e::Session session(substr_fault(4, 80));
    ASSERT_TRUE(session.wait_until([](const Screen& s) { return all_text(s).find("(Quit)") != std::string::npos; },
                                   std::chrono::seconds(10)));
    session.send("q");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(all_text(result.screen).find(kSubstrMessage + " (Quit) q"), std::string::npos);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
}

// The directory gains a file between the first and the third listing: the first loop reads
// past the name list at statement 46, after "-----> " was printed and before any rename.
TEST_F(FailureBox, BoundFaultWhenTheDirectoryGainsAFile) {
    for (const char* name : {"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG"}) dir.write(name, name);
    e2e::Session session(options(25, 80, "1+CCCCCC56X345678.JPG"));
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    EXPECT_TRUE(session.screen().contains("Error BASE/1132  Bound error: array access"));
    session.send(" ");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, "\r\nError BASE/1132  Bound error: array access\r\nCalled from MAIN(46)  ");
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"}));
    EXPECT_EQ(result.screen.row(6, true).substr(0, 7), "-----> ");  // the fault came after the arrow
}

// An Enter typed before the fault is in the type-ahead buffer and chooses Quit at once.
TEST_F(FailureBox, EnterTypedEarlierChoosesQuitAtOnce) {
    Options o = substr_fault(25, 80);
    o.typed_ahead = "\r";
    Result result = e2e::run(o);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
}

// The most memory the process has held so far, in KiB, from /proc.
long peak_memory_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

const std::string kEndlessSequence = "\x1b[" + std::string(std::size_t{4} << 20, ';');

// A sequence that never ends, typed while the box waits, is skipped as it comes: memory stays
// as it was, and the Enter after it answers the box at once.
TEST_F(FailureBox, EndlessSequenceWhileTheBoxWaits) {
    Options o = substr_fault(25, 80);
    o.timeout = std::chrono::seconds(30);
    e2e::Session session(o);
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    const long before = peak_memory_kib(session.pid());
    session.send(kEndlessSequence);
    EXPECT_LT(peak_memory_kib(session.pid()) - before, 4096);
    const auto enter_sent = std::chrono::steady_clock::now();
    session.send("\r");
    Result result = session.finish();
    EXPECT_LT(std::chrono::steady_clock::now() - enter_sent, std::chrono::seconds(1));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
}

// The same sequence typed from the start on, while the cursor report is awaited and the run
// works: the Enter behind it still reaches the box and chooses Quit.
TEST_F(FailureBox, EndlessSequenceTypedFromTheStart) {
    Options o = substr_fault(25, 80);
    o.timeout = std::chrono::seconds(30);
    termios raw = e2e::fresh_pty_modes();  // the flood must not meet the line editor
    cfmakeraw(&raw);
    o.modes = raw;
    e2e::Session session(o);
    session.send(kEndlessSequence + "\r");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
}

// A paste of thousands of keys while the box waits loses none: the Enter within it chooses Quit.
TEST_F(FailureBox, EnterWithinALongPasteIsKept) {
    e2e::Session session(substr_fault(25, 80));
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    session.send(std::string(3000, 'x') + "\r" + std::string(10, 'x'));
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
}

// Input that gives no key, thousands of events of it, while the box waits: each is read on at
// once, so the Enter behind them answers at once too.
struct KeylessFlood {
    const char* label;
    std::string event;
};
void PrintTo(const KeylessFlood& flood, std::ostream* os) { *os << flood.label; }

class KeylessFloodWhileTheBoxWaits : public FailureBox, public ::testing::WithParamInterface<KeylessFlood> {};

TEST_P(KeylessFloodWhileTheBoxWaits, EnterAfterItAnswersAtOnce) {
    Options o = substr_fault(25, 80);
    o.timeout = std::chrono::seconds(5);
    e2e::Session session(o);
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    std::string events;
    for (int i = 0; i < 1000; ++i) events += GetParam().event;
    session.send(events);
    const auto enter_sent = std::chrono::steady_clock::now();
    session.send("\r");
    Result result = session.finish();
    EXPECT_LT(std::chrono::steady_clock::now() - enter_sent, std::chrono::milliseconds(500));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
}

INSTANTIATE_TEST_SUITE_P(E2e, KeylessFloodWhileTheBoxWaits,
                         ::testing::Values(KeylessFlood{"MiddleClicks", "\x1b[<1;5;5M\x1b[<1;5;5m"},
                                           KeylessFlood{"FocusReports", "\x1b[I\x1b[O"}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// The terminal's window closed while the box waits: the hang-up ends the program at once.
TEST_F(FailureBox, HangUpWhileTheBoxWaitsEndsTheProgramAtOnce) {
    e2e::Session session(substr_fault(25, 80));
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    const auto closed = std::chrono::steady_clock::now();
    session.hang_up();
    ASSERT_TRUE(session.wait_for_end(std::chrono::seconds(5)));
    const auto took = std::chrono::steady_clock::now() - closed;
    EXPECT_LT(took, std::chrono::milliseconds(200))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    Result result = session.finish();
    EXPECT_EQ(result.signal, SIGHUP);
}

// Alt+C while the box waits: the cancel report names the box's routines, the handler, the
// raising operation and the run; no failure report; exit status 0; the screen put back.
TEST_F(FailureBox, CancelWhileTheBoxWaits) {
    e2e::Session session(substr_fault(25, 80));
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    session.send("\033c");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_bytes,
              "\r\nCancelled at: ALERT (0) in frame\r\nDEFERROR (0) in frame\r\n(b)ERRORSYS (0) in frame\r\n"
              "SUBSTR (0)\r\nMAIN (59) in fotoren\r\n");
    EXPECT_FALSE(result.screen.contains("Quit"));
    EXPECT_TRUE(e2e::handed_back_as_found(result));
}

// ---- the window changes size while the box waits ------------------------------------------

bool in_box_colours(const e2e::Cell& cell) { return cell.bg == kRed || cell.bg == kBlue; }

struct BoxArea {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The cells in the box's colours, when they form one whole box centred on the screen.
std::optional<BoxArea> centred_box(const Screen& s) {
    BoxArea a{s.rows, s.cols, -1, -1};
    int count = 0;
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c)
            if (in_box_colours(s.cell(r, c))) {
                ++count;
                a = BoxArea{std::min(a.top, r), std::min(a.left, c), std::max(a.bottom, r), std::max(a.right, c)};
            }
    const int height = a.bottom - a.top + 1, width = a.right - a.left + 1;
    if (count == 0 || count != height * width) return std::nullopt;
    if (a.top != (s.rows - height) / 2 || a.left != (s.cols - width) / 2) return std::nullopt;
    if (row_text(s, a.top, a.left, 1) != "┌" || row_text(s, a.bottom, a.right, 1) != "┘") return std::nullopt;
    return a;
}

int cells_in_box_colours(const Screen& s) {
    int count = 0;
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c) count += in_box_colours(s.cell(r, c));
    return count;
}

// The box as it should stand on a screen of this size: whole and centred, or gone on a screen
// of 4 rows or columns or fewer, which gets the text form.
bool box_stands_for(const Screen& s) {
    if (s.rows > 4 && s.cols > 4) return centred_box(s).has_value();
    return cells_in_box_colours(s) == 0;
}

struct ResizeCase {
    const char* label;
    std::vector<std::pair<int, int>> sizes;  // rows and columns after each resize
    std::string keys;                        // then typed
};
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.label; }

class ResizeWhileTheBoxWaits : public FailureBox, public ::testing::WithParamInterface<ResizeCase> {};

// After each size change the box is laid out again and drawn; keys mean what they meant; when
// it closes nothing of it stays on the screen, and the report is the usual one.
TEST_P(ResizeWhileTheBoxWaits, TheBoxFollowsTheWindow) {
    const ResizeCase& c = GetParam();
    e2e::Session session(substr_fault(25, 80));
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    for (const auto& [rows, cols] : c.sizes) {
        session.resize(rows, cols);
        ASSERT_TRUE(session.wait_until(box_stands_for, std::chrono::seconds(5))) << rows << "x" << cols;
    }
    session.send(c.keys);
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
    EXPECT_EQ(cells_in_box_colours(result.screen), 0);
    EXPECT_TRUE(result.screen.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(E2e, ResizeWhileTheBoxWaits,
                         ::testing::Values(ResizeCase{"Shrink", {{8, 30}}, "\t\r"},
                                           ResizeCase{"Narrower", {{25, 50}}, "\r"},
                                           ResizeCase{"ShrinkAndGrowBack", {{12, 80}, {25, 80}}, "\x1b[C\r"},
                                           ResizeCase{"ClickAfterAShrink", {{9, 44}}, "\x1b[<0;21;6M\x1b[<0;21;6m"},
                                           ResizeCase{"ToTheTextForm", {{4, 80}}, "q"},
                                           ResizeCase{"TextFormAndBack", {{3, 20}, {2, 2}, {25, 80}}, " "}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// Hundreds of size changes, from 1x1 up, while the box waits: it ends with the right answer
// and nothing of the box on the screen.
TEST_F(FailureBox, StormOfResizesWhileTheBoxWaits) {
    e2e::Session session(substr_fault(25, 80));
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    std::mt19937 random(16);
    auto pick = [&](int most) { return std::uniform_int_distribution<int>(1, most)(random); };
    for (int i = 0; i < 300; ++i) {
        session.resize(pick(i % 3 == 0 ? 6 : 60), pick(i % 5 == 0 ? 6 : 160));
        session.wait_until([](const Screen&) { return false; }, std::chrono::milliseconds(2));
    }
    session.resize(20, 70);
    ASSERT_TRUE(session.wait_until(box_stands_for, std::chrono::seconds(10)));
    session.send("q");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, kSubstrReport);
    EXPECT_EQ(cells_in_box_colours(result.screen), 0);
}

// On a light theme: when the box closes, the cells it covered come back as they were, the
// run's text in its grey on black and every cell the run never wrote in the terminal's own
// colours, not as a black block.
TEST_F(FailureBox, ClosedBoxGivesBackTheTerminalsOwnColoursWhereTheRunNeverWrote) {
    Options o = substr_fault(25, 80);
    o.default_colours = {Colour::rgb(0, 0, 0), Colour::rgb(255, 255, 240)};
    e2e::Session session(o);
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    const std::optional<BoxArea> box = centred_box(session.screen());
    ASSERT_TRUE(box.has_value());
    session.send("\r");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    const Screen& s = result.screen;
    for (int r = box->top; r <= box->bottom; ++r) {
        // The run writes each line from column 0 on: cells beyond its last character it never wrote.
        const int written = static_cast<int>(s.row(r).size());
        for (int c = box->left; c <= box->right; ++c) {
            const bool run_wrote = c < written;
            EXPECT_EQ(s.cell(r, c).fg, run_wrote ? kGrey : Colour::terminal_default()) << r << "," << c;
            EXPECT_EQ(s.cell(r, c).bg, run_wrote ? kBlack : Colour::terminal_default()) << r << "," << c;
        }
    }
}

// The failure report on standard error, which is the terminal, right after the run's grey text
// (the text form's line on a small screen): it shows in the terminal's own colours, as a stream
// write on the console shows in the console's own text colour.
TEST_F(FailureBox, ReportOnTheTerminalComesInItsOwnColours) {
    Options o = substr_fault(4, 80);
    o.stderr_to = Stream::pty;
    o.default_colours = {Colour::rgb(0, 0, 0), Colour::rgb(255, 255, 240)};
    e2e::Session session(o);
    ASSERT_TRUE(session.wait_until([](const Screen& s) { return all_text(s).find("(Quit)") != std::string::npos; },
                                   std::chrono::seconds(10)));
    session.send("q");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    const Screen& s = result.screen;
    int report_rows = 0;
    for (int r = 0; r < s.rows; ++r) {
        const std::string row = s.row(r);
        if (row != kSubstrMessage && row.rfind("Called from ", 0) != 0) continue;
        ++report_rows;
        expect_colours(s, r, 0, static_cast<int>(row.size()), Colour::terminal_default(), Colour::terminal_default());
    }
    EXPECT_EQ(report_rows, 3);
}

// Alt+C while the box waits, with standard error on the terminal: the screen is put back first,
// then the cancel report is written over it, whole, with the cursor after it; also when the run
// started on the bottom row and the report scrolls the screen.
class CancelReportOnTheTerminal : public FailureBox, public ::testing::WithParamInterface<const char*> {};

TEST_P(CancelReportOnTheTerminal, ComesAfterTheScreenIsPutBack) {
    Options o = substr_fault(25, 80);
    o.stderr_to = Stream::pty;
    o.prefill = GetParam();
    e2e::Session session(o);
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    session.send("\033c");
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 0);
    const Screen& s = result.screen;
    EXPECT_EQ(cells_in_box_colours(s), 0);
    const std::vector<std::string> report = {"Cancelled at: ALERT (0) in frame", "DEFERROR (0) in frame",
                                             "(b)ERRORSYS (0) in frame", "SUBSTR (0)", "MAIN (59) in fotoren"};
    const std::vector<std::string> rows = s.rows_text();
    const auto first = std::find(rows.begin(), rows.end(), report[0]);
    ASSERT_NE(first, rows.end()) << testing::PrintToString(rows);
    const int at = static_cast<int>(first - rows.begin());
    for (std::size_t i = 1; i < report.size(); ++i)
        EXPECT_EQ(s.row(at + static_cast<int>(i)), report[i]) << testing::PrintToString(rows);
    EXPECT_EQ(s.cursor, (e2e::Position{at + static_cast<int>(report.size()), 0}));
    EXPECT_TRUE(s.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(E2e, CancelReportOnTheTerminal, ::testing::Values("", "\x1b[25;1H"),
                         [](const auto& param_info) {
                             return param_info.index == 0 ? "RunFromTheTop" : "RunFromTheBottomRow";
                         });

// Two buttons, through a test program whose named value appears at the third look.
class TwoButtons : public FailureBox {
protected:
    Options retry_program() const {
        Options o;
        o.argv = {FRAME_TEST_PROGRAM, "missing-variable"};
        o.working_directory = dir.path();
        o.rows = 25;
        o.cols = 80;
        o.stderr_to = Stream::file;
        return o;
    }
};

const std::string kRetryMessage = "Error BASE/1003  Variable does not exist: NOME";

// Layout: the message (46) widened by 4 is W = 50, B = 17, left = 13: " Quit " from column 32,
// " Retry " from column 40.
TEST_F(TwoButtons, TabShiftTabLettersAndEscMoveAndChoose) {
    e2e::Session session(retry_program());
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    Screen s = session.screen();
    EXPECT_EQ(row_text(s, 13, 32, 6), " Quit ");
    EXPECT_EQ(row_text(s, 13, 40, 7), " Retry ");
    expect_colours(s, 13, 32, 6, kBrightWhite, kBlue);
    expect_colours(s, 13, 40, 7, kBrightWhite, kRed);

    auto highlighted_after = [&](const std::string& keys, int from, int count) {
        session.send(keys);
        return session.wait_until([&](const Screen& now) { return now.cell(13, from).bg == kBlue; },
                                  std::chrono::seconds(5)) &&
               session.screen().cell(13, from + count - 1).bg == kBlue;
    };
    EXPECT_TRUE(highlighted_after("\t", 40, 7));
    EXPECT_TRUE(highlighted_after("\t", 32, 6));
    EXPECT_TRUE(highlighted_after("\x1b[Z", 40, 7));
    EXPECT_TRUE(highlighted_after("\x1b[D", 32, 6));
    EXPECT_TRUE(highlighted_after("\x1b[C", 40, 7));
    // Esc is no answer: the box comes back, drawn afresh with Quit current.
    EXPECT_TRUE(highlighted_after("\x1b", 32, 6));
    EXPECT_TRUE(session.screen().contains(kRetryMessage));

    session.send("\t\r");  // Retry: the value is looked up again, still missing, the box returns
    ASSERT_TRUE(
        session.wait_until([&](const Screen& now) { return now.cell(13, 32).bg == kBlue; }, std::chrono::seconds(5)));
    session.send("r");  // Retry by its letter: found at the third look
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_bytes, "");
    EXPECT_TRUE(result.screen.contains("found at the third look"));
}

// A left click on a button's text chooses it; a click on the space beside it does nothing.
TEST_F(TwoButtons, ClickOnAButtonsTextChoosesIt) {
    e2e::Session session(retry_program());
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    session.send("\x1b[<0;38;14M\x1b[<0;38;14m");  // column 37: the space after "Quit"
    session.send("\x1b[<0;39;14M\x1b[<0;39;14m");  // column 38: between the buttons
    session.send("\x1b[<0;34;13M\x1b[<0;34;13m");  // row 12: above the buttons
    session.send("\x1b[<0;34;14M\x1b[<0;34;14m");  // column 33: the Q of "Quit"
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, "\r\n" + kRetryMessage + "\r\nCalled from MAIN(12)  ");
}

// A left click (press and release) at a 1-based row and column in the encodings of terminals
// without the SGR one.
struct ClickEncoding {
    const char* label;
    std::string (*click)(int row, int column);
};
void PrintTo(const ClickEncoding& e, std::ostream* os) { *os << e.label; }

std::string x10_click(int row, int column) {
    auto report = [&](char buttons) {
        return std::string("\x1b[M") + buttons + static_cast<char>(32 + column) + static_cast<char>(32 + row);
    };
    return report(' ') + report('#');
}

std::string rxvt_click(int row, int column) {
    const std::string at = ";" + std::to_string(column) + ";" + std::to_string(row) + "M";
    return "\x1b[32" + at + "\x1b[35" + at;
}

class OlderMouseEncoding : public TwoButtons, public ::testing::WithParamInterface<ClickEncoding> {};

// A click outside the box does nothing (Tab still moves the highlight after it); a click on
// Quit's text chooses it.
TEST_P(OlderMouseEncoding, ClickOutsideDoesNothingAndOnAButtonChoosesIt) {
    e2e::Session session(retry_program());
    ASSERT_TRUE(session.wait_until(box_shown, std::chrono::seconds(10)));
    session.send(GetParam().click(2, 2));
    session.send("\t");
    EXPECT_TRUE(
        session.wait_until([](const Screen& now) { return now.cell(13, 40).bg == kBlue; }, std::chrono::seconds(5)));
    session.send(GetParam().click(14, 34));  // the Q of "Quit"
    Result result = session.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_bytes, "\r\n" + kRetryMessage + "\r\nCalled from MAIN(12)  ");
}

INSTANTIATE_TEST_SUITE_P(E2e, OlderMouseEncoding,
                         ::testing::Values(ClickEncoding{"X10", x10_click}, ClickEncoding{"Rxvt", rxvt_click}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
