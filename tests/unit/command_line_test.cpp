// Reading the command line: which request each accepted form makes, and how names and
// arguments are shown on standard output and error.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "app/shown_name.h"

namespace {

using app::Action;

// One row of the table: the arguments without the program's name, and the request they must parse
// into. Only accepted forms belong here, as the loop requires a request for every row.
struct AcceptedCase {
    std::vector<std::string> arguments;
    Action action;
    // Stays nullopt when the arguments name no directory.
    std::optional<std::string> directory;
};

TEST(CommandLine, AcceptedFormsMakeTheirRequest) {
    // Options count before or after the directory, but "--" ends them: {"-n", "--", "-x"} is a
    // preview of a directory called "-x", and the second "--" of {"--", "--"} is itself the
    // directory. A lone "-" is a directory too.
    const std::vector<AcceptedCase> cases = {
        {{}, Action::run, std::nullopt},
        {{"pics"}, Action::run, "pics"},
        {{"-"}, Action::run, "-"},
        {{"--", "-n"}, Action::run, "-n"},
        {{"--", "--"}, Action::run, "--"},
        {{"-n"}, Action::preview, std::nullopt},
        {{"--dry-run", "pics"}, Action::preview, "pics"},
        {{"pics", "-n"}, Action::preview, "pics"},
        {{"-n", "--", "-x"}, Action::preview, "-x"},
        {{"--undo"}, Action::undo, std::nullopt},
        {{"--undo", "pics"}, Action::undo, "pics"},
        {{"--undo", "-n"}, Action::undo_preview, std::nullopt},
        {{"--dry-run", "pics", "--undo"}, Action::undo_preview, "pics"},
        {{"--help"}, Action::help, std::nullopt},
        {{"-h"}, Action::help, std::nullopt},
        {{"--version"}, Action::version, std::nullopt},
    };
    for (const AcceptedCase& c : cases) {
        const app::ParsedCommandLine parsed = app::parse_command_line(c.arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // Must be an ASSERT: the checks below dereference the optional request. A refused row
        // therefore ends the whole test, with the parser's complaint printed, and later rows are
        // not tried.
        ASSERT_TRUE(parsed.request.has_value()) << parsed.complaint;
        EXPECT_EQ(parsed.request->action, c.action);
        EXPECT_EQ(parsed.request->directory, c.directory);
    }
}

// A backslash is doubled so that a name holding a backslash and a "t" does not look like one
// holding a tab. Bytes without a letter escape become three octal digits, so a digit after them
// stays apart: 0x9B then "2J" gives \2332J.
TEST(ShownName, EscapesWhatCouldActOnATerminal) {
    struct Case {
        // A zero byte needs the constructor with a length, or the string would end before it.
        std::string bytes;
        // Whether the locale is UTF-8: the bytes C3 A9 pass unchanged if so, and become \303\251
        // if not.
        bool utf8;
        std::string shown;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"IMG_0001.JPG", true, "IMG_0001.JPG"},
        {"a\\b", true, "a\\\\b"},
        {"\t\n\r\a\b\v\f", true, "\\t\\n\\r\\a\\b\\v\\f"},
        {"\033[31m", true, "\\033[31m"},
        {std::string("a\0b", 3), true, "a\\000b"},
        {"\x7F", true, "\\177"},
        {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},          // printable UTF-8 stays
        {"\xC3\xA9", false, "\\303\\251"},                           // not in a UTF-8 locale
        {"\xC2\x9B" "2J", true, "\\302\\2332J"},                     // C1 control as UTF-8 (CSI)
        {"\x9B" "2J", true, "\\2332J"},                              // raw C1 byte
        {"\xFF\xC3", true, "\\377\\303"},                            // invalid, cut short
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xE0\x80\xAF", true, "\\340\\200\\257"},                   // overlong form
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(app::shown_name(c.bytes, c.utf8), c.shown) << ::testing::PrintToString(c.bytes);
}

}  // namespace
