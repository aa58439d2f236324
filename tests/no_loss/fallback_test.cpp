// The rename's fallbacks, each on a file system that refuses what comes before it (through the
// preloaded library): a hard link where RENAME_NOREPLACE is refused, a placeholder reserved
// with O_CREAT|O_EXCL where links are refused too. None of them ever replaces an entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // name, contents

struct FallbackCase {
    const char* label;
    const char* refused;
    Files before;
    Files after;
};
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.label; }

class Fallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(Fallback, RenamesWithoutEverReplacing) {
    const FallbackCase& c = GetParam();
    e2e::TempDir dir;
    for (const auto& [name, contents] : c.before) dir.write(name, contents);
    e2e::Options options;
    options.argv = {FOTOREN_BINARY};
    options.working_directory = dir.path();
    options.environment.push_back(std::string("LD_PRELOAD=") + REFUSE_LINKS_LIBRARY);
    options.environment.push_back(std::string("FOTOREN_REFUSE=") + c.refused);

    e2e::Result result = e2e::run(options);

    EXPECT_TRUE(result.exited && result.exit_status == 0) << "signal " << result.signal;
    Files after;
    for (const std::string& name : dir.names()) after.emplace_back(name, dir.read(name));
    EXPECT_EQ(after, c.after);
}

const Files kTwoPictures = {{"FOTOS_12_345678.JPG", "first"}, {"IMG_0001.JPG", "second"}};
const Files kTwoRenamed = {{"01JPG", "second"}, {"12345678.JPG", "first"}};
const Files kTargetTaken = {{"01JPG", "already here"}, {"IMG_0001.JPG", "picture"}};

INSTANTIATE_TEST_SUITE_P(
    FileSystems, Fallback,
    testing::Values(FallbackCase{"EverythingAllowed", "", kTwoPictures, kTwoRenamed},
                    FallbackCase{"NoReplaceRefusedTakesALink", "noreplace", kTwoPictures, kTwoRenamed},
                    FallbackCase{"LinksRefusedTooTakeAPlaceholder", "noreplace,link", kTwoPictures, kTwoRenamed},
                    FallbackCase{"LinkNeverReplaces", "noreplace", kTargetTaken, kTargetTaken},
                    FallbackCase{"PlaceholderNeverReplaces", "noreplace,link", kTargetTaken, kTargetTaken},
                    // The placeholder is removed again when the rename over it fails.
                    FallbackCase{"RenameRefusedLeavesNoPlaceholder",
                                 "noreplace,link,rename",
                                 {{"IMG_0001.JPG", "picture"}},
                                 {{"IMG_0001.JPG", "picture"}}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
