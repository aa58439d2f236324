// The console writer against a real terminal emulator: random writes (text, bell, backspace,
// carriage return, line feed, long lines that wrap and scroll, every byte value) go through the
// terminal device into libvterm, on small and odd window sizes over a screen the writer cannot
// read back. After every write the emulator must show what the writer's model holds.
// FOTOREN_SEEDS sets the number of seeds.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "console/screen/device.h"
#include "console/screen/writer.h"
#include "text/charset.h"
#include "writer_emulator/emulated_terminal.h"

namespace {

using writer_emulator::Emulator;
using writer_emulator::EmulatorCell;

constexpr int kSeedsInTheSuite = 150;
constexpr int kWritesPerSeed = 40;
// The earlier screen is drawn in these palette colours, which the writer never uses.
constexpr int kEarlierForeground = 3, kEarlierBackground = 5;
constexpr char32_t kDeleteGlyph = 0x2302;  // ⌂: U+007F itself would be nothing on a terminal

int seed_count() {
    const char* seeds = std::getenv("FOTOREN_SEEDS");
    return seeds && std::atoi(seeds) > 0 ? std::atoi(seeds) : kSeedsInTheSuite;
}

int pick(std::mt19937& random, int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }

std::string printable(std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", b);
        out += (b >= 0x20 && b < 0x7F && b != '\\') ? std::string(1, static_cast<char>(b)) : hex;
    }
    return out;
}

// The screen before the start: a few rows of text in the earlier colours, the cursor somewhere.
std::string earlier_screen(std::mt19937& random, int rows, int cols) {
    std::string prefill =
        "\x1b[3" + std::to_string(kEarlierForeground) + ";4" + std::to_string(kEarlierBackground) + "m";
    for (int lines = pick(random, rows + 1); lines > 0; --lines) {
        prefill +=
            "\x1b[" + std::to_string(1 + pick(random, rows)) + ";" + std::to_string(1 + pick(random, cols)) + "H";
        for (int length = pick(random, cols); length > 0; --length)
            prefill += static_cast<char>('a' + pick(random, 26));
    }
    return prefill + "\x1b[0m\x1b[" + std::to_string(1 + pick(random, rows)) + ";" +
           std::to_string(1 + pick(random, cols)) + "H";
}

// One write: mostly short, sometimes longer than the whole window; any byte, the four the
// writer acts on often.
std::string random_write(std::mt19937& random, int rows, int cols) {
    const int length = pick(random, 8) == 0 ? pick(random, 3 * rows * cols + 2) : pick(random, 24);
    std::string bytes;
    for (int i = 0; i < length; ++i) {
        const int kind = pick(random, 20);
        if (kind < 9) {
            bytes += static_cast<char>(0x20 + pick(random, 95));
        } else if (kind < 12) {
            bytes += static_cast<char>(0x80 + pick(random, 128));
        } else if (kind < 14) {
            bytes += '\n';
        } else if (kind == 14) {
            bytes += '\r';
        } else if (kind == 15) {
            bytes += "\r\n";
        } else if (kind == 16) {
            bytes += '\b';
        } else if (kind == 17) {
            bytes += '\a';
        } else {
            bytes += static_cast<char>(pick(random, 2) ? pick(random, 32) : 0x7F);
        }
    }
    return bytes;
}

// A console colour (blue 1, green 2, red 4, bright 8) as the terminal's palette index.
int palette_index(int console_colour) {
    const int rgb = ((console_colour & 1) << 2) | (console_colour & 2) | ((console_colour & 4) >> 2);
    return rgb + ((console_colour & 8) ? 8 : 0);
}

char32_t glyph_of(std::uint8_t byte) {
    const char32_t unit = text::cell_from_byte(byte);
    return unit == 0x7F ? kDeleteGlyph : unit;
}

// Where the emulator differs from the model, or "". A cell the writer has not drawn shows the
// earlier screen (or nothing); the model must hold a blank there.
std::string differences(const Emulator& emulator, const console::Writer& writer, int bells) {
    std::ostringstream out;
    int shown_cells = 0;  // the first few tell the story
    for (int r = 0; r < writer.rows(); ++r)
        for (int c = 0; c < writer.cols(); ++c) {
            const console::Cell& model = writer.cell(r, c);
            const EmulatorCell shown = emulator.cell(r, c);
            const bool undrawn = shown.code_point == 0 || shown.bg == kEarlierBackground;
            const bool same = undrawn ? model.byte == ' '
                                      : shown.code_point == glyph_of(model.byte) &&
                                            shown.fg == palette_index(model.colour & 0x0F) &&
                                            shown.bg == palette_index(model.colour >> 4);
            if (!same && ++shown_cells <= 8)
                out << "cell " << r << "," << c << ": model byte " << int{model.byte} << " colour " << int{model.colour}
                    << ", terminal U+" << std::hex << static_cast<unsigned>(shown.code_point) << std::dec << " fg "
                    << shown.fg << " bg " << shown.bg << "\n";
        }
    if (emulator.cursor_row() != writer.cursor().row || emulator.cursor_col() != writer.cursor().col)
        out << "cursor: model " << writer.cursor().row << "," << writer.cursor().col << ", terminal "
            << emulator.cursor_row() << "," << emulator.cursor_col() << "\n";
    if (emulator.bells() != bells) out << "bells: " << bells << " rung, terminal " << emulator.bells() << "\n";
    return out.str();
}

// One seed's run, in a process whose controlling terminal is the emulated one: "" when the
// emulator and the model agreed after every write.
std::string run_seed(unsigned seed) {
    std::mt19937 random(seed);
    const int rows = pick(random, 4) == 0 ? 1 + pick(random, 40) : 1 + pick(random, 8);
    const int cols = pick(random, 4) == 0 ? 1 + pick(random, 120) : 1 + pick(random, 20);
    setenv("LC_ALL", "C.UTF-8", 1);
    writer_emulator::EmulatedTerminal terminal(rows, cols, earlier_screen(random, rows, cols));
    if (!terminal.problem().empty()) return terminal.problem();
    console::OpenError error = console::OpenError::none;
    std::unique_ptr<console::Device> device = console::open_console_device(error);
    if (!device) return "the terminal device did not open";
    console::Writer writer(std::move(device));

    const std::string size = std::to_string(rows) + "x" + std::to_string(cols);
    int bells = 0;
    std::string last_write;
    for (int step = 0; step <= kWritesPerSeed; ++step) {
        std::string bytes;
        if (step > 0) {
            bytes = random_write(random, rows, cols);
            const bool shown = pick(random, 5) == 0;
            writer.write(bytes, shown ? console::Writer::ControlBytes::shown : console::Writer::ControlBytes::act);
            if (!shown) bells += static_cast<int>(std::count(bytes.begin(), bytes.end(), '\a'));
            last_write = (shown ? "shown: " : "act: ") + printable(bytes) + "\n";
        }
        if (!terminal.settle()) return size + ": the terminal did not settle after write " + std::to_string(step);
        std::string found;
        terminal.inspect([&](const Emulator& emulator) { found = differences(emulator, writer, bells); });
        if (!found.empty())
            return size + " seed " + std::to_string(seed) + " after write " + std::to_string(step) + ", " + last_write +
                   "differs:\n" + found;
    }
    writer.release();
    return "";
}

// Runs `scenario` in a child process (a session of its own); what it returns, or why it ended.
std::string in_child(const std::function<std::string()>& scenario) {
    int report[2];
    if (pipe(report) != 0) return "pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        const std::string problem = scenario();
        const ssize_t ignored = write(report[1], problem.data(), problem.size());
        (void)ignored;
        _exit(problem.empty() ? 0 : 1);
    }
    close(report[1]);
    std::string problem;
    char buffer[4096];
    pollfd ready{report[0], POLLIN, 0};
    bool ended = false;  // the child closed its end: it is exiting
    while (!ended && poll(&ready, 1, 60000) > 0) {
        const ssize_t n = read(report[0], buffer, sizeof buffer);
        if (n > 0) problem.append(buffer, static_cast<std::size_t>(n));
        ended = n <= 0;
    }
    close(report[0]);
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!ended) return problem + "timed out";
    if (WIFSIGNALED(status)) return problem + "ended by signal " + std::to_string(WTERMSIG(status));
    return problem;
}

class WriterAgainstEmulator : public testing::TestWithParam<int> {};

TEST_P(WriterAgainstEmulator, ScreenEqualsTheModelAfterEveryWrite) {
    EXPECT_EQ(in_child([] { return run_seed(static_cast<unsigned>(GetParam())); }), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, WriterAgainstEmulator, testing::Range(1, seed_count() + 1));

}  // namespace
