#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "files/journal.h"
#include "files/journal_identity.h"
#include "files/listing.h"
#include "files/names_linux.h"
#include "files/rename.h"

namespace {

namespace fs = std::filesystem;
using core::Value;

// A fresh directory that is the current directory for the test's lifetime.
class InTempDir : public testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/fotoren-files-XXXXXX";
        dir_ = mkdtemp(pattern);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    static void make(const std::string& name, const std::string& contents = "x") { std::ofstream(name) << contents; }
    static std::string read(const std::string& name) {
        std::ifstream in(name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> listed(const core::Value& mask) {
        Value names = core::new_list(100);
        int count = files::ADIR(mask, &names);
        std::vector<std::string> out;
        for (int i = 0; i < count && i < 100; ++i) out.push_back(names.list()[static_cast<std::size_t>(i)].text());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path previous_, dir_;
};

using Names = std::vector<std::string>;

TEST_F(InTempDir, ListingMatchesMaskIgnoringCaseAndPassesOverHiddenAndDirectories) {
    for (const char* name : {"A.JPG", "b.jpg", "c.Jpg", "d.jpeg", "e.JPG.txt", "JPG", ".hidden.JPG"}) make(name);
    fs::create_directory("folder.JPG");
    fs::create_directory_symlink("folder.JPG", "link.JPG");
    fs::create_symlink("A.JPG", "filelink.JPG");
    make("readonly.JPG");
    fs::permissions("readonly.JPG", fs::perms::owner_read);
    EXPECT_EQ(listed("*.JPG"), (Names{"A.JPG", "b.jpg", "c.Jpg", "filelink.JPG", "readonly.JPG"}));
}

TEST_F(InTempDir, ListingMasksAndWildcards) {
    for (const char* name : {"ab.JPG", "abc.JPG", "x.txt", "s*b.JPG"}) make(name);
    fs::create_directory("sub");
    make("sub/in.JPG");
    EXPECT_EQ(listed("a?.JPG"), (Names{"ab.JPG"}));
    EXPECT_EQ(listed("a*c.*"), (Names{"abc.JPG"}));
    EXPECT_EQ(listed("*b*.JP?"), (Names{"ab.JPG", "abc.JPG", "s*b.JPG"}));
    EXPECT_EQ(listed("*c.JPG"), (Names{"abc.JPG"}));
    EXPECT_EQ(listed("s*.JPG"), (Names{"s*b.JPG"}));  // a "*" in the name is one more character
    EXPECT_EQ(listed("*.JPGX"), Names{});
    EXPECT_EQ(listed(""), (Names{"ab.JPG", "abc.JPG", "s*b.JPG", "x.txt"}));  // empty mask: every entry
    EXPECT_EQ(listed("sub/*.JPG"), (Names{"in.JPG"}));                        // names come without the directory
    EXPECT_EQ(listed("missing/*.JPG"), Names{});
    EXPECT_EQ(listed(Value(3.0)), Names{});  // a mask that is not text
}

TEST_F(InTempDir, ListingDecodesNamesIntoSetBytes) {
    make("caf\xC3\xA9.JPG");
    make("\xE4\xB8\xAD.JPG");
    EXPECT_EQ(listed("*.JPG"), (Names{"?.JPG", "caf\xE9.JPG"}));
}

struct CapacityCase {
    std::size_t capacity;
    int files;
};

TEST_F(InTempDir, ListingStoresUpToCapacityAndCountsAll) {
    for (CapacityCase c : {CapacityCase{2, 5}, CapacityCase{5, 2}, CapacityCase{0, 3}}) {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        for (int i = 0; i < c.files; ++i) make("f" + std::to_string(i) + ".JPG");
        Value names = core::new_list(c.capacity);
        EXPECT_EQ(files::ADIR("*.JPG", &names), c.files);
        const core::List& list = names.list();
        ASSERT_EQ(list.size(), c.capacity);
        for (std::size_t i = 0; i < c.capacity; ++i)
            EXPECT_EQ(list[i].is_text(), i < static_cast<std::size_t>(c.files)) << c.capacity << "/" << i;
    }
}

TEST_F(InTempDir, ListingWithNamesThatAreNotAListOnlyCounts) {
    make("a.JPG");
    Value number = 7.0;
    EXPECT_EQ(files::ADIR("*.JPG", &number), 1);
    EXPECT_EQ(number.number(), 7.0);
}

// The new names the journal test's run would give.
// clang-format off
const std::map<core::Text, core::Text> kJournalRenames = {
    {"FIRST.JPG", "short.txt"},                          // a short name the mask does not match
    {"SECOND.JPG", "a name of more than twelve.txt"},   // a long name of another file
    {"THIRD.JPG", "absent"},                             // a short name of nothing
    {"FOURTH.JPG", "a long name that is absent.txt"},  // a long name of nothing
    {"FIFTH.JPG", "SECOND.JPG"},                         // a name the listing lists itself
    {"\xd1" "and\xfa.JPG", "\xd1" "and\xfa.txt"},        // names that are not ASCII on disk
};
// clang-format on
core::Text journal_rename(const core::Text& old_name) { return kJournalRenames.at(old_name); }

std::string inode_of(const std::string& name_on_disk) {
    struct stat st;
    return lstat(name_on_disk.c_str(), &st) == 0 ? std::to_string(st.st_ino) : std::string();
}

// The journal tells each file by its own inode, under its old name and under a new name taken
// before the run, however it finds them: by the listing's order (hidden entries and directories
// among the matches are passed over), by name, or on disk.
TEST_F(InTempDir, JournalTellsEachFileByItsOwnInode) {
    ASSERT_EQ(setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1), 0);
    for (const char* name : {"FIRST.JPG", "SECOND.JPG", "THIRD.JPG", "FOURTH.JPG", "FIFTH.JPG",
                             "\xc3\x91"
                             "and\xc3\xba.JPG",
                             ".HIDDEN.JPG", "short.txt", "a name of more than twelve.txt",
                             "\xc3\x91"
                             "and\xc3\xba.txt"})
        make(name, name);
    fs::create_directory("FOLDER.JPG");
    Value names = core::new_list(static_cast<std::size_t>(files::ADIR("*.JPG")));
    const int count = files::ADIR("*.JPG", &names);
    ASSERT_EQ(count, 6);
    ASSERT_TRUE(files::journal_renames(names.list(), static_cast<std::size_t>(count), journal_rename));

    const auto journal = files::parse_journal(*files::read_journal_file(files::journal_path(fs::canonical("."))));
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->entries.size(), 6u);
    for (const files::JournalEntry& entry : journal->entries) {
        EXPECT_EQ(entry.identity, inode_of(files::encode_name(entry.old_name))) << entry.old_name;
        EXPECT_EQ(entry.identity_at_new_name, inode_of(files::encode_name(entry.new_name))) << entry.new_name;
    }
    unsetenv("XDG_STATE_HOME");
}

long long birth_of(const std::string& name) {
    struct statx st;
    if (statx(AT_FDCWD, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_BTIME))
        return -1;
    return st.stx_btime.tv_sec * 1000000000ll + st.stx_btime.tv_nsec;
}

// The journal's time parts the files it names from any made once it is written: each listed
// file was born no later, every file made afterwards later, so the undo never takes a newcomer
// for one the run renamed. The time is the last listing's, so a run that printed its list in
// between hardly waits; and the wait, where there is one, lasts a tick or two of the coarse
// clock that stamps births.
TEST_F(InTempDir, JournalTimePartsListedFilesFromLaterOnes) {
    make("probe");
    if (birth_of("probe") < 0) GTEST_SKIP() << "this file system keeps no birth times";
    ASSERT_EQ(setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1), 0);
    double longest_ms = 0;
    for (int round = 0; round < 10; ++round) {
        const std::string listed = "LISTED" + std::to_string(round) + ".JPG";
        make(listed);
        Value names = core::new_list(static_cast<std::size_t>(files::ADIR(listed)));
        ASSERT_EQ(files::ADIR(listed, &names), 1);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(files::journal_renames(names.list(), 1, [](const core::Text& name) { return "new " + name; }));
        longest_ms = std::max(
            longest_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const std::string later = "later" + std::to_string(round);
        make(later);

        const auto journal = files::parse_journal(*files::read_journal_file(files::journal_path(fs::canonical("."))));
        ASSERT_TRUE(journal);
        EXPECT_LE(birth_of(listed), journal->written) << listed;
        EXPECT_GT(birth_of(later), journal->written) << later;
        EXPECT_FALSE(files::made_after(listed, journal->written));
        EXPECT_TRUE(files::made_after(later, journal->written));
    }
    // A few milliseconds here; the bound is generous for a busy or sanitized build.
    EXPECT_LT(longest_ms, 100) << "the longest journal";
    unsetenv("XDG_STATE_HOME");
}

// Right after the journal's time, a new file may be stamped with the coarse clock's reading
// from before it: once the wait is over, never.
TEST_F(InTempDir, FilesMadeAfterTheWaitAreBornLater) {
    make("probe");
    if (birth_of("probe") < 0) GTEST_SKIP() << "this file system keeps no birth times";
    for (int i = 0; i < 20; ++i) {
        const long long time = files::journal_time();
        files::await_later_births(time);
        const std::string name = "made" + std::to_string(i);
        make(name);
        EXPECT_TRUE(files::made_after(name, time)) << name;
    }
}

TEST_F(InTempDir, RenameSucceedsAndClearsErrorCode) {
    make("FOTOS_12_345678.JPG", "one");
    EXPECT_EQ(files::FRENAME("FOTOS_12_345678.JPG", "12345678.JPG"), 0);
    EXPECT_EQ(files::FERROR(), 0);
    EXPECT_EQ(read("12345678.JPG"), "one");
    EXPECT_FALSE(fs::exists("FOTOS_12_345678.JPG"));
}

struct ConvertedRename {
    const char* name;
    std::string on_disk;  // made before the rename
    core::Text from, to;
    std::string renamed;  // on disk after it
};

// Each name on its own: ASCII text is its own name, other text is converted, and a zero byte
// ends a name.
TEST_F(InTempDir, RenameConvertsNamesThroughTheSet) {
    const ConvertedRename cases[] = {
        {"BothConverted", "caf\xC3\xA9.JPG", "caf\xE9.JPG", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"OldPlainNewConverted", "plain.JPG", "plain.JPG", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"OldConvertedNewPlain", "caf\xC3\xA9.JPG", "caf\xE9.JPG", "cafe", "cafe"},
        {"ZeroByteEndsTheNames", "a.JPG", core::Text("a.JPG\0tail", 10), core::Text("b\0\xE9", 3), "b"},
        {"ZeroByteEndsAConvertedName", "caf\xC3\xA9.JPG", core::Text("caf\xE9.JPG\0x", 10), "b", "b"},
    };
    for (const auto& c : cases) {
        make(c.on_disk, c.name);
        EXPECT_EQ(files::FRENAME(c.from, c.to), 0) << c.name;
        EXPECT_EQ(read(c.renamed), c.name) << c.name;
        EXPECT_FALSE(fs::exists(c.on_disk)) << c.name;
        fs::remove(c.renamed);
    }
}

struct FailedRename {
    const char* name;
    Value from, to;
    int code;
};

TEST_F(InTempDir, FailedRenamesLeaveBothNamesAsTheyWere) {
    make("old.JPG", "old");
    make("taken", "taken");
    fs::create_directory("dir");
    // clang-format off
    const FailedRename cases[] = {
        {"TargetExists", "old.JPG", "taken", 5},
        {"TargetIsDirectory", "old.JPG", "dir", 5},
        {"EmptyNewName", "old.JPG", "", 2},
        {"MissingSource", "nothing.JPG", "new", 2},
        {"OldNotText", core::Empty{}, "new", 2},
        {"NewNotText", "old.JPG", 1.0, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(files::FRENAME(c.from, c.to), -1) << c.name;
        EXPECT_EQ(files::FERROR(), c.code) << c.name;
        EXPECT_EQ(read("old.JPG"), "old") << c.name;
        EXPECT_EQ(read("taken"), "taken") << c.name;
        EXPECT_TRUE(fs::is_directory("dir")) << c.name;
    }
}

// What every entry of the current directory is: its name, kind and contents or link target.
std::vector<std::string> entries_here() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(".")) {
        std::string line = entry.path().filename().string();
        if (entry.is_symlink()) {
            line += " -> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            line += "/";
        } else {
            std::ifstream in(entry.path());
            line += ": " + std::string(std::istreambuf_iterator<char>(in), {});
        }
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct LossyTwin {
    const char* label;
    const char* on_disk;                         // decodes with "?" in place of what the set lacks
    void (*make_twin)(const std::string& name);  // an entry whose name is that converted text
};

// The converted text names another entry, or none: the rename from it must reach neither.
TEST_F(InTempDir, RenameFromALossyDecodingNeverTouchesTheDisk) {
    // clang-format off
    const LossyTwin cases[] = {
        {"CharacterOutsideTheSet", "FOTOS\xE4\xB8\xAD" "12X345678.JPG", nullptr},
        {"InvalidUtf8", "FOTOS\xFF" "12X345678.JPG", nullptr},
        {"TwinDirectory", "FOTOS\xE4\xB8\xAD" "12X345678.JPG", [](const std::string& name) { fs::create_directory(name); }},
        {"TwinLinkToASystemDirectory", "FOTOS\xFF" "12X345678.JPG",
         [](const std::string& name) { fs::create_directory_symlink("/usr", name); }},
        {"TwinFile", "FOTOS\xC2\x9B" "12X345678.JPG", [](const std::string& name) { make(name, "twin"); }},
        {"TwinLinkToAFile", "FOTOS\xE4\xB8\xAD" "12X345678.JPG",
         [](const std::string& name) { fs::create_symlink("elsewhere", name); }},
    };
    // clang-format on
    for (const LossyTwin& c : cases) {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        make(c.on_disk, "picture");
        if (c.make_twin) c.make_twin("FOTOS?12X345678.JPG");
        const std::vector<std::string> before = entries_here();
        Value names = core::new_list(2);
        files::ADIR("*.JPG", &names);
        ASSERT_EQ(names.list()[0], Value("FOTOS?12X345678.JPG")) << c.label;

        EXPECT_EQ(files::FRENAME(names.list()[0], "12345678.JPG"), -1) << c.label;
        EXPECT_EQ(files::FERROR(), 123) << c.label;
        EXPECT_EQ(entries_here(), before) << c.label;
    }
}

// Directories (also through a link) and hidden entries are never listed, so never renamed, also
// when they are named to the rename directly after a listing passed over them.
TEST_F(InTempDir, RenameNeverActsOnAnEntryTheListingPassesOver) {
    fs::create_directory("folder.JPG");
    fs::create_directory_symlink("folder.JPG", "link.JPG");
    make(".hidden.JPG", "hidden");
    const std::vector<std::string> before = entries_here();
    ASSERT_EQ(files::ADIR("*.JPG"), 0);
    for (const char* name : {"folder.JPG", "link.JPG", ".hidden.JPG"}) {
        EXPECT_EQ(files::FRENAME(name, "renamed"), -1) << name;
        EXPECT_EQ(files::FERROR(), 5) << name;
    }
    EXPECT_EQ(entries_here(), before);
}

TEST_F(InTempDir, RenameInReadOnlyDirectoryIsAccessDenied) {
    make("a.JPG");
    fs::permissions(".",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root may write anywhere, so the rename runs in a child without privileges.
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(files::FRENAME("a.JPG", "b") == -1 ? files::FERROR() : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_TRUE(fs::exists("a.JPG"));
}

}  // namespace
