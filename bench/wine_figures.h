// The Windows build under Wine: runs from the bottom row of screen buffers of different heights,
// timed by the Windows test driver inside Wine.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct WineSetup {
    std::filesystem::path tools;          // holds wine-env
    std::filesystem::path windows_build;  // holds fotoren.exe and tests/win/{launcher,driver}.exe
    std::filesystem::path program;        // the fotoren.exe to time
    std::filesystem::path work;           // prefix, cases and dumps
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

// A renamer set beside fotoren.exe: its name and its command line inside Wine (words without
// quotes or spaces), where "#" stands for the fotoren.exe timed, "@" for the Windows build's
// folder and "%" for the benchmark's work folder.
struct WinePeer {
    std::string name;
    std::string command;
};

// The cmd batch file that renames as fotoren does, one `ren` a name, written into `work`.
void write_ren_loop(const std::filesystem::path& work);

// What stands in the way of timing the peers; empty when nothing does.
std::string peers_problem(const WineSetup& setup);

struct PeerTimes {
    std::map<std::string, std::vector<double>> hidden_console, pseudoconsole;
};

// Every peer `rounds` times over `files` fresh pictures, the rounds interleaved: in a console
// without a window (80 by 300, the cursor on its bottom row) timed by the test driver, and in an
// 80 by 24 pseudoconsole timed by the pseudoconsole runner; milliseconds by peer name.
PeerTimes time_peers_under_wine(const WineSetup& setup, const std::vector<WinePeer>& peers, int files, int rounds);

}  // namespace bench
