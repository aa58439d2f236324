// The journal and `--undo`, through the real fotoren: a run in a pseudo-terminal, then the undo
// with its standard output and error in files. After an undo every name is back on the file it
// named before the run (the same inode, the same contents), and nothing else moved.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/handed_back.h"
#include "e2e/held_rename.h"
#include "e2e/pictures.h"
#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using e2e::Options;
using e2e::Result;
using e2e::Stream;

const std::string kNoJournal = "fotoren: no journal of a run in ";

// Every entry of a directory: the file it names (inode) and what it holds (a link: its target).
using Entries = std::map<std::string, std::pair<ino_t, std::string>>;

Entries entries_of(const e2e::TempDir& dir) {
    Entries entries;
    for (const std::string& name : dir.names()) {
        struct stat st;
        if (lstat((dir.path() / name).c_str(), &st) != 0) continue;
        entries[name] = {st.st_ino, S_ISLNK(st.st_mode) ? "link to " + fs::read_symlink(dir.path() / name).string()
                                                        : dir.read(name)};
    }
    return entries;
}

// How many files a run gave another name.
int files_renamed(const Entries& before, const Entries& after) {
    std::map<ino_t, std::string> name_before;
    for (const auto& [name, entry] : before) name_before[entry.first] = name;
    int renamed = 0;
    for (const auto& [name, entry] : after) renamed += name_before.at(entry.first) != name;
    return renamed;
}

std::vector<fs::path> journals_in(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder / "fotoren", ignored)) found.push_back(entry.path());
    return found;
}

class Undo : public ::testing::Test {
protected:
    Options options(std::vector<std::string> arguments = {}) const {
        Options o;
        o.argv = {FOTOREN_BINARY};
        o.argv.insert(o.argv.end(), arguments.begin(), arguments.end());
        o.working_directory = dir.path();
        o.stderr_to = Stream::file;
        o.timeout = std::chrono::seconds(30);
        std::erase_if(o.environment, [](const std::string& v) { return v.starts_with("XDG_STATE_HOME="); });
        o.environment.push_back("XDG_STATE_HOME=" + state.path().string());
        return o;
    }

    Result run() const {
        Result result = e2e::run(options());
        EXPECT_TRUE(result.exited && result.exit_status == 0) << result.stderr_bytes;
        return result;
    }

    // The undo takes no terminal: what it says goes to its standard output and error.
    Result undo(std::vector<std::string> arguments = {"--undo"}) const {
        Options o = options(std::move(arguments));
        o.stdout_to = Stream::file;
        Result result = e2e::run(o);
        EXPECT_TRUE(result.exited) << "signal " << result.signal;
        EXPECT_EQ(result.output, "") << "the undo wrote to the terminal";
        EXPECT_TRUE(e2e::handed_back_as_found(result));
        return result;
    }

    void write_pictures() const {
        dir.write("FOTOS_12_345678.JPG", "first");
        dir.write("12345678.JPG", "already a new name");  // renamed first, to 78JPG: its name is free again
        dir.write("IMG_0001.JPG", "second");
        dir.write("XXXXXX01.JPG", "same new name as the one before");  // one of the two renames fails
        dir.write("A.JPG", "empty new name");
        dir.write("notes.txt", "not a picture");
        dir.make_directory("FOLDER_12_X.JPG");
        fs::create_symlink("IMG_0001.JPG", dir.path() / "LINK_T_X_99.JPG");
    }

    e2e::TempDir dir, state;
};

// A completed run undone: each rename back on standard output, last first; exit 0, and the
// journal goes. A second undo finds none.
TEST_F(Undo, PutsBackACompletedRun) {
    write_pictures();
    const Entries before = entries_of(dir);
    run();
    const Entries renamed = entries_of(dir);
    ASSERT_EQ(journals_in(state.path()).size(), 1u);

    const Result undone = undo();
    EXPECT_EQ(undone.exit_status, 0) << undone.stderr_bytes;
    EXPECT_EQ(undone.stderr_bytes, "");
    EXPECT_EQ(entries_of(dir), before);
    EXPECT_EQ(std::count(undone.stdout_bytes.begin(), undone.stdout_bytes.end(), '\n'), files_renamed(before, renamed))
        << undone.stdout_bytes;
    EXPECT_TRUE(journals_in(state.path()).empty());

    const Result again = undo();
    EXPECT_EQ(again.exit_status, 1);
    EXPECT_EQ(again.stderr_bytes, kNoJournal + fs::canonical(dir.path()).string() + ": nothing to undo\n");
    EXPECT_EQ(entries_of(dir), before);
}

// The preview of the undo names what the undo would do and touches nothing, journal included.
TEST_F(Undo, PreviewTouchesNothing) {
    write_pictures();
    const Entries before = entries_of(dir);
    run();
    const Entries renamed = entries_of(dir);

    const Result preview = undo({"--undo", "-n"});
    EXPECT_EQ(preview.exit_status, 0);
    EXPECT_EQ(entries_of(dir), renamed);
    ASSERT_EQ(journals_in(state.path()).size(), 1u);

    const Result undone = undo();
    EXPECT_EQ(undone.stdout_bytes, preview.stdout_bytes);
    EXPECT_EQ(entries_of(dir), before);
}

TEST_F(Undo, NoJournalIsOneLineAndExit1) {
    dir.write("FOTOS_12_345678.JPG", "first");
    const Result result = undo();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_EQ(result.stderr_bytes, kNoJournal + fs::canonical(dir.path()).string() + ": nothing to undo\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"FOTOS_12_345678.JPG"});
}

// A run cancelled part way: a break at the first rename, held until a key comes, which the next
// key poll takes (one comes every 1,073 names or so), however slow the machine.
TEST_F(Undo, PutsBackACancelledRun) {
    constexpr int kPictures = 5000;
    for (const std::string& name : e2e::numbered_pictures(kPictures)) dir.write(name, name);
    const Entries before = entries_of(dir);
    Options o = options();
    const e2e::HeldRename held(o);
    e2e::Session session(o);
    ASSERT_TRUE(held.wait(session));
    kill(session.pid(), SIGINT);
    session.send("x");  // the held rename goes on
    const Result cancelled = session.finish();
    ASSERT_TRUE(cancelled.exited && cancelled.exit_status == 0);
    ASSERT_TRUE(cancelled.stderr_bytes.starts_with("\r\nCancelled at: MAIN (")) << cancelled.stderr_bytes;
    const int renamed = files_renamed(before, entries_of(dir));
    ASSERT_GT(renamed, 0);
    ASSERT_LT(renamed, kPictures) << "cancelled before the end";

    EXPECT_EQ(undo().exit_status, 0);
    EXPECT_EQ(entries_of(dir), before);
}

// A run that ends in the failure box, answered with Quit: the renames before the fault undone.
// The directory changes between the listings, as another process might change it: the name
// list's last entry stays empty, and the run stops there after two renames.
TEST_F(Undo, PutsBackARunQuitInTheFailureBox) {
    for (const char* name : {"AAAAAA12X345678.JPG", "BBBBBB34X345678.JPG", "CCCCCC56X345678.JPG"})
        dir.write(name, name);
    Options o = options();
    o.environment.push_back(std::string("LD_PRELOAD=") + LISTING_RACE);
    o.environment.push_back("FOTOREN_TEST_RACE=1-BBBBBB34X345678.JPG,2+DDDDDD78X345678.JPG");
    e2e::Session session(o);
    ASSERT_TRUE(session.wait_for_text("Quit", std::chrono::seconds(10)));
    session.send("\r");
    const Result quit = session.finish();
    ASSERT_TRUE(quit.exited && quit.exit_status == 1);
    ASSERT_EQ(dir.names(), (std::vector<std::string>{"12345678.JPG", "56345678.JPG", "DDDDDD78X345678.JPG"}));

    const Result undone = undo();
    EXPECT_EQ(undone.exit_status, 0) << undone.stderr_bytes;
    const std::string back_a = "12345678.JPG -> AAAAAA12X345678.JPG\n",
                      back_c = "56345678.JPG -> CCCCCC56X345678.JPG\n";
    const bool a_first = quit.output.find("AAAAAA12X345678.JPG -> ") < quit.output.find("CCCCCC56X345678.JPG -> ");
    EXPECT_EQ(undone.stdout_bytes, a_first ? back_c + back_a : back_a + back_c) << "last rename first";
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"AAAAAA12X345678.JPG", "CCCCCC56X345678.JPG", "DDDDDD78X345678.JPG"}));
}

// Names longer than 19 characters: their new names do not match *.JPG, so no run lists them.
const std::string kA = "AAAAAA11X1111111111.JPG", kB = "BBBBBB22X2222222222.JPG", kC = "CCCCCC33X3333333333.JPG";
const std::string kNewA = "111111111111", kNewB = "222222222222", kNewC = "333333333333";

// What happened to the directory after the run; the undo leaves alone what is not provably the
// run's own, says why on standard error and keeps it in the journal (exit 1); the rest it undoes.
struct Interference {
    const char* label;
    std::function<void(const e2e::TempDir&)> after_run;
    std::vector<std::string> names_after_undo;
    std::string complaint;
};
void PrintTo(const Interference& c, std::ostream* os) { *os << c.label; }

class UndoInterfered : public Undo, public ::testing::WithParamInterface<Interference> {};

TEST_P(UndoInterfered, LeavesAloneWhatIsNotTheRunsOwn) {
    for (const std::string& name : {kA, kB, kC}) dir.write(name, name);
    run();
    GetParam().after_run(dir);
    const Entries interfered = entries_of(dir);

    const Result undone = undo();
    EXPECT_EQ(undone.exit_status, 1);
    EXPECT_EQ(dir.names(), GetParam().names_after_undo);
    EXPECT_EQ(undone.stderr_bytes, "fotoren: left alone: " + kNewB + " -> " + kB + ": " + GetParam().complaint + "\n");
    for (const auto& [name, entry] : entries_of(dir)) {
        if (interfered.contains(name) && name != kNewA && name != kNewC) {
            EXPECT_EQ(entry, interfered.at(name)) << name << " was touched";
        }
    }

    // What is left stays in the journal, and is left alone again.
    const Result again = undo();
    EXPECT_EQ(again.exit_status, 1);
    EXPECT_EQ(again.stdout_bytes, "");
    EXPECT_EQ(again.stderr_bytes, undone.stderr_bytes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    E2e, UndoInterfered,
    ::testing::Values(
        Interference{"Deleted", [](const e2e::TempDir& d) { fs::remove(d.path() / kNewB); },
                     {kA, kC}, "it is gone (deleted, or renamed again)"},
        Interference{"RenamedAgain",
                     [](const e2e::TempDir& d) { fs::rename(d.path() / kNewB, d.path() / "mine.JPG"); },
                     {kA, kC, "mine.JPG"},
                     "it is gone (deleted, or renamed again)"},
        // Deleted and made again: the new file may well get the inode the old one had.
        Interference{"ReplacedByAnotherFile",
                     [](const e2e::TempDir& d) {
                         fs::remove(d.path() / kNewB);
                         d.write(kNewB, "another file");
                     },
                     {kNewB, kA, kC}, "it is another file now"},
        Interference{"OldNameTakenByANewFile",
                     [](const e2e::TempDir& d) { d.write(kB, "a new file"); },
                     {kNewB, kA, kB, kC},
                     kB + " is another file now"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });
// clang-format on

// What a run killed in the middle of a rename's fallback leaves, made by hand after a run: the
// undo finishes the cut rename's way back. And the same looks left by the user are left alone.
struct CutRename {
    const char* label;
    std::function<void(const e2e::TempDir&)> before_run;
    std::function<void(const e2e::TempDir&)> after_run;
    std::vector<std::string> names_after_undo;
};
void PrintTo(const CutRename& c, std::ostream* os) { *os << c.label; }

class UndoCutRename : public Undo, public ::testing::WithParamInterface<CutRename> {};

TEST_P(UndoCutRename, ComesBackToTheNamesBeforeTheRun) {
    for (const std::string& name : {kA, kB}) dir.write(name, name);
    GetParam().before_run(dir);
    const Entries before = entries_of(dir);
    run();
    GetParam().after_run(dir);

    const Result undone = undo();
    EXPECT_EQ(undone.exit_status, 0) << undone.stderr_bytes;
    EXPECT_EQ(undone.stderr_bytes, "");
    EXPECT_EQ(dir.names(), GetParam().names_after_undo);
    for (const auto& [name, entry] : entries_of(dir))
        if (before.contains(name)) {
            EXPECT_EQ(entry, before.at(name)) << name;
        }
}

// The second rename cut as the process died: its file back under the old name, and what the
// fallback had put on the new name.
void cut_back(const e2e::TempDir& d) { fs::rename(d.path() / kNewB, d.path() / kB); }
void nothing(const e2e::TempDir&) {}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    E2e, UndoCutRename,
    ::testing::Values(
        CutRename{"BetweenLinkAndUnlink", nothing,
                  [](const e2e::TempDir& d) {
                      cut_back(d);
                      fs::create_hard_link(d.path() / kB, d.path() / kNewB);
                  },
                  {kA, kB}},
        CutRename{"BetweenPlaceholderAndRename", nothing,
                  [](const e2e::TempDir& d) {
                      cut_back(d);
                      d.write(kNewB);
                      fs::permissions(d.path() / kNewB, fs::perms::none);
                  },
                  {kA, kB}},
        // An empty file with permissions is no placeholder of the rename: someone made it.
        CutRename{"EmptyFileOfTheUser", nothing,
                  [](const e2e::TempDir& d) {
                      cut_back(d);
                      d.write(kNewB);
                  },
                  {kNewB, kA, kB}},
        // The new name was a second name of the same file before the run: its rename failed,
        // and both names stay.
        CutRename{"HardLinkFromBefore",
                  [](const e2e::TempDir& d) {
                      fs::create_hard_link(d.path() / kB, d.path() / kNewB);
                  },
                  nothing, {kNewB, kA, kB}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });
// clang-format on

// The journal's place: $XDG_STATE_HOME/fotoren when that is an absolute path, otherwise
// ~/.local/state/fotoren.
struct Place {
    const char* label;
    std::string xdg_state_home;  // "-": not set; "@": the test's state folder
    std::string folder_under_home;
};
void PrintTo(const Place& c, std::ostream* os) { *os << c.label; }

class JournalPlace : public Undo, public ::testing::WithParamInterface<Place> {};

TEST_P(JournalPlace, FollowsXdgStateHome) {
    dir.write("FOTOS_12_345678.JPG", "first");
    e2e::TempDir home;
    Options o = options();
    o.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + home.path().string()};
    if (GetParam().xdg_state_home != "-")
        o.environment.push_back("XDG_STATE_HOME=" +
                                (GetParam().xdg_state_home == "@" ? state.path().string() : GetParam().xdg_state_home));
    const Result result = e2e::run(o);
    ASSERT_TRUE(result.exited && result.exit_status == 0) << result.stderr_bytes;
    EXPECT_EQ(result.stderr_bytes, "");

    const fs::path folder =
        GetParam().xdg_state_home == "@" ? state.path() : home.path() / GetParam().folder_under_home;
    const std::vector<fs::path> journals = journals_in(folder);
    ASSERT_EQ(journals.size(), 1u);
    std::ifstream in(journals[0]);
    std::string version, directory;
    std::getline(in, version);
    std::getline(in, directory);
    EXPECT_EQ(version, "fotoren journal 1");
    EXPECT_EQ(directory, "directory " + fs::canonical(dir.path()).string());

    Options u = o;
    u.argv.push_back("--undo");
    u.stdout_to = Stream::file;
    EXPECT_EQ(e2e::run(u).exit_status, 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"FOTOS_12_345678.JPG"});
}

INSTANTIATE_TEST_SUITE_P(E2e, JournalPlace,
                         ::testing::Values(Place{"XdgStateHome", "@", ""},
                                           Place{"HomeWithoutXdgStateHome", "-", ".local/state"},
                                           Place{"RelativeXdgStateHomeIsIgnored", "relative/state", ".local/state"}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// No journal can be written (no home at all, or a file where the folder should be): the run
// renames all the same and says so once, after the terminal is handed back.
TEST_F(Undo, RunWithoutJournalSaysItCannotBeUndone) {
    dir.write("FOTOS_12_345678.JPG", "first");
    state.write("fotoren", "a file where the journal folder should be");
    for (const bool with_home : {false, true}) {
        SCOPED_TRACE(with_home ? "a file in place of the folder" : "no home");
        Options o = options();
        o.stderr_to = Stream::pty;
        if (!with_home) o.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
        const Result result = e2e::run(o);
        EXPECT_TRUE(result.exited && result.exit_status == 0);
        EXPECT_TRUE(e2e::handed_back_as_found(result));
        const std::string warning = "fotoren: the journal could not be written: this run cannot be undone\r\n";
        const std::size_t at = result.output.find(warning);
        ASSERT_NE(at, std::string::npos) << e2e::printable(result.output);
        EXPECT_GT(at, result.output.rfind('\x1b')) << "said before the hand-back";
        EXPECT_EQ(result.output.find(warning, at + 1), std::string::npos) << "said twice";
        EXPECT_EQ(dir.names(), std::vector<std::string>{with_home ? "78JPG" : "12345678.JPG"});
    }
}

// A run whose journal cannot be written takes the last run's journal away with it: undoing
// the run before would now leave alone whatever the last run renamed again.
TEST_F(Undo, AJournalNotWrittenRemovesTheLastOne) {
    dir.write("FOTOS_12_345678.JPG", "first");
    run();
    const std::vector<fs::path> journals = journals_in(state.path());
    ASSERT_EQ(journals.size(), 1u);
    fs::create_directory(journals[0].string() + ".new");  // where the next journal would be written first

    const Result second = run();
    EXPECT_NE(second.stderr_bytes.find("this run cannot be undone"), std::string::npos) << second.stderr_bytes;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"78JPG"});
    const Result undone = undo();
    EXPECT_EQ(undone.exit_status, 1);
    EXPECT_TRUE(undone.stderr_bytes.starts_with(kNoJournal)) << undone.stderr_bytes;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"78JPG"});
}

}  // namespace
