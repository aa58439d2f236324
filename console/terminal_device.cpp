// The terminal device: the model is the terminal's window. Its earlier contents cannot be read
// back, so they count as already sent and are left alone; a scroll is the terminal's own line
// feed at the bottom row, so earlier output moves into the terminal's history.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/device.h"
#include "console/terminal_device.h"
#include "files/names_posix.h"

namespace console {

namespace {

constexpr int kAnswerTimeoutMs = 500;
constexpr char16_t kDeleteStandIn = 0x2302;  // ⌂, since a terminal would act on U+007F
const char kResetColours[] = "\x1b[0m";
const char kShowCursor[] = "\x1b[?25h";

// What the crash handler needs to hand the terminal back; written once at open.
struct Saved {
    volatile int out_fd = -1, in_fd = -1;
    struct termios modes;
    volatile bool cursor_hidden = false;
};
Saved saved;

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// ANSI colour number of a 3-bit colour whose bits are blue 1, green 2, red 4.
int ansi(int colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2); }

// Signals that end the process while it holds the terminal: hand the terminal back first.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};
struct sigaction previous_actions[sizeof kEndingSignals / sizeof kEndingSignals[0]];

void end_on_signal(int signal_number) {
    restore_terminal_after_crash();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void hand_back_on_ending_signals() {
    struct sigaction action {};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &action, &previous_actions[i]);
}

void keep_ending_signals_as_before() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &previous_actions[i], nullptr);
}

class TerminalDevice final : public Device {
public:
    TerminalDevice(int out_fd, int in_fd, const termios& modes) : out_(out_fd), in_(in_fd), found_modes_(modes) {
        output_.reserve(4096);
    }
    ~TerminalDevice() override { release(); }

    bool query(DeviceState& state) override {
        winsize ws{};
        if (ioctl(out_, TIOCGWINSZ, &ws) != 0) return false;
        // A terminal that reports no size is taken as the classic 24 by 80.
        rows_ = ws.ws_row > 0 ? ws.ws_row : 24;
        cols_ = ws.ws_col > 0 ? ws.ws_col : 80;
        state.rows = rows_;
        state.cols = cols_;
        state.window = Rect{0, 0, rows_ - 1, cols_ - 1};
        Point cursor;
        if (ask_cursor(cursor)) {
            state.cursor = Point{std::min(cursor.row, rows_ - 1), std::min(cursor.col, cols_ - 1)};
            at_ = state.cursor;
            at_known_ = true;
        } else {
            // No answer: take the start of the bottom row and place the cursor explicitly
            // before the first output, so the text lands at the bottom of the window.
            state.cursor = Point{rows_ - 1, 0};
            at_known_ = false;
        }
        wanted_ = state.cursor;
        return true;
    }

    // What the terminal shows cannot be read back: the writer leaves it alone.
    ReadBack read_back(const Rect&, std::vector<DeviceCell>&) override { return ReadBack::unknown; }

    void put(int row, int col, const DeviceCell* cells, int count) override {
        go_to(Point{row, col});
        for (int i = 0; i < count; ++i) {
            set_colour(cells[i].colour);
            char16_t unit = cells[i].unit;
            files::append_utf8(output_, unit == 0x7F ? kDeleteStandIn : unit);
        }
        at_.col += count;
        // After the last column the terminal waits to wrap; only an absolute move is safe then.
        if (at_.col >= cols_) at_known_ = false;
    }

    bool scroll_up(int rows, DeviceCell fill) override {
        set_colour(fill.colour);  // new rows take the current background
        if (!at_known_ || at_.row != rows_ - 1) go_to(Point{rows_ - 1, 0});
        for (int i = 0; i < rows; ++i) output_ += "\r\n";
        at_ = Point{rows_ - 1, 0};
        return true;
    }

    void move_cursor(Point position) override { wanted_ = position; }

    void set_cursor_shape(CursorShape shape) override {
        bool hide = shape == CursorShape::none;
        output_ += hide ? "\x1b[?25l" : kShowCursor;
        saved.cursor_hidden = hide;
    }

    void beep() override { output_ += '\a'; }

    void flush() override {
        go_to(wanted_);
        write_all(out_, output_.data(), output_.size());
        output_.clear();
    }

    void release() override {
        if (out_ < 0) return;
        if (colour_ >= 0) output_ += kResetColours;
        if (saved.cursor_hidden) output_ += kShowCursor;
        write_all(out_, output_.data(), output_.size());
        tcsetattr(in_, TCSADRAIN, &found_modes_);
        keep_ending_signals_as_before();
        saved.out_fd = -1;
        saved.in_fd = -1;
        close(out_);
        close(in_);
        out_ = in_ = -1;
    }

private:
    // The cheapest move from a known position: CR, CR LF, or a relative step along the row;
    // an absolute position otherwise (also after the last column, where a wrap is pending).
    void go_to(Point p) {
        if (at_known_ && at_ == p) return;
        char move[32];
        if (at_known_ && at_.row == p.row && p.col == 0) {
            std::snprintf(move, sizeof move, "\r");
        } else if (at_known_ && at_.row + 1 == p.row && p.col == 0) {
            std::snprintf(move, sizeof move, "\r\n");  // not on the bottom row: no scroll
        } else if (at_known_ && at_.row == p.row) {
            int step = p.col - at_.col;
            char direction = step > 0 ? 'C' : 'D';
            step = step > 0 ? step : -step;
            if (step == 1)
                std::snprintf(move, sizeof move, "\x1b[%c", direction);
            else
                std::snprintf(move, sizeof move, "\x1b[%d%c", step, direction);
        } else {
            std::snprintf(move, sizeof move, "\x1b[%d;%dH", p.row + 1, p.col + 1);
        }
        output_ += move;
        at_ = p;
        at_known_ = true;
    }

    void set_colour(int colour) {
        if (colour == colour_) return;
        int fg = colour & 0x0F, bg = (colour >> 4) & 0x0F;
        char sgr[32];
        std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%dm", (fg & 8 ? 90 : 30) + ansi(fg), (bg & 8 ? 100 : 40) + ansi(bg));
        output_ += sgr;
        colour_ = colour;
    }

    // Asks for the cursor position report and waits for it a limited time.
    bool ask_cursor(Point& cursor) {
        flush_raw();
        if (!write_all(out_, "\x1b[6n", 4)) return false;
        const long long deadline = now_ms() + kAnswerTimeoutMs;
        std::string answer;
        for (;;) {
            long long left = deadline - now_ms();
            pollfd pfd{in_, POLLIN, 0};
            if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) return false;
            char c;
            if (::read(in_, &c, 1) != 1) return false;
            // Anything before ESC [ (keys typed ahead) is passed over.
            if (c == '\x1b') answer = c;
            else if (!answer.empty()) answer += c;
            int row, col;
            char end;
            if (c == 'R' && std::sscanf(answer.c_str(), "\x1b[%d;%d%c", &row, &col, &end) == 3 && end == 'R') {
                cursor = Point{row - 1, col - 1};
                return true;
            }
        }
    }

    void flush_raw() {
        write_all(out_, output_.data(), output_.size());
        output_.clear();
    }

    int out_, in_;
    termios found_modes_;
    std::string output_;
    int rows_ = 24, cols_ = 80;
    Point at_;             // where the terminal's cursor is, when known
    bool at_known_ = false;
    Point wanted_;         // where the writer wants it
    int colour_ = -1;      // current SGR colour, -1 before the first
};

}  // namespace

std::unique_ptr<Device> open_console_device(OpenError& error) {
    int out_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out_fd < 0) {
        error = errno == ENXIO ? OpenError::no_console : OpenError::no_output;
        return nullptr;
    }
    winsize ws{};
    if (ioctl(out_fd, TIOCGWINSZ, &ws) != 0) {
        close(out_fd);
        error = OpenError::no_output;
        return nullptr;
    }
    int in_fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    termios modes;
    if (in_fd < 0 || tcgetattr(in_fd, &modes) != 0) {
        if (in_fd >= 0) close(in_fd);
        close(out_fd);
        error = OpenError::no_input;
        return nullptr;
    }
    // Keys come one by one, unechoed, Ctrl+C and Ctrl+S as keys; output processing stays.
    termios raw = modes;
    raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    saved.modes = modes;
    saved.out_fd = out_fd;
    saved.in_fd = in_fd;
    hand_back_on_ending_signals();
    tcsetattr(in_fd, TCSANOW, &raw);
    error = OpenError::none;
    return std::make_unique<TerminalDevice>(out_fd, in_fd, modes);
}

void write_standard_error(std::string_view bytes) { write_all(STDERR_FILENO, bytes.data(), bytes.size()); }

void restore_terminal_after_crash() {
    int out_fd = saved.out_fd, in_fd = saved.in_fd;
    if (out_fd < 0) return;
    write_all(out_fd, kResetColours, sizeof kResetColours - 1);
    if (saved.cursor_hidden) write_all(out_fd, kShowCursor, sizeof kShowCursor - 1);
    tcsetattr(in_fd, TCSADRAIN, &saved.modes);
}

}  // namespace console
