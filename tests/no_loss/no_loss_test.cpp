// The no-loss suite: the real program over random directories, on file systems that take each
// rename fallback, some runs killed at a random moment. Whatever happens, no entry is lost and
// each keeps its old name or gets its new one. FOTOREN_SEEDS sets the number of seeds.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"
#include "no_loss/census.h"
#include "no_loss/random_directory.h"

namespace {

constexpr int kSeedsInTheSuite = 60;
constexpr int kMostEntries = 300;
constexpr int kMostDelayMs = 3;

int seed_count() {
    const char* seeds = std::getenv("FOTOREN_SEEDS");
    return seeds && std::atoi(seeds) > 0 ? std::atoi(seeds) : kSeedsInTheSuite;
}

int pick(std::mt19937& random, int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }

class NoLoss : public testing::TestWithParam<int> {};

TEST_P(NoLoss, EveryEntryKeepsItsOldNameOrGetsItsNewOne) {
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    e2e::TempDir dir, outside;
    no_loss::fill_random_directory(dir.path(), outside.path(), 1 + pick(random, kMostEntries), random);
    const no_loss::Census before = no_loss::take_census(dir.path());
    const no_loss::Census outside_before = no_loss::take_census(outside.path());

    no_loss::RunConditions conditions;
    const int file_system = pick(random, 3);  // as it comes, without RENAME_NOREPLACE, without links too
    conditions.link_fallback = file_system >= 1;
    conditions.placeholder_fallback = file_system == 2;
    e2e::Options options;
    options.argv = {FOTOREN_BINARY};
    options.working_directory = dir.path();
    options.rows = 4 + pick(random, 30);
    options.cols = 10 + pick(random, 100);
    options.timeout = std::chrono::seconds(30);
    options.environment.push_back(std::string("LD_PRELOAD=") + REFUSE_LINKS_LIBRARY);
    const bool killed_part_way = pick(random, 2) == 0;
    std::string refused = file_system == 0 ? "" : file_system == 1 ? "noreplace" : "noreplace,link";
    if (killed_part_way) refused += ",slow";  // the steps of a fallback take long enough to be cut between
    options.environment.push_back("FOTOREN_REFUSE=" + refused);

    e2e::Session session(options);
    if (killed_part_way) {
        // After the announcement of a random rename (0: any moment of the start), a little later.
        const std::size_t announced = static_cast<std::size_t>(pick(random, 1 + static_cast<int>(before.size()) / 4));
        const auto later = std::chrono::milliseconds(pick(random, kMostDelayMs + 1));
        session.wait_until([&](const e2e::Screen&) { return e2e::count_announced(session.output()) >= announced; },
                           std::chrono::seconds(10));
        session.wait_until([](const e2e::Screen&) { return false; }, later);
        conditions.killed = session.send_signal(SIGKILL);
    }
    const e2e::Result result = session.finish();

    EXPECT_FALSE(result.timed_out);
    if (!conditions.killed) EXPECT_TRUE(result.exited && result.exit_status == 0) << "signal " << result.signal;
    for (const std::string& loss : no_loss::losses(before, no_loss::take_census(dir.path()), conditions))
        ADD_FAILURE() << loss;
    EXPECT_TRUE(no_loss::losses(outside_before, no_loss::take_census(outside.path()), {}).empty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoLoss, testing::Range(1, seed_count() + 1));

}  // namespace
