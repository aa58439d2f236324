/*
 * Drives a private tmux server by running one short tmux client per action, and turns its captures
 * into a grid of cells that tests can query. Every command goes through the same socket name,
 * fixed before the server starts. Waiting means capturing afresh until a condition holds, so each
 * PaneScreen is a snapshot that later output does not alter.
 */
#include "real_terminals/tmux_server.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "e2e/pty_session.h"
#include "writer_emulator/emulator.h"

namespace real_terminals {

PaneScreen::PaneScreen(int rows, int cols, std::string_view capture) : rows_(rows), cols_(cols) {
    // capture-pane -e gives one line per row, colours as SGR changes carried from row to row;
    // an emulator of the pane's size reads it back, each line put on its own row.
    writer_emulator::Emulator emulator(rows, cols);
    int row = 0;
    // Rows the capture lacks stay unwritten, lines beyond the pane's height are ignored, and a
    // final line break adds no row.
    for (std::size_t start = 0; start < capture.size() && row < rows; ++row) {
        // Without a further line break find() gives npos, which min() turns into the capture's
        // end.
        const std::size_t end = std::min(capture.find('\n', start), capture.size());
        // Terminal rows count from 1, so row 0 is addressed as "1;1". Positioning explicitly keeps
        // a line that fills the last column from shifting the next.
        emulator.feed("\x1b[" + std::to_string(row + 1) + ";1H");
        emulator.feed(capture.substr(start, end - start));
        start = end + 1;
    }
    // Stored row after row, as cell() expects: on 80 columns, row 2 column 5 is index 165.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const writer_emulator::EmulatorCell cell = emulator.cell(r, c);
            cells_.push_back(PaneCell{cell.code_point, cell.fg, cell.bg});
        }
}

std::string PaneScreen::row(int index) const {
    std::u32string text;
    // Unwritten cells become spaces, so text placed by cursor movement keeps its distance from the
    // row's start.
    for (int c = 0; c < cols_; ++c) text += cell(index, c).blank() ? U' ' : cell(index, c).code_point;
    while (!text.empty() && text.back() == U' ') text.pop_back();
    return e2e::utf8(text);
}

// Searches one row at a time, so text wrapped across two rows is not found.
int PaneScreen::find_row(std::string_view text) const {
    for (int r = 0; r < rows_; ++r)
        if (row(r).find(text) != std::string::npos) return r;
    return -1;
}

bool PaneScreen::has_row(std::string_view text) const {
    for (int r = 0; r < rows_; ++r)
        if (row(r) == text) return true;
    return false;
}

std::string PaneScreen::text() const {
    std::string all;
    for (int r = 0; r < rows_; ++r) all += row(r) + "\n";
    return all;
}

namespace {

// The pid separates test processes running at once, the counter separates servers within one
// process.
std::string unique_socket_name() {
    static std::atomic<int> count{0};
    return "fotoren-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
}

}  // namespace

TmuxServer::TmuxServer(int rows, int cols, const std::vector<std::string>& command, const std::string& directory,
                       const Environment& environment)
    : socket_(unique_socket_name()), rows_(rows), cols_(cols) {
    // An empty configuration keeps the user's settings out of the tests. Detached (-d), the client
    // returns at once and leaves the server running, so run() can check its status.
    std::vector<std::string> argv = {"tmux",
                                     "-L",
                                     socket_,
                                     "-f",
                                     "/dev/null",
                                     "new-session",
                                     "-d",
                                     "-x",
                                     std::to_string(cols),
                                     "-y",
                                     std::to_string(rows),
                                     "-c",
                                     directory};
    // The command comes last, because tmux takes what follows its own options as the program and
    // its arguments.
    argv.insert(argv.end(), command.begin(), command.end());
    if (run(argv, environment).status != 0) throw std::runtime_error("tmux did not start");
}

TmuxServer::~TmuxServer() { run(tmux({"kill-server"})); }

std::vector<std::string> TmuxServer::tmux(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"tmux", "-L", socket_});
    return arguments;
}

// Each element is looked up as a key name first, so "Enter" presses the key; type() passes -l,
// which would send its five letters.
void TmuxServer::send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv = tmux({"send-keys", "-t", "0"});
    argv.insert(argv.end(), keys.begin(), keys.end());
    run(argv);
}

void TmuxServer::type(const std::string& text) { run(tmux({"send-keys", "-t", "0", "-l", text})); }

// -p prints the capture to the output that run() reads, -e keeps the colours, and -N keeps
// trailing spaces, whose background may matter.
PaneScreen TmuxServer::capture() {
    return PaneScreen(rows_, cols_, run(tmux({"capture-pane", "-t", "0", "-p", "-e", "-N"})).output);
}

// display-message ends its output with a line break; without it, callers can compare the bare
// value.
std::string TmuxServer::format(const std::string& format) {
    std::string value = run(tmux({"display-message", "-t", "0", "-p", format})).output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

// The screen that met the condition is not kept: a caller that captures again may see a later one.
bool TmuxServer::wait_for_screen(const std::function<bool(const PaneScreen&)>& condition,
                                 std::chrono::milliseconds limit) {
    return wait_until([&] { return condition(capture()); }, limit);
}

bool TmuxServer::wait_for_text(std::string_view text, std::chrono::milliseconds limit) {
    return wait_for_screen([&](const PaneScreen& screen) { return screen.contains(text); }, limit);
}

}  // namespace real_terminals
