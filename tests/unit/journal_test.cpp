/*
 * Checks that formatting a journal and parsing the text gives back an equal journal, that damaged
 * text parses to nothing, and that a directory's path decides where its journal lies. The parsing
 * tests share one valid header and append entry lines to it, or alter it. The path test works
 * through environment variables of the process, so the order in which it sets, saves and clears
 * them matters.
 */
#include "files/journal.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using files::Journal;
using files::JournalEntry;

const std::string kHeader =
    "fotoren journal 1\ndirectory /home/ana/fotos\nidentity 2049:131\nwritten 1797442184000000000\n";

// Every byte of a name survives, spaces, backslashes and bytes no text file should hold among them.
TEST(Journal, FormatAndParseKeepEveryByte) {
    // The explicit lengths 15 and 3 count raw bytes; without the 3, the name would end at its NUL.
    // The last new name is four plain characters, backslash first, and must not come back as "A".
    const Journal journal{"/home/ana/my fotos\\2026",
                          "2049:131",
                          1797442184123456789,
                          {JournalEntry{"10953489", "", "FOTOS_12_345678.JPG", "12345678.JPG"},
                           JournalEntry{"7", "7", std::string("a b\\c\x1b[2J\n\r\t\x7f\xe9\xff", 15), "-"},
                           JournalEntry{"12", "13", std::string("x\0y", 3), "\\x41"}}};
    const std::string text = files::format_journal(journal);
    // The length 7 takes in the closing NUL. Newline is not searched for, since it ends each line.
    EXPECT_EQ(text.find_first_of(std::string("\x1b\r\t\x7f\xe9\xff\0", 7)), std::string::npos) << text;
    // The empty second field is written as "-", which keeps the line at four fields.
    EXPECT_NE(text.find("\n10953489 - FOTOS_12_345678.JPG 12345678.JPG\n"), std::string::npos) << text;
    EXPECT_EQ(files::parse_journal(text), journal);
}

TEST(Journal, AJournalOfNoRenameIsItsHeader) {
    const std::optional<Journal> journal = files::parse_journal(kHeader);
    // Stops here on failure, before the empty optional is dereferenced.
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->directory, "/home/ana/fotos");
    EXPECT_EQ(journal->written, 1797442184000000000);
    EXPECT_TRUE(journal->entries.empty());
}

// Anything but a whole journal of this version is no journal: the undo then touches nothing.
TEST(Journal, RefusesWhatIsNotAWholeJournal) {
    const std::string entry = "10953489 - FOTOS_12_345678.JPG 12345678.JPG\n";
    // The unaltered entry parses, so the refusals below come from what each case changes.
    ASSERT_TRUE(files::parse_journal(kHeader + entry));
    // substr(17) drops "fotoren journal 1" and keeps the newline after it.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"another version", "fotoren journal 2" + kHeader.substr(17) + entry},
        {"last line cut", kHeader + entry.substr(0, entry.size() - 1)},
        {"no written line", "fotoren journal 1\ndirectory /x\nidentity 1:2\n" + entry},
        {"written not a number", "fotoren journal 1\ndirectory /x\nidentity 1:2\nwritten 12x\n"},
        {"three fields", kHeader + "10953489 - FOTOS_12_345678.JPG\n"},
        {"five fields", kHeader + "10953489 - A.JPG B C\n"},
        {"empty new name", kHeader + "10953489 - A.JPG \n"},
        {"escape cut short", kHeader + "10953489 - A.JPG B\\x4\n"},
        {"escape not hex", kHeader + "10953489 - A.JPG B\\xG1\n"},
        {"unknown escape", kHeader + "10953489 - A.JPG B\\n\n"},
        {"carriage return", kHeader + "10953489 - A.JPG B.JPG\r\n"},
    };
    for (const auto& [label, text] : cases) EXPECT_FALSE(files::parse_journal(text)) << label;
}

// One journal per directory, in the state folder, under a name made from the directory's path.
TEST(Journal, PlaceFollowsTheDirectory) {
    ASSERT_EQ(setenv("XDG_STATE_HOME", "/var/state", 1), 0);
    const std::filesystem::path photos = files::journal_path("/home/ana/fotos");
    EXPECT_EQ(photos.parent_path(), "/var/state/fotoren");
    EXPECT_EQ(files::journal_path("/home/ana/fotos"), photos);
    EXPECT_NE(files::journal_path("/home/ana/fotos2"), photos);
    EXPECT_NE(files::journal_path("/home/ana/Fotos"), photos);
    const char* home = getenv("HOME");
    // Copied before the variable is cleared, as the pointer from getenv may not outlive that;
    // later it is only tested for null.
    const std::string saved_home = home ? home : "";
    ASSERT_EQ(unsetenv("XDG_STATE_HOME"), 0);
    ASSERT_EQ(unsetenv("HOME"), 0);
    // With neither variable set there is no state folder, and the path is empty.
    EXPECT_EQ(files::journal_path("/home/ana/fotos"), std::filesystem::path());
    if (home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
