// The command line: --help, -h and --version answer on standard output before anything else
// happens; a command line that is not understood, or a directory that cannot be entered, is
// refused before anything else happens; a directory argument is where the run works.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/handed_back.h"
#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace {

using e2e::Options;
using e2e::Result;
using e2e::Stream;
using e2e::TempDir;

// A run turns these two names into 01JPG and 12345678.JPG, so a listing of the directory tells
// whether a run has renamed there.
const std::vector<std::string> kPictures = {"FOTOS_12_345678.JPG", "IMG_0001.JPG"};

// What the terminal receives for `text` written with the usual output processing (onlcr).
std::string on_terminal(const std::string& text) {
    std::string out;
    // A text of "a\nb\n" is expected back as "a\r\nb\r\n"; every other character passes unchanged.
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Runs the program in `dir` and returns what it left behind. Callers choose where standard output
// goes; standard error goes to a file, so a complaint cannot be mistaken for bytes sent to the
// terminal.
Result run_in(const TempDir& dir, std::vector<std::string> arguments, Stream stdout_to) {
    Options o;
    o.argv = {FOTOREN_BINARY};
    // The program's own path stays first as argv[0]; the arguments under test follow it.
    o.argv.insert(o.argv.end(), arguments.begin(), arguments.end());
    o.working_directory = dir.path();
    o.stdout_to = stdout_to;
    o.stderr_to = Stream::file;
    o.timeout = std::chrono::seconds(10);
    return e2e::run(o);
}

// Gives each test a directory of its own holding the pictures, since the test framework builds a
// new fixture object for every test. A refused or answered command line must leave those names as
// they are.
class CommandLine : public ::testing::Test {
protected:
    CommandLine() {
        for (const std::string& name : kPictures) dir.write(name, name);
    }
    TempDir dir;
};

// The help text itself, read once: it says what the program does here and what is ignored.
const std::string& help() {
    // The lambda runs the program on the first call and later calls return the stored text. The
    // tests of --help and -h compare against this text, so they show that the answers agree; what
    // the text says is checked by the Help test.
    static const std::string text = [] {
        TempDir empty;
        return run_in(empty, {"--help"}, Stream::file).stdout_bytes;
    }();
    return text;
}

// Checks the help text in two ways: that each listed part occurs somewhere in it, in no particular
// order, and that its lines fit a narrow screen.
TEST(Help, SaysWhatHappensWhatIsIgnoredHowToCancelAndWhereTheManualIs) {
    for (const char* part : {"Usage: fotoren [OPTION] [DIR]\n", "*.JPG", "current directory", "-n, --dry-run",
                             "changes nothing", "--undo", "-h, --help", "--version", "exit status 2", "Alt+C",
                             "Ctrl+\\ on a terminal", "Ctrl+Break on Windows", "man fotoren"})
        EXPECT_NE(help().find(part), std::string::npos) << part << " missing from:\n" << help();
    std::size_t start = 0;
    // Walks the text line by line, `end` being the line break and `start` the first character
    // after the previous one, so end - start is the width without the break. For "ab\ncd\n" the
    // widths are 2 and 2, and start finishes at 6, the size of the text. Characters after the last
    // break would leave start short of the size, which the check after the loop catches.
    for (std::size_t end; (end = help().find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << "wraps on an 80-column screen: " << help().substr(start, end - start);
    EXPECT_EQ(start, help().size()) << "the last line ends in a line break";
}

struct AnswerCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits.
    const char* label;
    std::string argument;
    bool version;
};
// The test framework finds this by argument type and prints the label in its messages instead of
// the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.label; }

class Answers : public CommandLine, public ::testing::WithParamInterface<AnswerCase> {
protected:
    // The version is joined in by the compiler as adjacent literals, so FOTOREN_VERSION has to be
    // defined as a quoted string.
    std::string expected() const { return GetParam().version ? "fotoren " FOTOREN_VERSION "\n" : help(); }

    // Status 0, no error output, the terminal as it was, nothing renamed, no log.
    void expect_nothing_else_happened(const Result& result) {
        // Separates a program that hung from one that ended wrongly, which the next two checks
        // report.
        EXPECT_FALSE(result.timed_out);
        EXPECT_TRUE(result.exited) << "signal " << result.signal;
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.stderr_bytes, "");
        EXPECT_TRUE(e2e::handed_back_as_found(result));
        // The whole list is compared, so an added file such as a log fails the test just as a
        // renamed picture does.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG"}));
    }
};

TEST_P(Answers, GoToStandardOutputAndNothingToTheTerminal) {
    Result result = run_in(dir, {GetParam().argument}, Stream::file);
    expect_nothing_else_happened(result);
    EXPECT_EQ(result.stdout_bytes, expected());
    // Standard output and standard error both go to files here, so anything in `output` was
    // written to the terminal directly.
    EXPECT_EQ(result.output, "") << e2e::printable(result.output);
}

// With standard output on the terminal, the text is the only thing it gets: no sequence, no query.
TEST_P(Answers, OnTheTerminalAreTheOnlyBytesItGets) {
    Result result = run_in(dir, {GetParam().argument}, Stream::pty);
    expect_nothing_else_happened(result);
    EXPECT_EQ(result.output, on_terminal(expected())) << e2e::printable(result.output);
}

INSTANTIATE_TEST_SUITE_P(E2e, Answers,
                         ::testing::Values(AnswerCase{"Help", "--help", false}, AnswerCase{"H", "-h", false},
                                           AnswerCase{"Version", "--version", true}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// Standard output that cannot take the text: status 1, and still nothing renamed.
TEST_F(CommandLine, AnswerThatCannotBeWrittenEndsWithStatusOne) {
    Options o;
    // The shell takes the argument after the script as $0, so the program's path needs no quoting
    // inside the script. Writes to /dev/full fail for lack of space, and exec puts the program in
    // the shell's place, so the exit status seen is its own.
    o.argv = {"/bin/sh", "-c", std::string("exec \"$0\" --help >/dev/full"), FOTOREN_BINARY};
    o.working_directory = dir.path();
    o.stderr_to = Stream::file;
    Result result = e2e::run(o);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG"}));
}

struct RefusedCase {
    const char* label;
    std::vector<std::string> arguments;
    // Arguments are quoted with control bytes and backslashes escaped: ESC is expected as \033,
    // BEL as \a and one backslash as two, so a strange name cannot send the terminal a sequence
    // through the complaint.
    std::string complaint;  // the whole of standard error
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class Refused : public CommandLine, public ::testing::WithParamInterface<RefusedCase> {};

// Status 2 and the complaint on standard error; nothing on standard output, not a byte to the
// terminal, nothing renamed, no log.
TEST_P(Refused, SaysWhyWithStatusTwoAndTouchesNothing) {
    Result result = run_in(dir, GetParam().arguments, Stream::file);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    // Status 2 marks a refused command line; a failure after the command line was accepted gives
    // 1, as in the test without a terminal at the end.
    EXPECT_EQ(result.exit_status, 2);
    // Compared whole, so a second complaint or a stray line fails the test too.
    EXPECT_EQ(result.stderr_bytes, GetParam().complaint);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_EQ(result.output, "") << e2e::printable(result.output);
    EXPECT_TRUE(e2e::handed_back_as_found(result));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG"}));
}

// The form shared by complaints about the command line itself, which end with a pointer to the
// help. A directory that cannot be entered gets one line without that pointer, so those cases
// spell their complaint out.
std::string usage(const std::string& line) { return "fotoren: " + line + "\nTry 'fotoren --help'.\n"; }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    E2e, Refused,
    ::testing::Values(
        RefusedCase{"UnknownOption", {"-x"}, usage("unknown option '-x'")},
        RefusedCase{"Misspelt", {"--dryrun"}, usage("unknown option '--dryrun'")},
        RefusedCase{"CapitalHelp", {"--HELP"}, usage("unknown option '--HELP'")},
        RefusedCase{"ShortOptionsTogether", {"-nh"}, usage("unknown option '-nh'")},
        RefusedCase{"OptionWithValue", {"--undo=1"}, usage("unknown option '--undo=1'")},
        RefusedCase{"UnknownAfterDirectory", {".", "-x"}, usage("unknown option '-x'")},
        RefusedCase{"SecondDirectory", {".", "x"}, usage("unexpected argument 'x'")},
        RefusedCase{"SecondDirectoryAfterDashes", {"--", ".", "-n"}, usage("unexpected argument '-n'")},
        RefusedCase{"HelpThenMore", {"--help", "x"}, usage("unexpected argument 'x'")},
        RefusedCase{"HelpAfterDirectory", {"x", "--help"}, usage("'--help' cannot be combined with 'x'")},
        RefusedCase{"HelpAfterEmptyDirectory", {"", "--help"}, usage("'--help' cannot be combined with ''")},
        RefusedCase{"VersionWithPreview", {"-n", "--version"}, usage("'--version' cannot be combined with '-n'")},
        RefusedCase{"UndoWithHelp", {"--undo", "-h"}, usage("'-h' cannot be combined with '--undo'")},
        RefusedCase{"VersionTwice", {"--version", "--version"}, usage("option '--version' given twice")},
        RefusedCase{"PreviewTwice", {"-n", "--dry-run"}, usage("option '--dry-run' given twice")},
        RefusedCase{"ControlBytesEscaped", {"-\033]0;x\a\\"}, usage("unknown option '-\\033]0;x\\a\\\\'")},
        RefusedCase{"MissingDirectory", {"nowhere"}, "fotoren: cannot enter 'nowhere': no such directory\n"},
        RefusedCase{"FileAsDirectory", {"IMG_0001.JPG"}, "fotoren: cannot enter 'IMG_0001.JPG': not a directory\n"},
        RefusedCase{"PathThroughAFile", {"IMG_0001.JPG/x"},
                    "fotoren: cannot enter 'IMG_0001.JPG/x': not a directory\n"},
        RefusedCase{"EmptyDirectory", {""}, "fotoren: cannot enter '': no such directory\n"},
        RefusedCase{"PreviewOfMissingDirectory", {"-n", "nowhere"},
                    "fotoren: cannot enter 'nowhere': no such directory\n"},
        RefusedCase{"DashedNameAfterDashes", {"--", "-n"}, "fotoren: cannot enter '-n': no such directory\n"},
        RefusedCase{"WindowsHelpSwitchIsAName", {"/?"}, "fotoren: cannot enter '/?': no such directory\n"},
        RefusedCase{"DirectoryNameEscaped", {"a\033[2Jb\n"},
                    "fotoren: cannot enter 'a\\033[2Jb\\n': no such directory\n"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });
// clang-format on

struct DirectoryCase {
    const char* label;
    std::vector<std::string> arguments;  // given in the parent of "sub" and "-d"
    // Must be spelt exactly as one of the directories the test goes through (".", "sub" or "-d");
    // otherwise the test would expect no directory to be renamed.
    const char* renamed_in;
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.label; }

// Puts the same pictures into the parent and both subdirectories, so a run that works in the wrong
// place, or in more than one, shows up in the names.
class InDirectory : public ::testing::TestWithParam<DirectoryCase> {
protected:
    InDirectory() {
        parent.make_directory("sub");
        // Looks like an option, so the case that names it puts "--" in front.
        parent.make_directory("-d");
        for (const std::string& name : kPictures) {
            parent.write(name);
            parent.write("sub/" + name);
            parent.write("-d/" + name);
        }
    }
    // Sorted names of the files in `directory` of the parent.
    std::vector<std::string> names_in(const std::string& directory) const {
        std::vector<std::string> names;
        // Listing the parent also meets "sub" and "-d" themselves; taking regular files only keeps
        // them out of the comparison.
        for (const auto& entry : std::filesystem::directory_iterator(parent.path() / directory))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        // Directory iteration has no set order, and the caller compares with a sorted list.
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir parent;
};

// The run renames in the directory given, and nowhere else.
TEST_P(InDirectory, RunRenamesThereOnly) {
    // This run is meant to go through, so standard output is the terminal and the result can be
    // looked for on the screen.
    Result result = run_in(parent, GetParam().arguments, Stream::pty);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.screen.contains("12345678.JPG")) << e2e::printable(result.output);
    EXPECT_TRUE(e2e::handed_back_as_found(result));
    const std::vector<std::string> renamed = {"01JPG", "12345678.JPG"};
    // Both sides are true or false and have to agree. With "sub" given, "sub" must hold the
    // renamed files (true and true), while "." and "-d" must not (false and false).
    for (const char* directory : {".", "sub", "-d"})
        EXPECT_EQ(names_in(directory) == renamed, std::string(directory) == GetParam().renamed_in) << directory;
}

INSTANTIATE_TEST_SUITE_P(E2e, InDirectory,
                         ::testing::Values(DirectoryCase{"Relative", {"sub"}, "sub"},
                                           DirectoryCase{"DashedNameAfterDashes", {"--", "-d"}, "-d"},
                                           DirectoryCase{"Dot", {"."}, "."}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// Without a terminal the run fails at its start; its log goes into the directory given.
TEST(InDirectoryWithoutTerminal, LogGoesThere) {
    TempDir parent;
    parent.make_directory("sub");
    Options o;
    // setsid starts the program in a new session, which has no controlling terminal, so opening
    // the console fails. With -w it waits for the program and passes on its exit status; otherwise
    // it could return before the log is written.
    o.argv = {"/usr/bin/setsid", "-w", FOTOREN_BINARY, "sub"};
    o.working_directory = parent.path();
    o.stdout_to = Stream::null;
    o.stderr_to = Stream::file;
    Result result = e2e::run(o);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.stderr_bytes.find("Can't allocate console"), std::string::npos) << result.stderr_bytes;
    EXPECT_TRUE(parent.exists("sub/vt_out.log"));
    // Together with the check before it, this shows that the directory was entered before the
    // console was opened: the log is in "sub" and not where the program was started.
    EXPECT_FALSE(parent.exists("vt_out.log"));
}

}  // namespace
