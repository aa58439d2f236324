// The preview against the run over the random directories of the no-loss suite: what `fotoren -n`
// says would be renamed is exactly what a run then renames, collisions and chains included, and
// the preview itself changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"
#include "no_loss/census.h"
#include "no_loss/random_directory.h"

namespace {

// Used when FOTOREN_SEEDS is unset, not a number, or not above zero.
constexpr int kSeedsInTheSuite = 40;
constexpr int kMostEntries = 300;

int seed_count() {
    const char* seeds = std::getenv("FOTOREN_SEEDS");
    return seeds && std::atoi(seeds) > 0 ? std::atoi(seeds) : kSeedsInTheSuite;
}

// The bytes behind the escapes of a shown name: `\\`, the C escapes and three octal digits.
std::string unescaped(const std::string& shown) {
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\' || i + 1 == shown.size()) {
            out += shown[i];
            continue;
        }
        const char next = shown[++i];
        // Here i is on the first digit, so i + 2 must still be inside the string. `\303` gives 3 *
        // 64 + 0 * 8 + 3 = 195, the byte 0xC3; i then moves to the last digit and the loop steps
        // past it.
        if (next >= '0' && next <= '7' && i + 2 < shown.size()) {
            out += static_cast<char>((next - '0') * 64 + (shown[i + 1] - '0') * 8 + (shown[i + 2] - '0'));
            i += 2;
            continue;
        }
        // The two strings run in parallel: the position of a letter in the first is that of its
        // byte in the second.
        static const std::string letters = "abtnvfr\\", bytes = "\a\b\t\n\v\f\r\\";
        const std::size_t at = letters.find(next);
        out += at == std::string::npos ? next : bytes[at];
    }
    return out;
}

// "old -> new" as raw bytes for each rename the preview announces as carried out.
std::multiset<std::string> previewed_renames(const std::string& preview, std::size_t& announced_count) {
    static const std::vector<std::string> kept = {"  (keeps its name: the name does not convert exactly)",
                                                  "  (keeps its name: the listing passes over this entry)",
                                                  "  (keeps its name: the new name is empty)",
                                                  "  (keeps its name: the new name is taken by an existing entry)",
                                                  "  (keeps its name: the new name is taken by an earlier rename)"};
    std::multiset<std::string> renames;
    std::istringstream lines(preview);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the last line can be the summary, because a file name may itself contain these
        // words. stoul reads the number at its start and ignores the rest.
        if (line.find(" would be renamed, ") != std::string::npos && lines.peek() == EOF) {
            announced_count = std::stoul(line);
            break;
        }
        bool is_kept = false;
        // The reason is matched at the end of the line only, so the same words earlier in a name
        // do not count.
        for (const std::string& suffix : kept)
            is_kept |=
                line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
        // Escapes are undone after the split into lines; done before, a `\n` in a name would cut
        // its line in two.
        if (!is_kept) renames.insert(unescaped(line));
    }
    return renames;
}

// "old -> new" for each entry whose one name the run changed.
std::multiset<std::string> renames_done(const no_loss::Census& before, const no_loss::Census& after) {
    std::multiset<std::string> renames;
    for (const auto& [inode, item] : before) {
        const auto now = after.find(inode);
        if (now == after.end() || now->second.names == item.names) continue;
        std::vector<std::string> gone, made;
        std::set_difference(item.names.begin(), item.names.end(), now->second.names.begin(), now->second.names.end(),
                            std::back_inserter(gone));
        std::set_difference(now->second.names.begin(), now->second.names.end(), item.names.begin(), item.names.end(),
                            std::back_inserter(made));
        // {"IMG_0001.JPG"} becoming {"01JPG"} gives "IMG_0001.JPG -> 01JPG". A "?" marks a side
        // where not exactly one name changed.
        renames.insert((gone.size() == 1 ? gone[0] : "?") + " -> " + (made.size() == 1 ? made[0] : "?"));
    }
    return renames;
}

// The arguments follow the program's path, so an empty list starts a plain run.
e2e::Options options_in(const e2e::TempDir& dir, std::vector<std::string> arguments) {
    e2e::Options options;
    options.argv = {FOTOREN_BINARY};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.working_directory = dir.path();
    options.timeout = std::chrono::seconds(30);
    return options;
}

class PreviewThenRun : public testing::TestWithParam<int> {};

TEST_P(PreviewThenRun, RenamesExactlyWhatThePreviewSaid) {
    // The seed alone drives the random choices, so a failing seed can be run again by itself.
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    e2e::TempDir dir, outside;
    no_loss::fill_random_directory(dir.path(), outside.path(),
                                   1 + std::uniform_int_distribution<int>(0, kMostEntries - 1)(random), random);
    const no_loss::Census before = no_loss::take_census(dir.path());

    e2e::Options preview_options = options_in(dir, {"-n"});
    // With both streams sent to files, whatever still reaches the terminal was written to it
    // directly, and the check on output below catches it.
    preview_options.stdout_to = e2e::Stream::file;
    preview_options.stderr_to = e2e::Stream::file;
    const e2e::Result preview = e2e::run(preview_options);
    ASSERT_TRUE(preview.exited && preview.exit_status == 0) << "signal " << preview.signal;
    EXPECT_EQ(preview.stderr_bytes, "");
    EXPECT_EQ(preview.output, "") << "the preview wrote to the terminal";
    // This stops the test on a difference, because `before` also serves as the starting point of
    // the real run below.
    ASSERT_TRUE(no_loss::take_census(dir.path()) == before) << "the preview changed the directory";

    std::size_t counted = 0;
    const std::multiset<std::string> said = previewed_renames(preview.stdout_bytes, counted);
    // Compares the program's own total with the lines read as renames; a missing summary leaves
    // the count at 0.
    EXPECT_EQ(counted, said.size()) << preview.stdout_bytes;

    const e2e::Result run = e2e::run(options_in(dir, {}));
    ASSERT_TRUE(run.exited && run.exit_status == 0) << "signal " << run.signal;
    // The census is taken only after the run has ended, when no rename is still to come.
    const std::multiset<std::string> done = renames_done(before, no_loss::take_census(dir.path()));
    EXPECT_EQ(said, done) << "preview:\n" << e2e::printable(preview.stdout_bytes);
}

// Range leaves out its end, so 40 seeds need an end of 41 to run 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, PreviewThenRun, testing::Range(1, seed_count() + 1));

}  // namespace
