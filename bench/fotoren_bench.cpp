// Benchmarks: the whole program in a pseudo-terminal over directories of many pictures, and the
// console writer printing at the bottom row with the terminal's scroll and with a redraw.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct RunResult {
    double ms = 0;
    std::size_t bytes = 0;
};

// Runs `program` in `dir` on a new 80x24 pseudo-terminal, answering its cursor query.
RunResult run_in_pty(const std::string& program, const fs::path& dir) {
    int master;
    winsize ws{24, 80, 0, 0};
    auto start = Clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    RunResult result;
    char buffer[65536];
    for (;;) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 5000) <= 0) break;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        result.bytes += static_cast<std::size_t>(n);
        if (std::string_view(buffer, static_cast<std::size_t>(n)).find("\x1b[6n") != std::string_view::npos)
            (void)!write(master, "\x1b[24;1R", 7);
    }
    int status;
    waitpid(pid, &status, 0);
    result.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    close(master);
    return result;
}

// Makes `count` pictures with 19-character names; returns the bytes of text the run prints.
std::size_t make_pictures(const fs::path& dir, int count) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::size_t text = 2 + 1 + 2 + 26 + 2 + 32 + 2 + 33 + 2 + 1 + 2 + 1;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "FOTOS_%02d_%06d.JPG", i % 100, i);
        std::ofstream(dir / name) << "jpeg";
        text += (2 + 7 + 19) + (2 + 19 + 4 + 12);
    }
    return text;
}

// Counts what the writer sends; scrolls natively or not.
class CountingDevice final : public console::Device {
public:
    explicit CountingDevice(bool can_scroll) : can_scroll_(can_scroll) {}
    std::size_t cells = 0;
    bool query(console::DeviceState& s) override {
        s = console::DeviceState{24, 80, {23, 0}, {0, 0, 23, 79}};
        return true;
    }
    ReadBack read_back(const console::Rect&, std::vector<console::DeviceCell>&) override { return ReadBack::unknown; }
    void put(int, int, const console::DeviceCell*, int count) override { cells += static_cast<std::size_t>(count); }
    bool scroll_up(int, console::DeviceCell) override { return can_scroll_; }
    void move_cursor(console::Point) override {}
    void set_cursor_shape(console::CursorShape) override {}
    void beep() override {}
    int read_key(console::Point&) override { return 0; }
    void flush() override {}
    void release() override {}

private:
    bool can_scroll_;
};

void writer_at_bottom(bool can_scroll, int lines) {
    auto owned = std::make_unique<CountingDevice>(can_scroll);
    CountingDevice* device = owned.get();
    console::Writer writer(std::move(owned));
    device->cells = 0;
    auto start = Clock::now();
    for (int i = 0; i < lines; ++i) {
        writer.write("\r\n");
        writer.write("FOTOS_12_345678.JPG");
        writer.write(" -> ");
        writer.write("12345678.JPG");
    }
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / lines;
    std::printf("%-28s %10.2f %14.1f\n", can_scroll ? "terminal scroll" : "redraw of scrolled rows", us,
                static_cast<double>(device->cells) / lines);
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : FOTOREN_BINARY;
    fs::path dir = fs::temp_directory_path() / "fotoren-bench";

    std::printf("whole program, 80x24 pseudo-terminal, median of 5 runs\n");
    std::printf("%8s %10s %14s %14s %10s\n", "files", "ms", "bytes sent", "bytes of text", "ratio");
    for (int count : {0, 100, 1000, 5000}) {
        std::vector<RunResult> runs;
        std::size_t text = 0;
        for (int i = 0; i < 5; ++i) {
            text = make_pictures(dir, count);
            runs.push_back(run_in_pty(program, dir));
        }
        std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
        const RunResult& median = runs[2];
        std::printf("%8d %10.1f %14zu %14zu %10.2f\n", count, median.ms, median.bytes, text,
                    static_cast<double>(median.bytes) / static_cast<double>(text));
    }
    fs::remove_all(dir);

    std::printf("\nconsole writer, one rename line at the bottom row of 80x24, 20000 lines\n");
    std::printf("%-28s %10s %14s\n", "scroll", "us/line", "cells sent/line");
    writer_at_bottom(true, 20000);
    writer_at_bottom(false, 20000);
    return 0;
}
