// The real fotoren.exe in a Windows console under Wine. Every case runs in one driver session
// (each Wine start costs time); each test then checks its case's console dump and directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "e2e/pictures.h"
#include "wine_session.h"

namespace fs = std::filesystem;
using wine_e2e::ConsoleDump;
using wine_e2e::read_file;
using wine_e2e::windows_path;

namespace {

using wine_e2e::kTools;
using wine_e2e::kWindowsBuild;
const fs::path kWork = WINE_E2E_WORK;

struct WineCase {
    std::string name;
    std::vector<std::string> files;  // made in the listed directory, each holding its own name
    std::vector<std::string> subdirectories;
    // Driver lines before the run; "@" stands for the case's own folder, beside the listed one.
    std::string console;
    // A program of the Windows build and its arguments, instead of fotoren.exe alone.
    std::string program{};
    // Runs in the listed folder of this earlier case, as it was left, instead of a folder of its own.
    std::string folder_of{};
};

// A real Alt+C as the console delivers it: Alt down, C down, C up, Alt up (left Alt held).
const std::string kAltC = "key 1 12 0 2\nkey 1 43 63 2\nkey 0 43 63 2\nkey 0 12 0 0\n";
const std::string kEnterLater = "then key 1 0D 0D 0\n";
const std::vector<std::string> kThreePictures = {"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"};
const std::vector<std::string> kTwoPictures = {"FOTOS_12_345678.JPG", "IMG_0001.JPG"};
// A console with text of its own above the cursor, and standard output and error in files.
const std::string kMarkedConsole = "fill 1F\ntext 1 0 1E before\ncursor 3 0\n";
const std::string kStreamsToFiles = "stdout @\\out.txt\nstderr @\\err.txt\n";

const std::vector<WineCase>& wine_cases() {
    // clang-format off
    static const std::vector<WineCase> table = {
        {"two_files", {"FOTOS_12_345678.JPG", "IMG_0001.JPG"}, {},
         "size 80 30\nwindow 0 25\nfill 1F\ntext 1 0 1E before\ncursor 3 0\n"},
        {"no_match", {"notes.txt", ".HIDDEN.JPG"}, {"ALBUM.JPG"}, "cursor 2 0\n"},
        {"tall_buffer", {"FOTOS_12_345678.JPG"}, {},
         "size 80 300\nwindow 120 25\ntext 122 0 1E São inside\ntext 250 0 1F BELOW\ncursor 130 0\n"},
        {"scroll_read_back", {"FOTOS_12_345678.JPG", "IMG_0001.JPG"}, {},
         "size 80 20\nwindow 0 20\ntext 15 0 1E São ☺ 中 Paulo\ncursor 19 0\n"},
        {"windows_1252_name", {"FOTOSé12X345678.JPG"}, {}, ""},
        {"name_outside_code_page", {"FOTO中_12_345678.JPG"}, {}, ""},
        // A name the code page lacks a character of, beside a directory bearing what it converts to.
        {"lossy_name_beside_its_converted_twin", {"FOTOā_12_345678.JPG", "FOTO中_12_345678.JPG"},
         {"FOTOa_12_345678.JPG"}, ""},
        {"redirected_streams", {"FOTOS_12_345678.JPG"}, {}, "stdout @\\out.txt\nstderr @\\err.txt\n"},
        {"same_new_name", {"FOTOS_12_345678.JPG", "CASAS_12_345678.JPG"}, {}, ""},
        {"msys_console_of_its_own", {"FOTOS_12_345678.JPG"}, {}, "env OSTYPE msys\n"},
        // The Alt key-down takes the first poll; the C key-down reaches the second one only in a
        // run long enough to have it: run operation 65,529, inside statement 59 of name 686.
        {"alt_c_at_the_second_poll", e2e::fotos_pictures(2000), {}, "stderr @\\err.txt\n" + kAltC},
        {"alt_c_in_a_short_run", e2e::fotos_pictures(1073), {}, "stderr @\\err.txt\n" + kAltC},
        // Faults, with the directory changed between listings by the test program.
        {"fault_substr", kThreePictures, {}, "stderr @\\err.txt\nwaitfor Quit\n" + kEnterLater,
         "fault_program.exe lose"},
        {"fault_bound", {"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG"}, {},
         "stderr @\\err.txt\nwaitfor Quit\nthen key 1 20 20 0\n", "fault_program.exe gain"},
        {"fault_tall_buffer", kThreePictures, {},
         "size 80 300\nwindow 120 25\ncursor 130 0\nstderr @\\err.txt\nwaitfor Quit\n" + kEnterLater,
         "fault_program.exe lose"},
        {"fault_cancel", kThreePictures, {}, "stderr @\\err.txt\nwaitfor Quit\n" + [] {
             std::string later;
             for (std::size_t at = 0, end; (end = kAltC.find('\n', at)) != std::string::npos; at = end + 1)
                 later += "then " + kAltC.substr(at, end - at + 1);
             return later;
         }(), "fault_program.exe lose"},
        // Another program makes the buffer smaller while the box waits.
        {"fault_buffer_resized", kThreePictures, {},
         "stderr @\\err.txt\nwaitfor Quit\nresize 60 20\n" + kEnterLater, "fault_program.exe lose"},
        // A crash in a tall buffer: the crash filter hands the console back as found.
        {"crash_hands_back", {}, {}, "size 80 300\nwindow 120 25\ncursor 130 0\n",
         "crash_program.exe access-violation @"},
        // Tab to Retry and Enter; the box comes back; a click on Retry's text.
        {"fault_retry", {}, {},
         "stderr @\\err.txt\nwaitfor Retry\nthen key 1 09 09 0\n" + kEnterLater +
             "then mouse 13 42 1 0\nthen mouse 13 42 0 0\n",
         "fault_program.exe missing-variable"},
        {"lines_past_a_small_buffer", e2e::fotos_pictures(6), {}, "size 80 10\nwindow 0 10\ncursor 9 0\n"},
        // The same in a console that writes its text in another colour than the run's.
        {"lines_past_a_small_buffer_in_another_colour", e2e::fotos_pictures(6), {},
         "size 80 10\nwindow 0 10\ntextattr 1F\ncursor 9 0\n"},
        // Lines at the bottom of a narrow buffer: one a column short of the edge, one that
        // fills its row, one that wraps.
        {"lines_at_the_edge_of_a_narrow_buffer", {"AAAAAA12X345.JPG", "BBBBBB34X345678_ABC.JPG"}, {},
         "size 30 12\nwindow 0 12\ncursor 11 0\n"},
        // Answers on standard output, before the console is touched.
        {"help", kTwoPictures, {}, kMarkedConsole + kStreamsToFiles, "fotoren.exe --help"},
        {"help_short", kTwoPictures, {}, kMarkedConsole + kStreamsToFiles, "fotoren.exe -h"},
        {"help_switch", kTwoPictures, {}, kMarkedConsole + kStreamsToFiles, "fotoren.exe /?"},
        {"version", kTwoPictures, {}, kMarkedConsole + kStreamsToFiles, "fotoren.exe --version"},
        {"help_on_the_console", kTwoPictures, {}, kMarkedConsole, "fotoren.exe --help"},
        // The preview: lines on standard output, a name taken whatever its letter case.
        {"dry_run", {"FOTOS_12_345678.JPG", "IMG_0001.JPG", "A.JPG", "01jpg"}, {},
         kMarkedConsole + kStreamsToFiles, "fotoren.exe -n"},
        // The directory given, by a name beyond the ANSI code page.
        {"directory_argument", {"\xC3\x81lbum\xE4\xB8\xAD/FOTOS_12_345678.JPG"}, {"\xC3\x81lbum\xE4\xB8\xAD"}, "",
         "fotoren.exe \xC3\x81lbum\xE4\xB8\xAD"},
        // Refused before the console is touched.
        {"refused_switch", kTwoPictures, {}, kMarkedConsole + kStreamsToFiles, "fotoren.exe /x"},
        {"help_with_more", kTwoPictures, {}, kMarkedConsole + kStreamsToFiles, "fotoren.exe /? x"},
        {"missing_directory", kTwoPictures, {}, kMarkedConsole + kStreamsToFiles, "fotoren.exe nowhere"},
        {"file_as_directory", kTwoPictures, {}, kMarkedConsole + kStreamsToFiles, "fotoren.exe IMG_0001.JPG"},
        // A run, the preview of its undo, the undo, and an undo with no journal left; the journal
        // goes to %LOCALAPPDATA%\fotoren of the prefix.
        {"undo_run", {"FOTOS_12_345678.JPG", "IMG_0001.JPG", "CASAS_12_345678.JPG", "A.JPG"}, {}, ""},
        {"undo_preview", {}, {}, kStreamsToFiles, "fotoren.exe --undo -n", "undo_run"},
        {"undo", {}, {}, kStreamsToFiles, "fotoren.exe --undo", "undo_run"},
        {"undo_again", {}, {}, kStreamsToFiles, "fotoren.exe --undo", "undo_run"},
    };
    // clang-format on
    return table;
}

// Run on its own: started by plain Wine without a terminal, where no console can be had.
const std::string kNoConsole = "no_console";

fs::path case_folder(const std::string& name) { return kWork / "cases" / name; }
fs::path listed_folder(const std::string& name) { return case_folder(name) / "dir"; }

std::string driver_script() {
    std::string script;
    for (const WineCase& c : wine_cases()) {
        fs::remove_all(case_folder(c.name));
        fs::create_directories(case_folder(c.name));
        const fs::path listed = listed_folder(c.folder_of.empty() ? c.name : c.folder_of);
        fs::create_directories(listed);
        for (const std::string& sub : c.subdirectories) fs::create_directory(listed / sub);
        for (const std::string& file : c.files) std::ofstream(listed / file) << file;
        std::string console = c.console;
        for (std::size_t at; (at = console.find('@')) != std::string::npos;)
            console.replace(at, 1, windows_path(case_folder(c.name)));
        const std::string program = c.program.empty() ? "fotoren.exe" : c.program.substr(0, c.program.find(' '));
        std::string argument = c.program.empty() ? "" : c.program.substr(c.program.find(' '));
        for (std::size_t at; (at = argument.find('@')) != std::string::npos;)
            argument.replace(at, 1, windows_path(case_folder(c.name)));
        const fs::path path =
            program == "fotoren.exe" ? kWindowsBuild / program : kWindowsBuild / "tests/win" / program;
        script += "case " + c.name + "\n" + console + "dir " + windows_path(listed) + "\nrun \"" + windows_path(path) +
                  "\"" + argument + "\n";
    }
    script += "case control_handler\nrun \"" + windows_path(kWindowsBuild / "tests/win/control_program.exe") + "\"\n";
    return script;
}

// Runs every case once for the whole test program.
class WineRuns : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(wine_e2e::are_built({"fotoren.exe", "tests/win/launcher.exe", "tests/win/driver.exe",
                                         "tests/win/control_program.exe", "tests/win/fault_program.exe"}));
        session_ = std::make_unique<wine_e2e::WineSession>(kTools, kWork);
        ASSERT_EQ(session_->problem(), "");

        const fs::path script = kWork / "cases.txt", dumps = kWork / "dumps.txt", log = kWork / "wine.log";
        fs::create_directories(kWork);
        std::ofstream(script, std::ios::binary) << driver_script();
        fs::remove(dumps);
        int code = session_->run(
            kWindowsBuild / "tests/win/launcher.exe",
            {windows_path(kWindowsBuild / "tests/win/driver.exe"), windows_path(script), windows_path(dumps)}, log);
        ASSERT_EQ(code, 0) << "the driver failed; Wine said:\n" << read_file(log);
        results() = wine_e2e::parse_dumps(read_file(dumps));

        const fs::path alone = listed_folder(kNoConsole);
        fs::remove_all(case_folder(kNoConsole));
        fs::create_directories(alone);
        std::ofstream(alone / "FOTOS_12_345678.JPG") << "FOTOS_12_345678.JPG";
        no_console().exit_code =
            session_->run_without_console(kWindowsBuild / "fotoren.exe", alone, case_folder(kNoConsole) / "out.txt",
                                          case_folder(kNoConsole) / "err.txt");
        no_console().error_stream = read_file(case_folder(kNoConsole) / "err.txt");
    }
    void TearDown() override { session_.reset(); }

    static std::map<std::string, ConsoleDump>& results() {
        static std::map<std::string, ConsoleDump> dumps;
        return dumps;
    }

    struct Outcome {
        int exit_code = -1;
        std::string error_stream;
    };
    static Outcome& no_console() {
        static Outcome outcome;
        return outcome;
    }

private:
    std::unique_ptr<wine_e2e::WineSession> session_;
};

const auto* const kWineRuns = ::testing::AddGlobalTestEnvironment(new WineRuns);

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::size_t cells_of(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

class WineRun : public ::testing::Test {
protected:
    // The dump of the case named like the running test.
    const ConsoleDump& dump() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        auto found = WineRuns::results().find(name);
        if (found == WineRuns::results().end()) {
            ADD_FAILURE() << "no console dump for case " << name;
            static const ConsoleDump none;
            return none;
        }
        return found->second;
    }
    fs::path folder() { return listed_folder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
};

// The run's rows from the row below `start` on, for names as the console shows them and their
// new names, in the listing's order as shown; then the cursor right behind the last text.
void expect_run(const ConsoleDump& d, int start, const std::map<std::string, std::string>& renames) {
    const int first = start + 1;
    std::vector<std::string> listed;
    for (int r = first + 3; r < d.rows && d.row(r).rfind("-----> ", 0) == 0; ++r) listed.push_back(d.row(r).substr(7));
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), renames.size());

    std::vector<std::string> expected = {"", "Carregando o programa ...", "INICIO ========================="};
    for (const std::string& name : listed) expected.push_back("-----> " + name);
    expected.insert(expected.end(), {"============================= FIM", "", ""});
    for (const std::string& name : listed) {
        auto rename = renames.find(name);
        ASSERT_NE(rename, renames.end()) << "listed unexpectedly: " << name;
        expected.push_back(name + " -> " + rename->second);
    }
    std::vector<std::string> shown;
    for (int r = first; r < first + static_cast<int>(expected.size()) && r < d.rows; ++r) shown.push_back(d.row(r));
    EXPECT_EQ(shown, expected);

    const int last = first + static_cast<int>(expected.size()) - 1;
    EXPECT_EQ(d.cursor_row, last);
    EXPECT_EQ(d.cursor_col, renames.empty() ? 1 : static_cast<int>(cells_of(d.row(last))));
    for (int c = 0; c < static_cast<int>(cells_of(expected[2])); ++c) EXPECT_EQ(d.attribute(first + 2, c), 0x07);
}

TEST_F(WineRun, two_files) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    expect_run(d, 3, {{"FOTOS_12_345678.JPG", "12345678.JPG"}, {"IMG_0001.JPG", "01JPG"}});
    // Cells the run did not write keep what the window showed; rows below it are blanked.
    EXPECT_EQ(d.row(1), "before");
    EXPECT_EQ(d.attribute(1, 0), 0x1E);
    EXPECT_EQ(d.attribute(5, 30), 0x1F);
    for (int r = 25; r < 30; ++r) EXPECT_TRUE(d.blank(r)) << "row " << r;
    // The cursor's shape was never changed, so its size is still the console's own.
    EXPECT_TRUE(d.cursor_visible);
    EXPECT_EQ(d.cursor_size, 25);
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"12345678.JPG", "01JPG"}));
}

// The input mode is put back at release, as everything else the run changed.
TEST_F(WineRun, input_mode_is_handed_back) {
    for (const auto& [name, d] : WineRuns::results()) {
        if (name.find('@') == std::string::npos && name != "crash_hands_back") {
            EXPECT_EQ(d.input_mode_after, d.input_mode_before) << name;
        }
    }
}

// The crash filter puts back the buffer size, a window of the found size at the top, and the
// input mode; the writer itself is not released.
TEST_F(WineRun, crash_hands_back) {
    const ConsoleDump& d = WineRuns::results()["crash_hands_back"];
    EXPECT_NE(read_file(case_folder("crash_hands_back") / "err.txt").find("Unrecoverable error 6005"),
              std::string::npos);
    EXPECT_EQ(d.rows, 300);
    EXPECT_EQ(d.window_top, 0);
    EXPECT_EQ(d.window_bottom - d.window_top + 1, 25);
    EXPECT_EQ(d.input_mode_after, d.input_mode_before);
}

TEST_F(WineRun, no_match) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    expect_run(d, 2, {});
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"notes.txt", ".HIDDEN.JPG", "ALBUM.JPG"}));
}

TEST_F(WineRun, tall_buffer) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    expect_run(d, 130, {{"FOTOS_12_345678.JPG", "12345678.JPG"}});
    EXPECT_EQ(d.row(122), "São inside") << "taken over from the window and not sent again";
    EXPECT_EQ(d.attribute(122, 0), 0x1E);
    EXPECT_TRUE(d.blank(250)) << d.row(250);
    EXPECT_EQ(d.cols, 80);
    EXPECT_EQ(d.rows, 300);
    EXPECT_EQ(d.window_top, 0) << "the window goes back to the top of the buffer";
    EXPECT_EQ(d.window_bottom - d.window_top, 24);
}

TEST_F(WineRun, scroll_read_back) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    // Ten line breaks from the last row: the text moved up ten rows, redrawn from what was read back.
    expect_run(d, 9, {{"FOTOS_12_345678.JPG", "12345678.JPG"}, {"IMG_0001.JPG", "01JPG"}});
    EXPECT_EQ(d.row(5), "Sπo ? ? Paulo");
    EXPECT_EQ(d.attribute(5, 1), 0x1E);
}

TEST_F(WineRun, windows_1252_name) {
    const ConsoleDump& d = dump();
    // é is one byte, 0xE9, which the console shows as Θ; the new name counts bytes.
    expect_run(d, 0, {{"FOTOSΘ12X345678.JPG", "12345678.JPG"}});
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"12345678.JPG"}));
}

TEST_F(WineRun, name_outside_code_page) {
    const ConsoleDump& d = dump();
    expect_run(d, 0, {{"FOTO?_12_345678.JPG", "12345678.JPG"}});
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"FOTO中_12_345678.JPG"})) << "the rename cannot reach it";
}

// The converted names (a look-alike, a "?") reach neither their files nor the directory that
// bears the look-alike name.
TEST_F(WineRun, lossy_name_beside_its_converted_twin) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    expect_run(d, 0, {{"FOTOa_12_345678.JPG", "12345678.JPG"}, {"FOTO?_12_345678.JPG", "12345678.JPG"}});
    EXPECT_EQ(names_in(folder()),
              (std::set<std::string>{"FOTOā_12_345678.JPG", "FOTO中_12_345678.JPG", "FOTOa_12_345678.JPG"}));
    EXPECT_TRUE(fs::is_directory(folder() / "FOTOa_12_345678.JPG"));
}

TEST_F(WineRun, redirected_streams) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    expect_run(d, 0, {{"FOTOS_12_345678.JPG", "12345678.JPG"}});
    const fs::path streams = folder().parent_path();
    ASSERT_TRUE(fs::exists(streams / "out.txt"));
    ASSERT_TRUE(fs::exists(streams / "err.txt"));
    EXPECT_EQ(fs::file_size(streams / "out.txt"), 0u);
    EXPECT_EQ(fs::file_size(streams / "err.txt"), 0u);
}

TEST_F(WineRun, same_new_name) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    expect_run(d, 0, {{"FOTOS_12_345678.JPG", "12345678.JPG"}, {"CASAS_12_345678.JPG", "12345678.JPG"}});
    // The first rename announced wins; the second finds the target taken and replaces nothing.
    const std::string first = d.row(4).substr(7), second = d.row(5).substr(7);
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"12345678.JPG", second}));
    EXPECT_EQ(read_file(folder() / "12345678.JPG"), first);
}

TEST_F(WineRun, msys_console_of_its_own) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    for (int r = 0; r < d.rows; ++r) EXPECT_EQ(d.row(r), "") << "row " << r << " of the console it was started in";
    EXPECT_EQ(d.cursor_row, 0);
    EXPECT_EQ(d.cursor_col, 0);
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"12345678.JPG"}));
}

// More lines before the first rename than the buffer has rows: the console gets them as one
// whole buffer, then a scroll for each rename, and ends showing the last ten rows of the run.
void expect_lines_past_a_small_buffer(const ConsoleDump& d, const fs::path& folder) {
    EXPECT_EQ(d.exit_code, 0);
    ASSERT_EQ(d.rows, 10);
    const std::regex rename_line("(FOTOS_(\\d\\d)_(\\d{6})\\.JPG) -> \\2\\3\\.JPG");
    const std::string bottom = d.row(9);
    std::smatch last;
    ASSERT_TRUE(std::regex_match(bottom, last, rename_line)) << bottom;
    EXPECT_EQ(d.row(0), "-----> " + last[1].str()) << "the list's last line, written with the whole buffer";
    EXPECT_EQ(d.row(1), "============================= FIM");
    EXPECT_EQ(d.row(2), "");
    EXPECT_EQ(d.row(3), "");
    std::set<std::string> renames;
    for (int r = 4; r < 10; ++r) {
        EXPECT_TRUE(std::regex_match(d.row(r), rename_line)) << "row " << r << ": " << d.row(r);
        renames.insert(d.row(r));
    }
    EXPECT_EQ(renames.size(), 6u);
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c) ASSERT_EQ(d.attribute(r, c), 0x07) << r << "," << c;
    EXPECT_EQ(d.cursor_row, 9);
    EXPECT_EQ(d.cursor_col, static_cast<int>(d.row(9).size()));
    std::set<std::string> renamed;
    for (const std::string& name : e2e::fotos_pictures(6)) renamed.insert(name.substr(6, 2) + name.substr(9));
    EXPECT_EQ(names_in(folder), renamed);
}

TEST_F(WineRun, lines_past_a_small_buffer) { expect_lines_past_a_small_buffer(dump(), folder()); }

TEST_F(WineRun, lines_past_a_small_buffer_in_another_colour) { expect_lines_past_a_small_buffer(dump(), folder()); }

// The rows a console `cols` wide shows for `lines` printed from a blank row, each after a line
// break, as the run wraps them: a line that ends in the last column leaves the cursor on the
// row below, so the next line starts one row further; rows as the dump gives them, without
// trailing blanks.
std::vector<std::string> wrapped_rows(const std::vector<std::string>& lines, std::size_t cols) {
    std::vector<std::string> rows{""};
    for (const std::string& line : lines) {
        rows.emplace_back();
        for (char c : line) {
            if (rows.back().size() == cols) rows.emplace_back();
            rows.back() += c;
        }
        if (rows.back().size() == cols) rows.emplace_back();
    }
    for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    return rows;
}

TEST_F(WineRun, lines_at_the_edge_of_a_narrow_buffer) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    ASSERT_EQ(d.rows, 12);
    ASSERT_EQ(d.cols, 30);
    const std::string a = "AAAAAA12X345.JPG", b = "BBBBBB34X345678_ABC.JPG";  // lines of 29 and 30 columns
    const std::map<std::string, std::string> renames = {{a, "12345.JPG"}, {b, "34345678_ABC"}};
    auto last_rows = [&](const std::string& first, const std::string& second) {
        std::vector<std::string> rows =
            wrapped_rows({" ", "Carregando o programa ... ", "INICIO =========================", "-----> " + first,
                          "-----> " + second, "============================= FIM", " ", " ",
                          first + " -> " + renames.at(first), second + " -> " + renames.at(second)},
                         30);
        return std::vector<std::string>(rows.end() - 12, rows.end());
    };
    std::vector<std::string> shown;
    for (int r = 0; r < 12; ++r) shown.push_back(d.row(r));
    const std::vector<std::string> a_first = last_rows(a, b), b_first = last_rows(b, a);
    EXPECT_TRUE(shown == a_first || shown == b_first) << ::testing::PrintToString(shown) << "\nis neither\n"
                                                      << ::testing::PrintToString(a_first) << "\nnor\n"
                                                      << ::testing::PrintToString(b_first);
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.cols; ++c) ASSERT_EQ(d.attribute(r, c), 0x07) << r << "," << c;
    EXPECT_EQ(d.cursor_row, 11);
    EXPECT_EQ(d.cursor_col, static_cast<int>(d.row(11).size()));
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"12345.JPG", "34345678_ABC"}));
}

// Wine gives a program started without a terminal no console (Windows would open a window):
// the report goes to the error stream, and nothing is renamed.
TEST_F(WineRun, no_console) {
    EXPECT_EQ(WineRuns::no_console().exit_code, 1);
    EXPECT_NE(WineRuns::no_console().error_stream.find("Unrecoverable error 10001: Can't allocate console"),
              std::string::npos)
        << WineRuns::no_console().error_stream;
    EXPECT_TRUE(fs::exists(folder() / "FOTOS_12_345678.JPG"));
}

}  // namespace

namespace {

// How many files carry a new name; every file must carry its old or its new one.
int renamed_in(const fs::path& folder) {
    int count = 0;
    for (const std::string& name : names_in(folder)) {
        const std::string contents = read_file(folder / name);
        if (name == contents) continue;
        EXPECT_EQ(name, contents.substr(6, 2) + contents.substr(9, 10)) << contents << " became " << name;
        ++count;
    }
    return count;
}

// ---- the command line ------------------------------------------------------------------

// The Linux build's answer to `argument`, line ends as the Windows build writes them to a file:
// both builds print the same text.
std::string answer_with_crlf(const std::string& argument) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("'" FOTOREN_BINARY "' " + argument).c_str(), "r"), pclose);
    std::string text;
    for (int c; pipe && (c = std::fgetc(pipe.get())) != EOF;) {
        if (c == '\n') text += '\r';
        text += static_cast<char>(c);
    }
    return text;
}

// The console as kMarkedConsole left it: nothing written, scrolled, moved or recoloured.
void expect_console_untouched(const ConsoleDump& d) {
    EXPECT_EQ(d.cols, 80);
    EXPECT_EQ(d.rows, 25);
    EXPECT_EQ(d.window_top, 0);
    EXPECT_EQ(d.window_bottom, 24);
    for (int r = 0; r < d.rows; ++r) {
        EXPECT_EQ(d.row(r), r == 1 ? "before" : "") << "row " << r;
        for (int c = 0; c < d.cols; ++c)
            ASSERT_EQ(d.attribute(r, c), r == 1 && c < 6 ? 0x1E : 0x1F) << "row " << r << " col " << c;
    }
    EXPECT_EQ(d.cursor_row, 3);
    EXPECT_EQ(d.cursor_col, 0);
    EXPECT_TRUE(d.cursor_visible);
    EXPECT_EQ(d.cursor_size, 25);
}

class WineAnswer : public WineRun {
protected:
    // Status 0, the text on standard output only, the console and the pictures untouched.
    void expect_answer(const std::string& text) {
        const ConsoleDump& d = dump();
        EXPECT_EQ(d.exit_code, 0);
        const fs::path streams = folder().parent_path();
        EXPECT_EQ(read_file(streams / "out.txt"), text);
        EXPECT_EQ(read_file(streams / "err.txt"), "");
        expect_console_untouched(d);
        EXPECT_EQ(names_in(folder()), (std::set<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG"}));
    }
};

// The Windows build's help, as `--help` wrote it to a file.
std::string windows_help() { return read_file(case_folder("help") / "out.txt"); }

// The Linux build's text but for its last lines: the cancel keys of Windows, and README.txt
// instead of a manual page, which Windows lacks.
TEST_F(WineAnswer, help) {
    const std::string help = windows_help();
    expect_answer(help);
    const std::string linux_help = answer_with_crlf("--help");
    const std::string shared = linux_help.substr(0, linux_help.find("Alt+C"));
    ASSERT_EQ(help.substr(0, shared.size()), shared);
    const std::string notes = help.substr(shared.size());
    for (const char* part : {"Alt+C", "Ctrl+Break", "README.txt"})
        EXPECT_NE(notes.find(part), std::string::npos) << part << " missing from:\n" << notes;
    for (const char* part : {"man fotoren", "Ctrl+\\", "terminal"})
        EXPECT_EQ(notes.find(part), std::string::npos) << part << " in:\n" << notes;
    std::size_t start = 0;
    for (std::size_t end; (end = notes.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 79u) << "wraps on an 80-column console: " << notes.substr(start, end - start);
    EXPECT_EQ(start, notes.size()) << "the last line ends in a line break";
}
TEST_F(WineAnswer, help_short) { expect_answer(windows_help()); }
TEST_F(WineAnswer, help_switch) { expect_answer(windows_help()); }
TEST_F(WineAnswer, version) { expect_answer("fotoren " FOTOREN_VERSION "\r\n"); }

// Standard output on the console: the help is written where the cursor stands, and the rest of
// the console stays as it was.
TEST_F(WineRun, help_on_the_console) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    std::istringstream help(windows_help());
    int row = 3;
    for (std::string line; std::getline(help, line); ++row) {
        line.pop_back();  // the carriage return
        EXPECT_EQ(d.row(row), line) << "row " << row;
    }
    EXPECT_EQ(d.cursor_row, row);
    EXPECT_EQ(d.cursor_col, 0);
    EXPECT_EQ(d.row(1), "before");
    for (int r = row; r < d.rows; ++r) EXPECT_EQ(d.row(r), "") << "row " << r;
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG"}));
}

// The preview's lines, in the listing's order, then the counts; the console and the names as
// they were.
TEST_F(WineRun, dry_run) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    std::istringstream out(read_file(folder().parent_path() / "out.txt"));
    std::set<std::string> lines;
    std::string last;
    for (std::string line; std::getline(out, line); last = line) lines.insert(line);
    EXPECT_EQ(lines, (std::set<std::string>{
                         "FOTOS_12_345678.JPG -> 12345678.JPG\r",
                         "IMG_0001.JPG -> 01JPG  (keeps its name: the new name is taken by an existing entry)\r",
                         "A.JPG ->   (keeps its name: the new name is empty)\r",
                         "1 would be renamed, 2 would keep their names\r"}));
    EXPECT_EQ(last, "1 would be renamed, 2 would keep their names\r");
    EXPECT_EQ(read_file(folder().parent_path() / "err.txt"), "");
    expect_console_untouched(d);
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG", "A.JPG", "01jpg"}));
}

TEST_F(WineRun, directory_argument) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    EXPECT_EQ(names_in(folder() / "\xC3\x81lbum\xE4\xB8\xAD"), (std::set<std::string>{"12345678.JPG"}));
}

class WineRefused : public WineRun {
protected:
    // Status 2, the complaint on standard error only, the console and the pictures untouched.
    void expect_refused(const std::string& complaint) {
        const ConsoleDump& d = dump();
        EXPECT_EQ(d.exit_code, 2);
        const fs::path streams = folder().parent_path();
        EXPECT_EQ(read_file(streams / "out.txt"), "");
        EXPECT_EQ(read_file(streams / "err.txt"), complaint);
        expect_console_untouched(d);
        EXPECT_EQ(names_in(folder()), (std::set<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG"}));
    }
};

TEST_F(WineRefused, refused_switch) { expect_refused("fotoren: unknown option '/x'\r\nTry 'fotoren --help'.\r\n"); }
TEST_F(WineRefused, help_with_more) { expect_refused("fotoren: unexpected argument 'x'\r\nTry 'fotoren --help'.\r\n"); }
TEST_F(WineRefused, missing_directory) { expect_refused("fotoren: cannot enter 'nowhere': no such directory\r\n"); }
TEST_F(WineRefused, file_as_directory) { expect_refused("fotoren: cannot enter 'IMG_0001.JPG': not a directory\r\n"); }

// The undo puts back both renames of the run, last first, on standard output; the preview of
// it said the same and changed nothing; a second undo finds no journal.
TEST_F(WineRun, undo) {
    const fs::path streams = case_folder("undo"), preview = case_folder("undo_preview");
    EXPECT_EQ(WineRuns::results()["undo_run"].exit_code, 0);
    EXPECT_EQ(WineRuns::results()["undo_preview"].exit_code, 0);
    EXPECT_EQ(dump().exit_code, 0);
    const std::string undone = read_file(streams / "out.txt");
    EXPECT_EQ(read_file(preview / "out.txt"), undone);
    EXPECT_EQ(read_file(streams / "err.txt"), "");
    EXPECT_NE(undone.find("01JPG -> IMG_0001.JPG\r\n"), std::string::npos) << undone;
    EXPECT_TRUE(std::regex_match(
        undone, std::regex("(12345678\\.JPG -> (FOTOS|CASAS)_12_345678\\.JPG\r\n|01JPG -> IMG_0001\\.JPG\r\n){2}")))
        << undone;
    EXPECT_EQ(names_in(listed_folder("undo_run")),
              (std::set<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG", "CASAS_12_345678.JPG", "A.JPG"}));
}

TEST_F(WineRun, undo_again) {
    EXPECT_EQ(dump().exit_code, 1);
    EXPECT_EQ(read_file(case_folder("undo_again") / "out.txt"), "");
    const std::string said = read_file(case_folder("undo_again") / "err.txt");
    EXPECT_TRUE(said.starts_with("fotoren: no journal of a run in ")) << said;
    EXPECT_TRUE(said.ends_with(": nothing to undo\r\n")) << said;
}

TEST_F(WineRun, alt_c_at_the_second_poll) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    EXPECT_EQ(read_file(case_folder("alt_c_at_the_second_poll") / "err.txt"),
              "\r\nCancelled at: MAIN (59) in fotoren\r\n");
    EXPECT_EQ(renamed_in(folder()), 685);
}

// Ctrl+Break and closing the window set the break flag and count as handled; other events go on.
TEST_F(WineRun, control_handler) { EXPECT_EQ(dump().exit_code, 0); }

TEST_F(WineRun, alt_c_in_a_short_run) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    EXPECT_EQ(read_file(case_folder("alt_c_in_a_short_run") / "err.txt"), "");
    EXPECT_EQ(renamed_in(folder()), 1073);
}

}  // namespace

namespace {

const std::string kSubstrReport =
    "\r\nError BASE/1110  Argument error: SUBSTR\r\nCalled from SUBSTR(0)  \r\nCalled from MAIN(59)  ";

const ConsoleDump& box_of(const std::string& name, const std::string& text) {
    static const ConsoleDump none;
    auto found = WineRuns::results().find(name + "@" + text);
    if (found == WineRuns::results().end()) {
        ADD_FAILURE() << "no dump of the box for " << name;
        return none;
    }
    return found->second;
}

// The box of the document's example on an 80 by 25 buffer, then Enter: Quit.
TEST_F(WineRun, fault_substr) {
    const ConsoleDump& box = box_of("fault_substr", "Quit");
    EXPECT_EQ(box.cells(10, 16, 1), "┌");
    EXPECT_EQ(box.cells(14, 62, 1), "┘");
    EXPECT_EQ(box.cells(11, 20, 39), "Error BASE/1110  Argument error: SUBSTR");
    EXPECT_EQ(box.cells(13, 36, 6), " Quit ");
    for (int c = 36; c < 42; ++c) EXPECT_EQ(box.attribute(13, c), 0x1F) << c;
    for (int c = 16; c <= 62; ++c) EXPECT_EQ(box.attribute(10, c), 0x4F) << c;
    EXPECT_FALSE(box.cursor_visible);

    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 1);
    EXPECT_EQ(read_file(case_folder("fault_substr") / "err.txt"), kSubstrReport);
    EXPECT_EQ(names_in(folder()), (std::set<std::string>{"12345678.JPG", "56345678.JPG", "DDDDDD78X345678.JPG"}));
    // The box's cells are back: no frame, the run's colour.
    for (int r = 10; r <= 14; ++r) {
        EXPECT_EQ(d.row(r).find("Quit"), std::string::npos) << r;
        EXPECT_NE(d.attribute(r, 16), 0x4F) << r;
    }
    EXPECT_TRUE(d.cursor_visible);
}

TEST_F(WineRun, fault_bound) {
    EXPECT_NE(box_of("fault_bound", "Quit").row(11).find("Error BASE/1132  Bound error: array access"),
              std::string::npos);
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 1);
    EXPECT_EQ(read_file(case_folder("fault_bound") / "err.txt"),
              "\r\nError BASE/1132  Bound error: array access\r\nCalled from MAIN(46)  ");
    EXPECT_EQ(names_in(folder()),
              (std::set<std::string>{"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"}));
}

// Centred on the whole buffer (rows 147-151), outside the visible window, and it still waits.
TEST_F(WineRun, fault_tall_buffer) {
    const ConsoleDump& box = box_of("fault_tall_buffer", "Quit");
    EXPECT_EQ(box.cells(147, 16, 1), "┌");
    EXPECT_EQ(box.cells(151, 62, 1), "┘");
    EXPECT_EQ(box.cells(150, 36, 6), " Quit ");
    EXPECT_EQ(dump().exit_code, 1);
    EXPECT_EQ(read_file(case_folder("fault_tall_buffer") / "err.txt"), kSubstrReport);
}

// The box is laid out again for the smaller buffer (its frame from row 7, column 7), and when it
// closes nothing of it is left.
TEST_F(WineRun, fault_buffer_resized) {
    const ConsoleDump& resized = box_of("fault_buffer_resized", "resized");
    EXPECT_EQ(resized.rows, 20);
    EXPECT_EQ(resized.cols, 60);
    EXPECT_EQ(resized.cells(7, 7, 1), "┌");
    int corners = 0;
    for (int r = 0; r < resized.rows; ++r) corners += resized.row(r).find("┌") != std::string::npos;
    EXPECT_EQ(corners, 1);
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 1);
    EXPECT_EQ(read_file(case_folder("fault_buffer_resized") / "err.txt"), kSubstrReport);
    for (int r = 0; r < d.rows; ++r) {
        EXPECT_EQ(d.row(r).find("Quit"), std::string::npos) << r;
        EXPECT_EQ(d.row(r).find("┌"), std::string::npos) << r;
    }
}

TEST_F(WineRun, fault_cancel) {
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    EXPECT_EQ(read_file(case_folder("fault_cancel") / "err.txt"),
              "\r\nCancelled at: ALERT (0) in frame\r\nDEFERROR (0) in frame\r\n(b)ERRORSYS (0) in frame\r\n"
              "SUBSTR (0)\r\nMAIN (59) in fotoren\r\n");
    for (int r = 10; r <= 14; ++r) EXPECT_EQ(d.row(r).find("Quit"), std::string::npos) << r;
}

TEST_F(WineRun, fault_retry) {
    const ConsoleDump& box = box_of("fault_retry", "Retry");
    EXPECT_EQ(box.cells(13, 32, 6), " Quit ");
    EXPECT_EQ(box.cells(13, 40, 7), " Retry ");
    const ConsoleDump& d = dump();
    EXPECT_EQ(d.exit_code, 0);
    EXPECT_EQ(read_file(case_folder("fault_retry") / "err.txt"), "");
    bool found = false;
    for (int r = 0; r < d.rows; ++r) found = found || d.row(r) == "found at the third look";
    EXPECT_TRUE(found);
}

}  // namespace
