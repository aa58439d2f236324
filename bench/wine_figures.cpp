#include "wine_figures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pictures.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string windows_path(const fs::path& path) {
    std::string out = "Z:" + fs::absolute(path).lexically_normal().string();
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

int wine_env(const WineSetup& setup, const std::string& command) {
    const std::string line = quoted((setup.tools / "wine-env").string()) + " " +
                             quoted((setup.work / "wineprefix").string()) + " " + command;
    return std::system(line.c_str());
}

}  // namespace

std::string wine_problem(const WineSetup& setup) {
    if (std::system("command -v wine >/dev/null 2>&1") != 0) return "wine is not installed (make deps-windows)";
    for (const fs::path& needed : {setup.program, setup.windows_build / "tests/win/launcher.exe",
                                   setup.windows_build / "tests/win/driver.exe"})
        if (!fs::exists(needed)) return needed.string() + " is missing (make windows)";
    return "";
}

std::map<std::string, std::vector<double>> time_under_wine(const WineSetup& setup, const std::vector<WineCase>& cases,
                                                           int rounds) {
    const fs::path folders = setup.work / "cases";
    fs::remove_all(folders);
    std::string script;
    for (int round = 0; round < rounds; ++round) {
        for (const WineCase& c : cases) {
            const fs::path dir = folders / (c.name + "-" + std::to_string(round));
            make_pictures(dir, c.files);
            script += "case " + c.name + "\nsize 80 " + std::to_string(c.rows) + "\nwindow " +
                      std::to_string(c.rows - 25) + " 25\n";
            for (int row = 0; row + 1 < c.rows; ++row)
                script += "text " + std::to_string(row) + " 0 07 earlier output, line " + std::to_string(row) + "\n";
            script += "cursor " + std::to_string(c.rows - 1) + " 0\ndir " + windows_path(dir) + "\nrun \"" +
                      windows_path(setup.program) + "\"\n";
        }
    }
    const fs::path script_file = setup.work / "cases.txt", dumps = setup.work / "dumps.txt";
    std::ofstream(script_file, std::ios::binary) << script;
    fs::remove(dumps);
    wine_env(setup, "wine " + quoted((setup.windows_build / "tests/win/launcher.exe").string()) + " " +
                        quoted(windows_path(setup.windows_build / "tests/win/driver.exe")) + " " +
                        quoted(windows_path(script_file)) + " " + quoted(windows_path(dumps)) + " >" +
                        quoted((setup.work / "wine.log").string()) + " 2>&1");
    wine_env(setup, "wineserver -w");

    std::map<std::string, std::vector<double>> times;
    std::ifstream in(dumps);
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) == 0) name = line.substr(5);
        if (line.rfind("time ", 0) == 0) times[name].push_back(std::stod(line.substr(5)));
    }
    fs::remove_all(folders);
    return times;
}

}  // namespace bench
