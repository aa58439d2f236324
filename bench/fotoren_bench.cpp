// fotoren-bench [--fotoren PATH] [--before PATH] [--names N,N...] [--fotoren-exe PATH] [--windows]:
// fotoren (and another build of it, given with --before), on 20,000, 100,000 and 1,000,000 names
// or those given with --names, beside the renamers it is measured against and the floor under
// them, on tmpfs, each in a drained pseudo-terminal; what its journal adds; its time per printed
// line on a short and a tall terminal; the console writer alone; and the Windows build under
// Wine, alone and beside its Windows peers (only these with --windows).
// Every figure is the median of several rounds, the tools of a round run one after another; CPU
// time (user and system) is given beside wall time, as it varies less on a machine shared with
// others.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/screen/writer.h"
#include "pictures.h"
#include "pty_run.h"
#include "wine_figures.h"

namespace {

namespace fs = std::filesystem;
using bench::PtyResult;
using bench::PtyRun;

// Five at every size: with three, one slow round of a tool decided its figure at a million names.
constexpr int kRounds = 5;

struct Tool {
    std::string name;
    std::vector<std::string> argv;
    bool names_on_input = false;  // takes the names on standard input instead of listing them
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Measured {
    double ms = 0;
    double cpu_ms = 0;
    double bytes = 0;
    double rss_kib = 0;
    bool ok = true;
};

// Each tool kRounds times over fresh directories of `count` pictures, the rounds interleaved.
std::vector<Measured> measure(const std::vector<Tool>& tools, int count, const fs::path& work, int rows = 24) {
    std::vector<std::vector<PtyResult>> runs(tools.size());
    const fs::path dir = work / "pictures", names_file = work / "names.txt";
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t t = 0; t < tools.size(); ++t) {
            const std::vector<std::string> names = bench::make_pictures(dir, count);
            PtyRun run{tools[t].argv, dir, {}, rows, 80};
            if (tools[t].names_on_input) {
                std::ofstream list(names_file);
                for (const std::string& name : names) list << name << '\n';
                run.input = names_file;
            }
            runs[t].push_back(bench::run_in_pty(run));
        }
    }
    std::vector<Measured> out;
    for (const std::vector<PtyResult>& r : runs) {
        std::vector<double> ms, cpu_ms, bytes, rss;
        bool ok = true;
        for (const PtyResult& one : r) {
            ms.push_back(one.ms);
            cpu_ms.push_back(one.cpu_ms);
            bytes.push_back(static_cast<double>(one.bytes));
            rss.push_back(static_cast<double>(one.peak_rss_kib));
            ok = ok && one.exited_cleanly;
        }
        out.push_back(Measured{median(ms), median(cpu_ms), median(bytes), median(rss), ok});
    }
    fs::remove_all(dir);
    return out;
}

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The tools in `tools` up to `floors`, then the floor's two loops apart and in one.
void side_by_side(const std::vector<Tool>& tools, std::size_t floors, const std::vector<int>& counts,
                  const fs::path& work, long fotoren_idle_rss_kib) {
    for (int count : counts) {
        const std::vector<Measured> m = measure(tools, count, work);
        std::printf("\n%d names, tmpfs, drained 80x24 pseudo-terminal, median of %d interleaved rounds\n", count,
                    kRounds);
        std::printf("%-26s %10s %7s %10s %7s %12s %10s\n", "tool", "wall ms", "ratio", "CPU ms", "ratio", "bytes sent",
                    "peak RSS");
        for (std::size_t t = 0; t < tools.size(); ++t)
            std::printf("%-26s %10.1f %7.2f %10.1f %7.2f %12.0f %7.1f MiB%s\n", tools[t].name.c_str(), m[t].ms,
                        m[t].ms / m[0].ms, m[t].cpu_ms, m[t].cpu_ms / m[0].cpu_ms, m[t].bytes, m[t].rss_kib / 1024,
                        m[t].ok ? "" : "  (failed)");
        const double floor_ms = m[floors].ms + m[floors + 1].ms, floor_cpu_ms = m[floors].cpu_ms + m[floors + 1].cpu_ms;
        std::printf("fotoren over the floor (both loops together): %.2f us wall, %.2f us CPU per name\n",
                    (m[0].ms - floor_ms) * 1000 / count, (m[0].cpu_ms - floor_cpu_ms) * 1000 / count);
        const Measured& interleaved = m[floors + 2];
        std::printf("fotoren over the floor (a write and a rename in one loop): %.2f us wall, %.2f us CPU per name\n",
                    (m[0].ms - interleaved.ms) * 1000 / count, (m[0].cpu_ms - interleaved.cpu_ms) * 1000 / count);
        const double names_bytes = 19.0 * count, growth_kib = m[0].rss_kib - static_cast<double>(fotoren_idle_rss_kib);
        std::printf(
            "fotoren's peak RSS above its idle %.1f MiB: %.1f MiB, %.2fx the names' bytes (bound: 2 x %.1f MiB + 2 MiB = %.1f MiB)\n",
            static_cast<double>(fotoren_idle_rss_kib) / 1024, growth_kib / 1024, growth_kib * 1024 / names_bytes,
            names_bytes / 1048576, (2 * names_bytes + 2 * 1048576) / 1048576);
    }
}

void bytes_for_printed_text(const Tool& fotoren, const fs::path& work) {
    const int count = 1000;
    const Measured m = measure({fotoren}, count, work)[0];
    const double text = static_cast<double>(bench::printed_bytes(count));
    std::printf("\nbytes the terminal receives for %d names: %.0f for %.0f bytes of printed text (%.3fx)\n", count,
                m.bytes, text, m.bytes / text);
}

// The same run with its journal and without one (no state folder to write it to).
void journal_cost(const std::string& fotoren, const fs::path& work) {
    const int count = 20000;
    const std::vector<Tool> runs = {{"with the journal", {"env", fotoren}},
                                    {"without (no home)", {"env", "-u", "XDG_STATE_HOME", "-u", "HOME", fotoren}}};
    const std::vector<Measured> m = measure(runs, count, work);
    std::printf(
        "\nfotoren's journal, %d names, tmpfs, drained 80x24 pseudo-terminal, median of %d interleaved rounds\n", count,
        kRounds);
    std::printf("%-26s %10s %10s\n", "run", "wall ms", "CPU ms");
    for (std::size_t r = 0; r < runs.size(); ++r)
        std::printf("%-26s %10.1f %10.1f%s\n", runs[r].name.c_str(), m[r].ms, m[r].cpu_ms, m[r].ok ? "" : "  (failed)");
    std::printf("the journal adds %+.1f%% wall time, %+.1f%% CPU time\n", 100 * (m[0].ms / m[1].ms - 1),
                100 * (m[0].cpu_ms / m[1].cpu_ms - 1));
}

void per_line_on_short_and_tall(const Tool& fotoren, const fs::path& work) {
    const int count = 20000;
    const double lines = 2.0 * count + 7;
    std::printf("\nfotoren, %d names (%.0f lines), time per printed line\n", count, lines);
    std::printf("%-12s %12s %12s\n", "terminal", "us/line", "vs 80x24");
    double short_us = 0;
    for (int rows : {24, 500}) {
        const double us = measure({fotoren}, count, work, rows)[0].ms * 1000 / lines;
        if (rows == 24) short_us = us;
        std::printf("80x%-9d %12.2f %12.2f\n", rows, us, us / short_us);
    }
}

// Counts what the writer hands its device; the device scrolls as a terminal does.
class CountingDevice final : public console::Device {
public:
    explicit CountingDevice(int rows) : rows_(rows) {}
    std::size_t cells = 0, writes = 0;
    bool query(console::DeviceState& s) override {
        s = console::DeviceState{rows_, 80, {rows_ - 1, 0}, {0, 0, rows_ - 1, 79}};
        return true;
    }
    ReadBack read_back(console::Rect&, std::vector<console::DeviceCell>&) override { return ReadBack::unknown; }
    void put(int, int, const console::DeviceCell*, int count) override { cells += static_cast<std::size_t>(count); }
    bool scroll_up(int, console::DeviceCell) override { return true; }
    void move_cursor(console::Point) override {}
    void set_cursor_shape(console::CursorShape) override {}
    void beep() override {}
    console::KeyEvent read_key() override { return {}; }
    void send() override { ++writes; }
    void release() override {}

private:
    int rows_;
};

// The rename lines as the run prints them, at the bottom row, with the run's sync point.
void writer_at_bottom(int rows, int lines) {
    auto owned = std::make_unique<CountingDevice>(rows);
    CountingDevice* device = owned.get();
    console::Writer writer(std::move(owned));
    writer.set_deferred(true);
    device->cells = device->writes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) {
        writer.write("\r\n");
        writer.write("FOTOS_12_345678.JPG", console::Writer::ControlBytes::shown);
        writer.write(" -> ", console::Writer::ControlBytes::shown);
        writer.write("12345678.JPG", console::Writer::ControlBytes::shown);
        writer.send();
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / lines;
    std::printf("80x%-9d %10.3f %14.1f %14.2f\n", rows, us, static_cast<double>(device->cells) / lines,
                static_cast<double>(device->writes) / lines);
}

void wine_figures(const bench::WineSetup& setup) {
    std::printf(
        "\nWindows build under Wine, from the bottom row of an 80-column buffer full of earlier output, median of %d rounds\n",
        kRounds);
    const std::string problem = bench::wine_problem(setup);
    if (!problem.empty()) {
        std::printf("skipped: %s\n", problem.c_str());
        return;
    }
    const int files = 1000;  // enough lines that a busy machine moves the median little
    std::vector<bench::WineCase> cases;
    for (int rows : {300, 9001})
        for (int count : {0, files}) cases.push_back({std::to_string(rows) + "-" + std::to_string(count), rows, count});
    auto times = bench::time_under_wine(setup, cases, kRounds);
    std::printf("%-12s %12s %12s %12s %12s\n", "buffer", "0 names ms", "1000 names ms", "ms/line", "vs 300 rows");
    double short_per_line = 0;
    for (int rows : {300, 9001}) {
        const double idle = median(times[std::to_string(rows) + "-0"]);
        const double run = median(times[std::to_string(rows) + "-" + std::to_string(files)]);
        const double per_line = (run - idle) / (2.0 * files);
        if (rows == 300) short_per_line = per_line;
        std::printf("80x%-9d %12.1f %12.1f %12.3f %12.2f\n", rows, idle, run, per_line, per_line / short_per_line);
    }
}

// fotoren.exe beside a minimal Win32 renamer and a cmd loop of `ren`, in the two kinds of console
// a Windows user meets: the classic one (here without a window) and a pseudoconsole, as terminal
// programs host console programs.
void wine_peers(const bench::WineSetup& setup) {
    const int files = 1000;
    std::printf("\nWindows peers under Wine, %d names, median of %d interleaved rounds\n", files, kRounds);
    const std::string problem = bench::peers_problem(setup);
    if (!problem.empty()) {
        std::printf("skipped: %s\n", problem.c_str());
        return;
    }
    const std::vector<bench::WinePeer> peers = {
        {"fotoren.exe", "#"},
        {"minimal Win32 program", "@\\bench\\minimal-renamer-win32.exe"},
        {"cmd ren loop", "cmd /c %\\ren_loop.cmd"},
    };
    const bench::PeerTimes times = bench::time_peers_under_wine(setup, peers, files, kRounds);
    std::printf("%-24s %16s %7s %16s %7s\n", "tool", "hidden console ms", "ratio", "pseudoconsole ms", "ratio");
    const double hidden_base = median(times.hidden_console.count(peers[0].name) ? times.hidden_console.at(peers[0].name)
                                                                                : std::vector<double>{});
    const double pseudo_base = median(times.pseudoconsole.count(peers[0].name) ? times.pseudoconsole.at(peers[0].name)
                                                                               : std::vector<double>{});
    for (const bench::WinePeer& peer : peers) {
        const auto hidden = times.hidden_console.find(peer.name);
        const auto pseudo = times.pseudoconsole.find(peer.name);
        const double h = hidden == times.hidden_console.end() ? 0 : median(hidden->second);
        const double p = pseudo == times.pseudoconsole.end() ? 0 : median(pseudo->second);
        std::printf("%-24s %16.1f %7.2f %16.1f %7.2f\n", peer.name.c_str(), h, hidden_base > 0 ? h / hidden_base : 0, p,
                    pseudo_base > 0 ? p / pseudo_base : 0);
    }
}

std::string option(int argc, char** argv, const char* name, const std::string& fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
}

std::vector<int> counts_option(int argc, char** argv) {
    std::vector<int> counts;
    const std::string given = option(argc, argv, "--names", "20000,100000,1000000");
    for (std::size_t at = 0; at < given.size();) {
        std::size_t end = given.find(',', at);
        if (end == std::string::npos) end = given.size();
        counts.push_back(std::atoi(given.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known, also into a file
    const std::string fotoren = fs::absolute(option(argc, argv, "--fotoren", FOTOREN_BINARY)).string();
    // A folder of this run's own: two benches at once must not rename each other's pictures.
    const fs::path work = (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                          ("fotoren-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    // The runs' journals go with the rest of the work.
    setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);

    const bench::WineSetup wine{FOTOREN_TOOLS, FOTOREN_WINDOWS_BUILD,
                                option(argc, argv, "--fotoren-exe", FOTOREN_WINDOWS_BUILD "/fotoren.exe"),
                                FOTOREN_BENCH_WORK};
    if (argc > 1 && std::strcmp(argv[argc - 1], "--windows") == 0) {
        wine_figures(wine);
        wine_peers(wine);
        return 0;
    }

    std::vector<Tool> tools = {{"fotoren", {fotoren}}};
    if (const std::string before = option(argc, argv, "--before", ""); !before.empty())
        tools.push_back({"fotoren before", {fs::absolute(before).string()}});
    tools.push_back({"minimal C program", {MINIMAL_RENAMER}});
    if (installed("mmv"))
        tools.push_back({"mmv -v", {"mmv", "-v", "?????????*.JPG", "#7#8#10.JPG"}});
    else
        std::printf("mmv is not installed: left out (make bench installs it)\n");
    if (installed("rename"))
        tools.push_back({"rename -v (names on input)", {"rename", "-v", "s/^.{6}(.{0,2}).?(.{0,10}).*$/$1$2/s"}, true});
    else
        std::printf("rename is not installed: left out (make bench installs it)\n");
    const std::size_t floors = tools.size();
    tools.push_back({"floor: renameat2 alone", {RENAMER_FLOOR, "rename"}, true});
    tools.push_back({"floor: a write per name", {RENAMER_FLOOR, "write"}, true});
    tools.push_back({"floor: both in one loop", {RENAMER_FLOOR, "both"}, true});

    const long idle_rss = static_cast<long>(measure({tools[0]}, 0, work)[0].rss_kib);
    side_by_side(tools, floors, counts_option(argc, argv), work, idle_rss);
    journal_cost(fotoren, work);
    bytes_for_printed_text(tools[0], work);
    per_line_on_short_and_tall(tools[0], work);

    std::printf("\nconsole writer alone, one rename line at the bottom row, 20000 lines\n");
    std::printf("%-12s %10s %14s %14s\n", "screen", "us/line", "cells/line", "writes/line");
    for (int rows : {24, 500, 9001}) writer_at_bottom(rows, 20000);

    wine_figures(wine);
    wine_peers(wine);
    fs::remove_all(work);
    return 0;
}
