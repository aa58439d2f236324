// The preview (-n, --dry-run): each rename of the run as it would announce it, why one would not
// be carried out, the counts; plain lines on standard output, nothing changed, no terminal
// taken over, control bytes of names escaped.
#include <gtest/gtest.h>

#include <algorithm>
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

// Every reason a rename would not be carried out, and a chain: CDEFGH12.JPG is the new name of
// PPPPPPCD_EFGH12.JPG and goes to 12JPG itself, so the chain goes through when it comes first.
struct Fixture {
    std::string name;
    std::string line;  // as the preview shows it, where it does not depend on the listing order
};
// clang-format off
const std::vector<Fixture> kFixture = {
    {"FOTOS_12_345678.JPG", "FOTOS_12_345678.JPG -> 12345678.JPG"},
    {"IMG_0001.JPG", "IMG_0001.JPG -> 01JPG  (keeps its name: the new name is taken by an existing entry)"},
    {"A.JPG", "A.JPG ->   (keeps its name: the new name is empty)"},
    {"AB\033DE_34_56.JPG", "AB\\033DE_34_56.JPG -> 3456.JPG"},
    {"bac\\s_78_9.JPG", "bac\\\\s_78_9.JPG -> 789.JPG"},
    {"\xC3\x89" "COLE_56_78.JPG", "\xC3\x89" "COLE_56_78.JPG -> 5678.JPG"},
    {"BAD\xFF__12_99.JPG", "BAD?__12_99.JPG -> 1299.JPG  (keeps its name: the name does not convert exactly)"},
    {"SAME__77_X.JPG", ""},
    {"OTHER_77_X.JPG", ""},
    {"CDEFGH12.JPG", "CDEFGH12.JPG -> 12JPG"},
    {"PPPPPPCD_EFGH12.JPG", ""},
};
// clang-format on

class Preview : public ::testing::Test {
protected:
    Preview() {
        dir.write("01JPG");
        dir.write(".HIDDEN_12_34.JPG");
        dir.make_directory("FOLDER_12_34.JPG");
        for (const Fixture& f : kFixture) dir.write(f.name, f.name);
    }

    // The whole preview for the directory's listing order.
    std::string expected() const {
        const std::vector<std::string> order = dir.listing_order();
        auto before = [&](const std::string& a, const std::string& b) {
            return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
        };
        std::string out;
        int renamed = 0, kept = 0;
        for (const std::string& name : order) {
            const auto f =
                std::find_if(kFixture.begin(), kFixture.end(), [&](const Fixture& x) { return x.name == name; });
            if (f == kFixture.end()) continue;
            std::string line = f->line;
            if (name == "SAME__77_X.JPG" || name == "OTHER_77_X.JPG") {
                const std::string other = name == "SAME__77_X.JPG" ? "OTHER_77_X.JPG" : "SAME__77_X.JPG";
                line = name + " -> 77X.JPG";
                if (before(other, name)) line += "  (keeps its name: the new name is taken by an earlier rename)";
            } else if (name == "PPPPPPCD_EFGH12.JPG") {
                line = name + " -> CDEFGH12.JPG";
                if (before(name, "CDEFGH12.JPG"))
                    line += "  (keeps its name: the new name is taken by an existing entry)";
            }
            (line.find("keeps its name") == std::string::npos ? renamed : kept)++;
            out += line + "\n";
        }
        return out + std::to_string(renamed) + " would be renamed, " + std::to_string(kept) +
               " would keep their names\n";
    }

    TempDir dir;
};

Result preview_of(const std::filesystem::path& where, std::vector<std::string> arguments, Stream stdout_to) {
    Options o;
    o.argv = {FOTOREN_BINARY};
    o.argv.insert(o.argv.end(), arguments.begin(), arguments.end());
    o.working_directory = where;
    o.stdout_to = stdout_to;
    o.stderr_to = Stream::file;
    return e2e::run(o);
}

TEST_F(Preview, ListsWhatTheRunWouldDoAndChangesNothing) {
    const std::vector<std::string> names = dir.names();
    for (const char* option : {"-n", "--dry-run"}) {
        Result result = preview_of(dir.path(), {option}, Stream::file);
        EXPECT_TRUE(result.exited) << "signal " << result.signal;
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.stdout_bytes, expected()) << option;
        EXPECT_EQ(result.stderr_bytes, "");
        EXPECT_EQ(result.output, "") << e2e::printable(result.output);
        EXPECT_EQ(dir.names(), names) << "the preview changed the directory";
    }
}

// On the terminal its lines are all the terminal gets: no take-over, no byte of a name raw.
TEST_F(Preview, OnTheTerminalIsPlainLines) {
    Result result = preview_of(dir.path(), {"-n"}, Stream::pty);
    EXPECT_EQ(result.exit_status, 0);
    std::string lines;
    for (char c : expected()) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(result.output, lines) << e2e::printable(result.output);
    EXPECT_TRUE(e2e::handed_back_as_found(result));
}

TEST_F(Preview, OfTheDirectoryGiven) {
    TempDir elsewhere;
    Result result = preview_of(elsewhere.path(), {"-n", dir.path().string()}, Stream::file);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.stdout_bytes, expected());
    EXPECT_TRUE(elsewhere.names().empty());
}

TEST(PreviewCounts, AreWordedForNoneAndOne) {
    TempDir dir;
    EXPECT_EQ(preview_of(dir.path(), {"-n"}, Stream::file).stdout_bytes,
              "0 would be renamed, 0 would keep their names\n");
    dir.write("A.JPG");
    EXPECT_EQ(preview_of(dir.path(), {"-n"}, Stream::file).stdout_bytes,
              "A.JPG ->   (keeps its name: the new name is empty)\n0 would be renamed, 1 would keep its name\n");
}

}  // namespace
