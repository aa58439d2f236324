// The command line: --help, -h and --version answer on standard output before anything else
// happens; every other command line runs the renaming, which ignores its arguments.
#include <gtest/gtest.h>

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

const std::vector<std::string> kPictures = {"FOTOS_12_345678.JPG", "IMG_0001.JPG"};

// What the terminal receives for `text` written with the usual output processing (onlcr).
std::string on_terminal(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

Result run_in(const TempDir& dir, std::vector<std::string> arguments, Stream stdout_to) {
    Options o;
    o.argv = {FOTOREN_BINARY};
    o.argv.insert(o.argv.end(), arguments.begin(), arguments.end());
    o.working_directory = dir.path();
    o.stdout_to = stdout_to;
    o.stderr_to = Stream::file;
    o.timeout = std::chrono::seconds(10);
    return e2e::run(o);
}

class CommandLine : public ::testing::Test {
protected:
    CommandLine() {
        for (const std::string& name : kPictures) dir.write(name, name);
    }
    TempDir dir;
};

// The help text itself, read once: it says what the program does here and what is ignored.
const std::string& help() {
    static const std::string text = [] {
        TempDir empty;
        return run_in(empty, {"--help"}, Stream::file).stdout_bytes;
    }();
    return text;
}

TEST(Help, SaysWhatHappensWhatIsIgnoredHowToCancelAndWhereTheManualIs) {
    for (const char* part : {"Usage: fotoren\n", "*.JPG", "current directory", "--help, -h", "--version", "-n",
                             "--dry-run", "there is no dry run", "Alt+C", "Ctrl+\\ on a terminal",
                             "Ctrl+Break on Windows", "man fotoren"})
        EXPECT_NE(help().find(part), std::string::npos) << part << " missing from:\n" << help();
    std::size_t start = 0;
    for (std::size_t end; (end = help().find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << "wraps on an 80-column screen: " << help().substr(start, end - start);
    EXPECT_EQ(start, help().size()) << "the last line ends in a line break";
}

struct AnswerCase {
    const char* label;
    std::string argument;
    bool version;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.label; }

class Answers : public CommandLine, public ::testing::WithParamInterface<AnswerCase> {
protected:
    std::string expected() const { return GetParam().version ? "fotoren " FOTOREN_VERSION "\n" : help(); }

    // Status 0, no error output, the terminal as it was, nothing renamed, no log.
    void expect_nothing_else_happened(const Result& result) {
        EXPECT_FALSE(result.timed_out);
        EXPECT_TRUE(result.exited) << "signal " << result.signal;
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.stderr_bytes, "");
        EXPECT_TRUE(e2e::handed_back_as_found(result));
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG"}));
    }
};

TEST_P(Answers, GoToStandardOutputAndNothingToTheTerminal) {
    Result result = run_in(dir, {GetParam().argument}, Stream::file);
    expect_nothing_else_happened(result);
    EXPECT_EQ(result.stdout_bytes, expected());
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
                         [](const auto& info) { return std::string(info.param.label); });

// Standard output that cannot take the text: status 1, and still nothing renamed.
TEST_F(CommandLine, AnswerThatCannotBeWrittenEndsWithStatusOne) {
    Options o;
    o.argv = {"/bin/sh", "-c", std::string("exec \"$0\" --help >/dev/full"), FOTOREN_BINARY};
    o.working_directory = dir.path();
    o.stderr_to = Stream::file;
    Result result = e2e::run(o);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"FOTOS_12_345678.JPG", "IMG_0001.JPG"}));
}

struct IgnoredCase {
    const char* label;
    std::vector<std::string> arguments;
};
void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.label; }

class IgnoredArguments : public CommandLine, public ::testing::WithParamInterface<IgnoredCase> {};

// Anything but one of the answers alone is no option at all: the run renames as without it.
TEST_P(IgnoredArguments, RenameAsWithout) {
    Result result = run_in(dir, GetParam().arguments, Stream::pty);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stderr_bytes, "");
    EXPECT_TRUE(result.screen.contains("INICIO")) << e2e::printable(result.output);
    EXPECT_TRUE(e2e::handed_back_as_found(result));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"01JPG", "12345678.JPG"}));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, IgnoredArguments,
    ::testing::Values(IgnoredCase{"X", {"x"}}, IgnoredCase{"DashN", {"-n"}}, IgnoredCase{"DryRun", {"--dry-run"}},
                      IgnoredCase{"HelpThenMore", {"--help", "x"}}, IgnoredCase{"HelpAfterAnother", {"x", "--help"}},
                      IgnoredCase{"VersionTwice", {"--version", "--version"}},
                      IgnoredCase{"CapitalHelp", {"--HELP"}}, IgnoredCase{"Empty", {""}},
                      IgnoredCase{"WindowsHelpSwitch", {"/?"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
