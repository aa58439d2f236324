// The Windows build under Wine: runs from the bottom row of screen buffers of different heights,
// timed by the Windows test driver inside Wine.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct WineSetup {
    std::filesystem::path tools;        // holds wine-env
    std::filesystem::path windows_build;  // holds fotoren.exe and tests/win/{launcher,driver}.exe
    std::filesystem::path program;      // the fotoren.exe to time
    std::filesystem::path work;         // prefix, cases and dumps
};

// What stands in the way of a Wine run; empty when nothing does.
std::string wine_problem(const WineSetup& setup);

struct WineCase {
    std::string name;
    // Buffer rows; 80 columns, every row but the last holding a line of earlier output, a 25-row
    // window at the bottom and the cursor at the start of the last row.
    int rows = 300;
    int files = 0;
};

// Every case run `rounds` times, the rounds interleaved, in one Wine session: each case's run
// times in milliseconds, by name.
std::map<std::string, std::vector<double>> time_under_wine(const WineSetup& setup, const std::vector<WineCase>& cases,
                                                           int rounds);

}  // namespace bench
