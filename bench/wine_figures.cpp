/*
 * Writes a plain-text script of console setups and commands, has the test driver work through it
 * under Wine, and reads the times back from a dump file, in milliseconds by name. Both timing
 * functions clear their folders, make fresh pictures for each run, write the script, remove the
 * old dump, launch and parse. The peers are then timed a second way, with one Wine command per run
 * whose time comes from a report file. A run that leaves no time adds nothing to the result, so a
 * name can have fewer times than rounds or be absent.
 */
#include "wine_figures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pictures.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

// Inside single quotes the shell expands nothing, so backslashes of Windows paths survive. A quote
// in the word closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Wine's drive Z: is by default the root of the Unix file system, so /tmp/a/../b becomes Z:\tmp\b.
// The path is worked out from its text alone and need not exist yet.
std::string windows_path(const fs::path& path) {
    std::string out = "Z:" + fs::absolute(path).lexically_normal().string();
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// A file that cannot be opened gives an empty string, which number_after then reports as -1.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tool and the prefix are quoted here, but `command` goes to the shell as it stands: callers
// quote its words themselves and may add redirections.
int wine_env(const WineSetup& setup, const std::string& command) {
    const std::string line = quoted((setup.tools / "wine-env").string()) + " " +
                             quoted((setup.work / "wineprefix").string()) + " " + command;
    return std::system(line.c_str());
}

}  // namespace

// Reports the first obstacle found, Wine itself before the programs.
std::string wine_problem(const WineSetup& setup) {
    if (std::system("command -v wine >/dev/null 2>&1") != 0) return "wine is not installed (make deps-windows)";
    for (const fs::path& needed :
         {setup.program, setup.windows_build / "tests/win/launcher.exe", setup.windows_build / "tests/win/driver.exe"})
        if (!fs::exists(needed)) return needed.string() + " is missing (make windows)";
    return "";
}

std::map<std::string, std::vector<double>> time_under_wine(const WineSetup& setup, const std::vector<WineCase>& cases,
                                                           int rounds) {
    const fs::path folders = setup.work / "cases";
    fs::remove_all(folders);
    std::string script;
    // The rounds are the outer loop, so cases a and b over two rounds run as a, b, a, b, and a
    // slow spell of the machine does not fall on one case alone.
    for (int round = 0; round < rounds; ++round) {
        for (const WineCase& c : cases) {
            // The round in the folder's name keeps pictures already renamed in one round out of
            // the next: case "tall" in round 1 works in cases/tall-1.
            const fs::path dir = folders / (c.name + "-" + std::to_string(round));
            make_pictures(dir, c.files);
            // The second number after "window" is the height, the first its top row: 300 rows give
            // "window 275 25", rows 275 to 299. A buffer needs at least 25 rows, or the top would
            // be negative.
            script += "case " + c.name + "\nsize 80 " + std::to_string(c.rows) + "\nwindow " +
                      std::to_string(c.rows - 25) + " 25\n";
            // Stops one row short, as the last row is the cursor's: with 300 rows, text goes to
            // rows 0 to 298.
            for (int row = 0; row + 1 < c.rows; ++row)
                script += "text " + std::to_string(row) + " 0 07 earlier output, line " + std::to_string(row) + "\n";
            script += "cursor " + std::to_string(c.rows - 1) + " 0\ndir " + windows_path(dir) + "\nrun \"" +
                      windows_path(setup.program) + "\"\n";
        }
    }
    const fs::path script_file = setup.work / "cases.txt", dumps = setup.work / "dumps.txt";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before Wine reads it.
    std::ofstream(script_file, std::ios::binary) << script;
    // Without this, a launch that fails would return the times of an earlier run.
    fs::remove(dumps);
    wine_env(setup, "wine " + quoted((setup.windows_build / "tests/win/launcher.exe").string()) + " " +
                        quoted(windows_path(setup.windows_build / "tests/win/driver.exe")) + " " +
                        quoted(windows_path(script_file)) + " " + quoted(windows_path(dumps)) + " >" +
                        quoted((setup.work / "wine.log").string()) + " 2>&1");
    // Waits until the Wine server has ended, so that the dump is read and the folders are removed
    // only after the programs in this prefix are done.
    wine_env(setup, "wineserver -w");

    std::map<std::string, std::vector<double>> times;
    std::ifstream in(dumps);
    std::string line, name;
    // A "case" line names the "time" lines after it: "case tall" followed by "time 41.5" adds 41.5
    // under "tall". Other lines are skipped.
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) == 0) name = line.substr(5);
        if (line.rfind("time ", 0) == 0) times[name].push_back(std::stod(line.substr(5)));
    }
    fs::remove_all(folders);
    return times;
}

namespace {

// The peer's command with its placeholders filled in.
std::string command_of(const WineSetup& setup, const WinePeer& peer) {
    // Goes over the template once, so a "#", "@" or "%" inside a path filled in is not replaced in
    // turn.
    std::string command;
    for (char c : peer.command) {
        if (c == '#')
            command += windows_path(setup.program);
        else if (c == '@')
            command += windows_path(setup.windows_build);
        else if (c == '%')
            command += windows_path(setup.work);
        else
            command += c;
    }
    return command;
}

// With label "ms", the text "ms 12.5" gives 12.5. A missing label gives -1, which no measured time
// can be; a label followed by no number makes std::stod throw.
double number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label + " ");
    return at == std::string::npos ? -1 : std::stod(text.substr(at + label.size() + 1));
}

}  // namespace

// The new name is two characters from offset 6 and ten from offset 9: ABCDEF12-345678.JPG becomes
// 12345678.JPG. The subroutine is needed because cmd expands %old% in a loop body once, before the
// loop runs.
void write_ren_loop(const fs::path& work) {
    std::ofstream(work / "ren_loop.cmd", std::ios::binary)
        << "@echo off\r\n"
           "for /f \"delims=\" %%f in ('dir /b /a-d *.JPG') do call :rename \"%%f\"\r\n"
           "goto :eof\r\n"
           ":rename\r\n"
           "set \"old=%~1\"\r\n"
           "set \"new=%old:~6,2%%old:~9,10%\"\r\n"
           "echo %old% -^> %new%\r\n"
           "ren \"%old%\" \"%new%\"\r\n"
           "goto :eof\r\n";
}

std::string peers_problem(const WineSetup& setup) {
    const std::string problem = wine_problem(setup);
    if (!problem.empty()) return problem;
    for (const fs::path& needed : {setup.windows_build / "tests/win/pseudo_console.exe",
                                   setup.windows_build / "bench/minimal-renamer-win32.exe"})
        if (!fs::exists(needed)) return needed.string() + " is missing (make windows)";
    return "";
}

PeerTimes time_peers_under_wine(const WineSetup& setup, const std::vector<WinePeer>& peers, int files, int rounds) {
    PeerTimes times;
    const fs::path folders = setup.work / "peers";
    fs::remove_all(folders);
    fs::create_directories(folders);
    // Written before any peer starts; a peer's command can reach it through "%".
    write_ren_loop(setup.work);
    constexpr int kRows = 300;

    std::string script;
    for (int round = 0; round < rounds; ++round)
        for (const WinePeer& peer : peers) {
            const fs::path dir = folders / ("hidden-" + std::to_string(round) + "-" + peer.name);
            make_pictures(dir, files);
            script += "case " + peer.name + "\nsize 80 " + std::to_string(kRows) + "\nwindow " +
                      std::to_string(kRows - 25) + " 25\ncursor " + std::to_string(kRows - 1) + " 0\ndir " +
                      windows_path(dir) + "\nrun " + command_of(setup, peer) + "\n";
        }
    const fs::path script_file = setup.work / "peers.txt", dumps = setup.work / "peer-dumps.txt";
    std::ofstream(script_file, std::ios::binary) << script;
    fs::remove(dumps);
    wine_env(setup, "wine " + quoted((setup.windows_build / "tests/win/launcher.exe").string()) + " " +
                        quoted(windows_path(setup.windows_build / "tests/win/driver.exe")) + " " +
                        quoted(windows_path(script_file)) + " " + quoted(windows_path(dumps)) + " >/dev/null 2>&1");
    std::ifstream in(dumps);
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) == 0) name = line.substr(5);
        if (line.rfind("time ", 0) == 0) times.hidden_console[name].push_back(std::stod(line.substr(5)));
    }

    for (int round = 0; round < rounds; ++round)
        for (const WinePeer& peer : peers) {
            const fs::path dir = folders / ("pseudo-" + std::to_string(round) + "-" + peer.name);
            const fs::path report = setup.work / "pseudo-report.txt";
            make_pictures(dir, files);
            // All runs share this report file. Once it is removed, a run that writes none yields
            // -1 and is left out, instead of counting the previous peer's time again.
            fs::remove(report);
            std::string command = "wine " + quoted((setup.windows_build / "tests/win/pseudo_console.exe").string()) +
                                  " " + quoted("dir=" + windows_path(dir)) + " " +
                                  quoted("report=" + windows_path(report)) + " --";
            // Splits at white space only, so the paths filled in must have no spaces either.
            std::istringstream words(command_of(setup, peer));
            // The qualified name matters: where <iomanip> is included, argument-dependent lookup
            // would prefer std::quoted for this non-const string, and that one writes double
            // quotes.
            for (std::string word; words >> word;) command += " " + bench::quoted(word);
            wine_env(setup, command + " >/dev/null 2>&1");
            const double ms = number_after(read_text(report), "ms");
            if (ms >= 0) times.pseudoconsole[peer.name].push_back(ms);
        }
    fs::remove_all(folders);
    return times;
}

}  // namespace bench
