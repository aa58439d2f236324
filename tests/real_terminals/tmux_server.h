// A tmux server of its own (its own socket name) with one window, and what its pane shows:
// text and colours read back with capture-pane -e, the pane's modes through tmux's formats.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "real_terminals/process.h"

namespace real_terminals {

struct PaneCell {
    char32_t code_point = 0;  // 0 for a cell nothing was written to
    int fg = -1, bg = -1;     // palette index; -1 for the terminal's default colour

    bool default_colours() const { return fg == -1 && bg == -1; }
    bool blank() const { return code_point == 0 || code_point == U' '; }
};

// The pane's screen at one moment.
class PaneScreen {
public:
    PaneScreen(int rows, int cols, std::string_view capture);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    const PaneCell& cell(int row, int col) const { return cells_.at(static_cast<std::size_t>(row * cols_ + col)); }
    std::string row(int index) const;           // UTF-8, trailing blanks dropped
    int find_row(std::string_view text) const;  // the first row that holds `text`, or -1
    bool contains(std::string_view text) const { return find_row(text) >= 0; }
    bool has_row(std::string_view text) const;  // a row that is `text` and nothing else
    std::string text() const;                   // every row, one per line, for failure messages

private:
    int rows_, cols_;
    std::vector<PaneCell> cells_;
};

class TmuxServer {
public:
    // A window of `rows` by `cols` running `command` (argv) in `directory`, with the inherited
    // environment changed by `environment`.
    TmuxServer(int rows, int cols, const std::vector<std::string>& command, const std::string& directory,
               const Environment& environment);
    ~TmuxServer();  // kills the server and with it the window's programs
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    // Keys by tmux's names (M-c, C-\\, Enter), or literal text.
    void send_keys(const std::vector<std::string>& keys);
    void type(const std::string& text);

    PaneScreen capture();
    // A tmux format about the pane, such as #{mouse_any_flag}.
    std::string format(const std::string& format);
    // Captures until `condition` holds on the pane's screen or the time is up.
    bool wait_for_screen(const std::function<bool(const PaneScreen&)>& condition, std::chrono::milliseconds limit);
    bool wait_for_text(std::string_view text, std::chrono::milliseconds limit = 10s);

private:
    std::vector<std::string> tmux(std::vector<std::string> arguments) const;

    std::string socket_;
    int rows_, cols_;
};

}  // namespace real_terminals
