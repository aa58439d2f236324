// The no-loss suite: the real program over random directories, on file systems that take each
// rename fallback, some runs killed at a random moment. Whatever happens, no entry is lost and
// each keeps its old name or gets its new one; and `fotoren --undo` after a kill puts every name
// back. FOTOREN_SEEDS sets the number of seeds (the undo takes half as many).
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

// The real program over a random directory, on a file system that takes a random fallback of
// the rename, killed at a random moment or (when `kill` is false) half the time let finish.
struct RandomRun {
    no_loss::RunConditions conditions;
    std::vector<std::string> environment;  // of the program: the file system's refusals
    e2e::Result result;
};

RandomRun run_at_random(std::mt19937& random, const std::filesystem::path& dir, std::size_t entries, bool kill) {
    RandomRun run;
    const int file_system = pick(random, 3);  // as it comes, without RENAME_NOREPLACE, without links too
    run.conditions.link_fallback = file_system >= 1;
    run.conditions.placeholder_fallback = file_system == 2;
    e2e::Options options;
    options.argv = {FOTOREN_BINARY};
    options.working_directory = dir;
    options.rows = 4 + pick(random, 30);
    options.cols = 10 + pick(random, 100);
    options.timeout = std::chrono::seconds(30);
    options.environment.push_back(std::string("LD_PRELOAD=") + REFUSE_LINKS_LIBRARY);
    const bool killed_part_way = pick(random, 2) == 0 || kill;
    std::string refused = file_system == 0 ? "" : file_system == 1 ? "noreplace" : "noreplace,link";
    if (killed_part_way) refused += ",slow";  // the steps of a fallback take long enough to be cut between
    options.environment.push_back("FOTOREN_REFUSE=" + refused);
    run.environment = options.environment;

    e2e::Session session(options);
    if (killed_part_way) {
        // After the announcement of a random rename (0: any moment of the start), a little later.
        const std::size_t announced = static_cast<std::size_t>(pick(random, 1 + static_cast<int>(entries) / 4));
        const auto later = std::chrono::milliseconds(pick(random, kMostDelayMs + 1));
        session.wait_until([&](const e2e::Screen&) { return e2e::count_announced(session.output()) >= announced; },
                           std::chrono::seconds(10));
        session.wait_until([](const e2e::Screen&) { return false; }, later);
        run.conditions.killed = session.send_signal(SIGKILL);
    }
    run.result = session.finish();
    return run;
}

class NoLoss : public testing::TestWithParam<int> {};

TEST_P(NoLoss, EveryEntryKeepsItsOldNameOrGetsItsNewOne) {
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    e2e::TempDir dir, outside;
    no_loss::fill_random_directory(dir.path(), outside.path(), 1 + pick(random, kMostEntries), random);
    const no_loss::Census before = no_loss::take_census(dir.path());
    const no_loss::Census outside_before = no_loss::take_census(outside.path());

    const RandomRun run = run_at_random(random, dir.path(), before.size(), false);

    EXPECT_FALSE(run.result.timed_out);
    if (!run.conditions.killed) {
        EXPECT_TRUE(run.result.exited && run.result.exit_status == 0) << "signal " << run.result.signal;
    }
    for (const std::string& loss : no_loss::losses(before, no_loss::take_census(dir.path()), run.conditions))
        ADD_FAILURE() << loss;
    EXPECT_TRUE(no_loss::losses(outside_before, no_loss::take_census(outside.path()), {}).empty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoLoss, testing::Range(1, seed_count() + 1));

// A run killed with SIGKILL at a random moment, then `fotoren --undo` on the same file system:
// every entry is back under exactly the names it had, with its contents, and nothing else is
// there. Killed before its journal was written, the run renamed nothing, and the undo finds no
// journal.
class UndoAfterKill : public testing::TestWithParam<int> {};

TEST_P(UndoAfterKill, PutsEveryNameBack) {
    std::mt19937 random(static_cast<unsigned>(GetParam()) + 100000);  // other directories than NoLoss's
    e2e::TempDir dir, outside;
    no_loss::fill_random_directory(dir.path(), outside.path(), 1 + pick(random, kMostEntries), random);
    const no_loss::Census before = no_loss::take_census(dir.path());
    const RandomRun run = run_at_random(random, dir.path(), before.size(), true);
    ASSERT_FALSE(run.result.timed_out);

    e2e::Options undo;
    undo.argv = {FOTOREN_BINARY, "--undo"};
    undo.working_directory = dir.path();
    undo.environment = run.environment;
    undo.stdout_to = e2e::Stream::file;
    undo.stderr_to = e2e::Stream::file;
    const e2e::Result undone = e2e::run(undo);

    EXPECT_TRUE(undone.exited);
    if (undone.exit_status != 0) {
        EXPECT_TRUE(undone.stderr_bytes.starts_with("fotoren: no journal of a run in ")) << undone.stderr_bytes;
    }
    const no_loss::Census after = no_loss::take_census(dir.path());
    for (const auto& [inode, item] : before) {
        const auto now = after.find(inode);
        if (now == after.end())
            ADD_FAILURE() << e2e::printable(*item.names.begin()) << " is gone";
        else if (!(now->second == item))
            ADD_FAILURE() << e2e::printable(*item.names.begin()) << " is now "
                          << e2e::printable(*now->second.names.begin());
    }
    for (const auto& [inode, item] : after)
        if (!before.contains(inode)) ADD_FAILURE() << "new entry " << e2e::printable(*item.names.begin());
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoAfterKill, testing::Range(1, seed_count() / 2 + 1));

}  // namespace
