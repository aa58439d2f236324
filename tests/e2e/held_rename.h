// The run held at its first rename by the preloaded hold_first_rename library, until a key comes:
// a test then acts at a known moment, with the listing on the screen and every rename to come,
// however slow the machine.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace e2e {

class HeldRename {
public:
    // Preloads the hold into the program that `options` start.
    explicit HeldRename(Options& options) {
        options.environment.push_back(std::string("LD_PRELOAD=") + HOLD_FIRST_RENAME);
        options.environment.push_back("FOTOREN_TEST_HELD=" + file());
    }

    // Whether the program holds within 10 s. The terminal goes on answering meanwhile: the hold
    // waits for its answer.
    bool wait(Session& session) const {
        for (int i = 0; i < 1000 && !std::filesystem::exists(file()); ++i) session.pump(std::chrono::milliseconds(10));
        return std::filesystem::exists(file());
    }

private:
    std::string file() const { return (scratch_.path() / "held").string(); }

    TempDir scratch_;
};

}  // namespace e2e
