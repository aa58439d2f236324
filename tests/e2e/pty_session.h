// Runs a program in a fresh pseudo-terminal watched by libvterm: everything the program writes
// goes into the emulator, and the emulator's answers (cursor position reports and the like) go
// back to the program. Tests read the screen, the scrollback, the cursor, the raw bytes and the
// terminal modes afterwards, or watch the screen while the program runs.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// A cell colour as the emulator holds it: the terminal's default, a palette index, or RGB.
struct Colour {
    enum class Kind : std::uint8_t { default_colour, indexed, rgb };
    Kind kind = Kind::default_colour;
    std::uint8_t index = 0;                     // for indexed
    std::uint8_t red = 0, green = 0, blue = 0;  // for rgb

    static Colour terminal_default() { return {}; }
    static Colour indexed(std::uint8_t index) { return Colour{Kind::indexed, index}; }
    static Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Colour{Kind::rgb, 0, r, g, b}; }
    bool operator==(const Colour&) const = default;
};
std::string describe(const Colour& colour);
inline void PrintTo(const Colour& colour, std::ostream* os) { *os << describe(colour); }

struct Cell {
    std::u32string chars;  // empty for a cell that was never written or was erased
    int width = 1;
    Colour fg, bg;
    bool bold = false, reverse = false, underline = false;

    char32_t code_point() const { return chars.empty() ? U'\0' : chars.front(); }
    bool empty() const { return chars.empty(); }
};

struct Position {
    int row = 0, col = 0;
    bool operator==(const Position&) const = default;
};
inline void PrintTo(const Position& p, std::ostream* os) { *os << "(row " << p.row << ", col " << p.col << ")"; }

enum class Stream {
    pty,   // the pseudo-terminal's slave
    file,  // a temporary file the harness reads back into the result (stdout and stderr only)
    null,  // /dev/null
};

// TERM, LANG, PATH: a plain UTF-8 xterm; XDG_STATE_HOME: state_home(); and the sanitizers'
// settings, where the test has them.
std::vector<std::string> default_environment();

// Where the runs of a test process keep their journals unless a test says otherwise: a folder
// of its own, removed when the process ends.
const std::filesystem::path& state_home();

struct Options {
    std::vector<std::string> argv;  // argv[0] is the program's path
    int rows = 24, cols = 80;
    // The window size the pty reports, when it is to differ from the emulator's rows and cols.
    std::optional<std::pair<int, int>> reported_size;
    std::filesystem::path working_directory;                       // empty: the test's own
    std::vector<std::string> environment = default_environment();  // "NAME=value", exactly these

    std::string prefill;      // fed to the emulator before the program starts (text, cursor moves, SGR)
    std::string typed_ahead;  // keys typed into the terminal before the program starts
    std::optional<std::pair<Colour, Colour>> default_colours;  // the emulator's default fg and bg

    Stream stdin_to = Stream::pty;  // pty or null
    Stream stdout_to = Stream::pty;
    Stream stderr_to = Stream::pty;

    bool answer_queries = true;                // forward the emulator's answers into the pty
    std::optional<termios> modes;              // the slave's modes before the start; the kernel's default if unset
    std::chrono::milliseconds timeout{10000};  // after it the program is killed (SIGKILL)
};

// What the emulator shows at one moment.
struct Screen {
    int rows = 0, cols = 0;
    std::vector<std::vector<Cell>> cells;  // [row][col]
    Position cursor;
    bool cursor_visible = true;
    bool mouse_reporting = false;  // the terminal sends mouse reports
    Colour pen_fg, pen_bg;         // the current SGR colours
    bool pen_bold = false, pen_reverse = false;
    std::vector<std::vector<Cell>> scrollback;  // lines pushed off the top, oldest first
    int bells = 0;

    // The row as UTF-8, empty cells as spaces; trailing spaces dropped unless `keep_trailing`.
    std::string row(int index, bool keep_trailing = false) const;
    std::vector<std::string> rows_text() const;  // every row, trailing spaces dropped
    std::vector<std::string> scrollback_text() const;
    const Cell& cell(int row, int col) const {
        return cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col));
    }
    bool contains(std::string_view utf8) const;  // on some row of the screen
};

struct Result {
    bool exited = false;  // ended by exit(); otherwise killed by a signal or still running
    int exit_status = -1;
    int signal = 0;
    bool timed_out = false;

    Screen screen;
    std::string output;   // every byte the program wrote to the terminal, in order
    std::string answers;  // every byte the emulator sent back
    termios modes_before{}, modes_after{};
    std::string stdout_bytes, stderr_bytes;  // for Stream::file
};

// One running program. The destructor kills it (by its process id) if it is still running.
class Session {
public:
    explicit Session(Options options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    pid_t pid() const;

    // Bytes as typed on the keyboard (they go into the pty master).
    void send(std::string_view bytes);
    // The terminal's window takes a new size, as when its user resizes it (the program gets
    // SIGWINCH); the emulator follows.
    void resize(int rows, int cols);
    // Sends `signal` to the program unless it has ended already (its id may then be another's);
    // false when it had.
    bool send_signal(int signal);
    // The terminal's window is closed: its master side goes, and the program's terminal hangs
    // up. Nothing is typed or read afterwards.
    void hang_up();
    // Waits up to `timeout` for the program's end without reading the terminal, as a terminal
    // that stopped reading; true when it has ended.
    bool wait_for_end(std::chrono::milliseconds timeout);
    // Bytes the program has written that nobody has read from the terminal yet.
    std::size_t unread() const;
    // Feeds what the program writes within `wait` to the emulator, without looking at the screen.
    void pump(std::chrono::milliseconds wait);
    // Pumps the program's output into the emulator until `condition` holds, the program ends,
    // or `timeout` passes; true when the condition held.
    bool wait_until(const std::function<bool(const Screen&)>& condition, std::chrono::milliseconds timeout);
    bool wait_for_text(std::string_view utf8, std::chrono::milliseconds timeout);
    // The emulator's state now (pumping whatever output is already there first).
    Screen screen();
    const std::string& output() const;
    // The terminal's modes now.
    termios terminal_modes() const;

    // Waits for the program's end (killing it at the options' timeout), drains the terminal
    // and collects everything. Call once.
    Result finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The modes a new pseudo-terminal starts with (the kernel's defaults).
termios fresh_pty_modes();

// Session(options).finish().
Result run(Options options);

// Renames the program announced in `output` so far: each one's line holds "->", which the
// list's "----->" lines hold only behind another "-".
std::size_t count_announced(std::string_view output);

// How much of `bytes` ends on a whole UTF-8 sequence: all of it, less a sequence cut off at its
// end. libvterm (0.1.4) misreads a character whose bytes come in two writes, so it is fed whole
// characters only.
std::size_t whole_utf8_length(std::string_view bytes);

// UTF-8 of one code point / of a UTF-32 string.
std::string utf8(char32_t code_point);
std::string utf8(std::u32string_view text);

// Pieces of a terminal output stream, for checking what a program sends.
struct OutputPiece {
    enum class Kind {
        text,     // one UTF-8 encoded character of U+0020 or above (C1 controls excluded)
        control,  // one C0 control byte or DEL
        csi,      // ESC [ parameters intermediates final
        escape,   // ESC followed by anything else (the following byte included, if any)
        c1,       // a C1 control, raw (0x80-0x9F) or UTF-8 encoded (U+0080-U+009F)
        invalid,  // a byte that starts no valid UTF-8 sequence
    };
    Kind kind;
    std::string bytes;
};
std::vector<OutputPiece> split_output(std::string_view output);
std::string printable(std::string_view bytes);  // escapes control and non-ASCII bytes, for messages

}  // namespace e2e
