// The real fotoren.exe in a pseudoconsole under Wine, as a terminal program that hosts console
// programs runs it: the VT the pseudoconsole sends is played into libvterm, which keeps the
// lines that leave the top of its screen in its history, as such a terminal does.
#include <vterm.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "e2e/pty_session.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using wine_e2e::read_file;
using wine_e2e::windows_path;

namespace {

using wine_e2e::kWindowsBuild;
const fs::path kWork = PSEUDO_CONSOLE_WORK;
constexpr int kRows = 24, kCols = 80;

// What a terminal shows after the VT: its history, oldest first, and its screen, each row
// without trailing blanks.
struct Shown {
    std::vector<std::string> history, screen;

    // History and screen as one transcript, the blank rows below the last text left out.
    std::vector<std::string> transcript() const {
        std::vector<std::string> all = history;
        all.insert(all.end(), screen.begin(), screen.end());
        while (!all.empty() && all.back().empty()) all.pop_back();
        return all;
    }
    int find(const std::string& text) const {
        for (std::size_t r = 0; r < screen.size(); ++r)
            if (screen[r].find(text) != std::string::npos) return static_cast<int>(r);
        return -1;
    }
    std::string text() const {
        std::string out;
        for (const std::string& row : screen) out += row + "\n";
        return out;
    }
};

std::string row_text(const VTermScreenCell* cells, int cols) {
    std::u32string row;
    for (int c = 0; c < cols; ++c) row += cells[c].chars[0] ? static_cast<char32_t>(cells[c].chars[0]) : U' ';
    while (!row.empty() && row.back() == U' ') row.pop_back();
    return e2e::utf8(row);
}

Shown play(const std::string& vt) {
    Shown shown;
    std::unique_ptr<VTerm, void (*)(VTerm*)> terminal(vterm_new(kRows, kCols), vterm_free);
    vterm_set_utf8(terminal.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(terminal.get());
    VTermScreenCallbacks callbacks{};
    callbacks.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
        static_cast<Shown*>(user)->history.push_back(row_text(cells, cols));
        return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, &shown);
    vterm_screen_reset(screen, 1);
    vterm_input_write(terminal.get(), vt.data(), vt.size());
    for (int r = 0; r < kRows; ++r) {
        std::vector<VTermScreenCell> cells(kCols);
        for (int c = 0; c < kCols; ++c)
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cells[static_cast<std::size_t>(c)]);
        shown.screen.push_back(row_text(cells.data(), kCols));
    }
    return shown;
}

// `count` names FOTOS_12_nnnnnn.JPG, each renamed to 12nnnnnn.JPG. Unlike the shared numbered
// pictures, they sort in the order of their numbers, which the checks of the history rely on.
std::vector<std::string> pictures(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "FOTOS_12_%06d.JPG", i);
        names.push_back(name);
    }
    return names;
}
std::string renamed(const std::string& name) { return name.substr(6, 2) + name.substr(9, 10); }

struct Outcome {
    int exit_code = -1;
    std::size_t vt_bytes = 0;
    Shown shown;
    std::set<std::string> names;  // in the listed folder afterwards
};

class PseudoConsole : public wine_e2e::WineSuite {
protected:
    static void SetUpTestSuite() {
        start_session(kWork, {"fotoren.exe", "tests/win/pseudo_console.exe", "tests/win/fault_program.exe"});
    }

    // Runs `program` (of the Windows build) in a fresh folder holding `files`, with the driver's
    // steps (wait=, type=, close) while it runs.
    Outcome run_case(const std::vector<std::string>& files, const std::vector<std::string>& steps,
                     const std::string& program = "fotoren.exe") {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path folder = kWork / "cases" / name, listed = folder / "dir";
        fs::remove_all(folder);
        fs::create_directories(listed);
        for (const std::string& file : files) std::ofstream(listed / file) << file;
        std::vector<std::string> arguments = {"dir=" + windows_path(listed), "vt=" + windows_path(folder / "vt.bin")};
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        arguments.push_back("--");
        std::istringstream words(program);
        std::string word;
        words >> word;
        arguments.push_back(windows_path((word == "fotoren.exe" ? kWindowsBuild : kWindowsBuild / "tests/win") / word));
        while (words >> word) arguments.push_back(word);
        Outcome out;
        out.exit_code = session_->run(kWindowsBuild / "tests/win/pseudo_console.exe", arguments, folder / "wine.log");
        const std::string vt = read_file(folder / "vt.bin");
        out.vt_bytes = vt.size();
        out.shown = play(vt);
        for (const auto& entry : fs::directory_iterator(listed)) out.names.insert(entry.path().filename().string());
        return out;
    }

    // Every file under its old name or its new one, none lost; how many were renamed.
    static int expect_each_under_one_name(const Outcome& run, const std::vector<std::string>& files) {
        int renamed_count = 0;
        for (const std::string& file : files) {
            const bool old_name = run.names.count(file) > 0, new_name = run.names.count(renamed(file)) > 0;
            EXPECT_TRUE(old_name != new_name) << file;
            renamed_count += new_name ? 1 : 0;
        }
        EXPECT_EQ(run.names.size(), files.size());
        return renamed_count;
    }
};

// The framed list, then the renames, each rename's line scrolled into the terminal's history by
// the console's own line feed rather than by a redraw of the screen.
TEST_F(PseudoConsole, every_rename_reaches_the_history) {
    const std::vector<std::string> files = pictures(300);
    const Outcome run = run_case(files, {});
    EXPECT_EQ(run.exit_code, 0);

    std::vector<std::string> list = {"INICIO ========================="};
    for (const std::string& file : files) list.push_back("-----> " + file);
    list.insert(list.end(), {"============================= FIM", "", ""});
    std::vector<std::string> renames;
    for (const std::string& file : files) renames.push_back(file + " -> " + renamed(file));
    std::vector<std::string> shown = run.shown.transcript();
    ASSERT_GE(shown.size(), kRows + renames.size()) << run.shown.text();
    const auto renames_start = shown.end() - static_cast<std::ptrdiff_t>(renames.size());
    EXPECT_EQ(std::vector<std::string>(renames_start, shown.end()), renames) << run.shown.text();
    // Right above them the list's last screenful; lines of the list that scrolled away within
    // one write of many lines the console draws anew instead, so they may be missing above it.
    const std::ptrdiff_t tail = kRows;
    EXPECT_EQ(std::vector<std::string>(renames_start - tail, renames_start),
              std::vector<std::string>(list.end() - tail, list.end()));
    EXPECT_GE(run.shown.history.size(), renames.size());
    for (const std::string& file : files) EXPECT_EQ(run.names.count(renamed(file)), 1u) << file;
    // A redraw of the screen for each rename costs about a kilobyte; a line feed and the line,
    // under a hundred bytes.
    EXPECT_LT(run.vt_bytes, 150 * files.size());
}

// ESC c, as a terminal sends Alt+C, typed as the run starts, cancels it: the console gives it
// as the Alt key, then C, each taken by a key poll of its own, so the run has three.
TEST_F(PseudoConsole, esc_c_cancels_with_the_report) {
    const std::vector<std::string> files = pictures(3000);
    const Outcome run = run_case(files, {"type=1b63"});
    EXPECT_EQ(run.exit_code, 0);
    const int report = run.shown.find("Cancelled at: ");
    ASSERT_GE(report, 1) << run.shown.text();
    EXPECT_TRUE(std::regex_match(run.shown.screen[static_cast<std::size_t>(report)],
                                 std::regex(R"(Cancelled at: MAIN \([0-9]+\) in fotoren)")))
        << run.shown.text();
    // The cancel comes between two statements of a rename's announcement, the line above.
    EXPECT_EQ(run.shown.screen[static_cast<std::size_t>(report - 1)].rfind("FOTOS_12_", 0), 0u) << run.shown.text();
    for (std::size_t r = static_cast<std::size_t>(report) + 1; r < run.shown.screen.size(); ++r)
        EXPECT_EQ(run.shown.screen[r], "") << r;
    const int renamed_count = expect_each_under_one_name(run, files);
    EXPECT_GT(renamed_count, 0);
    EXPECT_LT(renamed_count, 3000);
}

// The failure box takes Enter from the terminal: Quit, the screen as it was, then the report.
TEST_F(PseudoConsole, failure_box_answers_enter) {
    const Outcome run = run_case({"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"},
                                 {"wait=Quit", "type=0d"}, "fault_program.exe lose");
    EXPECT_EQ(run.exit_code, 1);
    const int report = run.shown.find("Error BASE/1110  Argument error: SUBSTR");
    ASSERT_GE(report, 0) << run.shown.text();
    const std::vector<std::string> below(run.shown.screen.begin() + report + 1, run.shown.screen.begin() + report + 3);
    EXPECT_EQ(below, (std::vector<std::string>{"Called from SUBSTR(0)", "Called from MAIN(59)"}));
    EXPECT_EQ(run.shown.find("Quit"), -1) << run.shown.text();
    EXPECT_EQ(run.names, (std::set<std::string>{"12345678.JPG", "56345678.JPG", "DDDDDD78X345678.JPG"}));
}

// The terminal's tab closed while the run renames: the process ends, and no file is lost.
TEST_F(PseudoConsole, closing_mid_run_keeps_every_file) {
    const std::vector<std::string> files = pictures(1500);
    const Outcome run = run_case(files, {"wait= -> ", "close"});
    const int renamed_count = expect_each_under_one_name(run, files);
    EXPECT_LT(renamed_count, 1500);
}

}  // namespace
