// Runs a command on a fresh pseudo-terminal whose other end is read as fast as it comes, the
// way a fast terminal drains it, and answers the cursor position query.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct PtyRun {
    std::vector<std::string> argv;
    std::filesystem::path directory;
    std::filesystem::path input;  // standard input from this file; the terminal when empty
    int rows = 24, cols = 80;
};

struct PtyResult {
    double ms = 0;          // wall time from start to exit
    double cpu_ms = 0;      // the command's user and system time: steadier than wall time on a busy machine
    std::size_t bytes = 0;  // bytes the terminal received
    long peak_rss_kib = 0;  // the command's peak resident size, its own alone (see peak_rss.c)
    bool exited_cleanly = false;
};

PtyResult run_in_pty(const PtyRun& run);

}  // namespace bench
