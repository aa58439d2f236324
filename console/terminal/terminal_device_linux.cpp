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
#include <string>
#include <utility>

#include "console/screen/device.h"
#include "console/terminal/locale_spelling_linux.h"
#include "console/terminal/terminal_encoder.h"
#include "console/terminal/terminal_hand_back_linux.h"
#include "console/terminal/terminal_key_decoder.h"
#include "console/terminal/vt.h"
#include "core/posix_write.h"

namespace console {

namespace {

constexpr int kAnswerTimeoutMs = 500;
// A lone ESC is the Esc key unless the rest of a sequence follows within this time.
constexpr int kEscapeWaitMs = 25;
// Input taken from the terminal in one go at most, and in one read() call.
constexpr std::size_t kMostBytesPerRead = 1 << 20;
constexpr std::size_t kReadSize = 4096;
// A key read stops reading once a key is decoded, so at most one read's worth of keys waits in
// the decoder, which then drops none.
static_assert(kReadSize <= TerminalKeyDecoder::kMostKeysHeld);

long long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Set when the terminal's window changes size; read at the next send.
volatile sig_atomic_t window_changed = 0;
struct sigaction previous_window_action;

void on_window_change(int) { window_changed = 1; }

void follow_window_changes() {
    struct sigaction action {};
    action.sa_handler = on_window_change;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &previous_window_action);
}

class TerminalDevice final : public Device {
public:
    TerminalDevice(int out_fd, int in_fd)
        : out_(out_fd), in_(in_fd), spelling_(locale_spelling()), encoder_(spelling_.get()),
          decoder_(locale_high_bytes()) {}
    ~TerminalDevice() override { release(); }

    // The model covers the window's bottom rows and its left columns, as many as it may: with
    // the bottom row covered, a line break there stays the terminal's own scroll.
    bool query(DeviceState& state) override {
        winsize ws{};
        if (ioctl(out_, TIOCGWINSZ, &ws) != 0) return false;
        // A terminal that reports no size is taken as the classic one.
        const int window_rows = ws.ws_row > 0 ? ws.ws_row : kClassicRows;
        const int window_cols = ws.ws_col > 0 ? ws.ws_col : kClassicCols;
        const CoveredSize covered = covered_size(window_rows, window_cols);
        const int rows = covered.rows, cols = covered.cols;
        first_row_ = window_rows - rows;
        state.rows = rows;
        state.cols = cols;
        state.window = Rect{0, 0, rows - 1, cols - 1};
        Point cursor;
        const bool answered = ask_cursor(cursor);
        if (answered && cursor.row >= first_row_ && cursor.col < cols) {
            state.cursor = Point{std::min(cursor.row - first_row_, rows - 1), cursor.col};
            encoder_.take_over(rows, cols, &state.cursor, first_row_);
        } else {
            // No answer: the start of the bottom row, so the text lands at the bottom of the
            // window. A cursor outside the covered part: the nearest cell of it. Either way the
            // cursor is placed explicitly before the first output.
            state.cursor = answered ? Point{std::max(cursor.row - first_row_, 0), std::min(cursor.col, cols - 1)}
                                    : Point{rows - 1, 0};
            encoder_.take_over(rows, cols, nullptr, first_row_);
        }
        return true;
    }

    // What the terminal shows cannot be read back: the writer leaves it alone.
    ReadBack read_back(Rect&, std::vector<DeviceCell>&) override { return ReadBack::unknown; }

    // Every change the hand-back undoes is noted before its bytes are sent (at the send).
    void put(int row, int col, const DeviceCell* cells, int count) override {
        notice_taken_again();
        note_colour_set();
        encoder_.put(row, col, cells, count);
    }

    bool scroll_up(int rows, DeviceCell fill) override {
        notice_taken_again();
        note_colour_set();
        encoder_.scroll_up(rows, fill);
        return true;
    }

    void move_cursor(Point position) override { encoder_.move_cursor(position); }

    // A hidden cursor is noted before it is sent, a shown one only once it was.
    void set_cursor_shape(CursorShape shape) override {
        const bool hidden = shape == CursorShape::none;
        if (hidden) note_cursor_hidden(true);
        cursor_shown_unsent_ = !hidden;
        encoder_.set_cursor_visible(!hidden);
    }

    void beep() override { encoder_.beep(); }

    void send() override {
        notice_taken_again();
        encoder_.finish();
        if (!write_encoded()) return;
        if (cursor_shown_unsent_) note_cursor_hidden(false);
        cursor_shown_unsent_ = false;
    }

    void yield_colours() override {
        encoder_.reset_colours();
        write_encoded();
    }

    KeyEvent read_key() override {
        read_available(Reading::until_key);
        std::optional<KeyEvent> key = decoder_.next();
        if (!key && decoder_.partial()) {
            // The rest of a sequence may still be on its way; the only wait a key read makes.
            // Only a pause of that length decides what is cut off.
            if (wait_for_input(kEscapeWaitMs)) {
                read_available(Reading::until_key);
                key = decoder_.next();
            } else {
                key = decoder_.next(TerminalKeyDecoder::Input::quiet);
            }
        }
        if (!key) return {};
        // The writer works from the terminal's row first_row_ down.
        if (key->mouse) key->mouse->row -= first_row_;
        return *key;
    }

    // A terminal that hung up has nothing waiting, though it reads as always ready.
    bool input_waiting() override {
        if (decoder_.holds_key() || decoder_.partial()) return true;
        pollfd pfd{in_, POLLIN, 0};
        return poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) && !(pfd.revents & (POLLHUP | POLLERR));
    }

    // A new window size, or the terminal taken again after a stop: the writer asks for the size
    // and the cursor anew.
    bool resized() override {
        notice_taken_again();
        if (!window_changed && !taken_again_) return false;
        window_changed = 0;
        return true;
    }

    bool taken_again() override { return std::exchange(taken_again_, false); }

    void release() override {
        if (out_ < 0) return;
        sigaction(SIGWINCH, &previous_window_action, nullptr);
        write_encoded();
        // Mouse reports stop before the modes are put back; the hand-back takes a cursor report
        // still owed out of the input.
        undo_terminal_changes();
        settle_answers();
        hand_back_terminal(HandBack::release);
        close(out_);
        close(in_);
        out_ = in_ = -1;
    }

private:
    // Others used the terminal while it was handed back for a stop: nothing it was sent before
    // is relied on, from the next byte on.
    void notice_taken_again() {
        if (!terminal_taken_again()) return;
        encoder_.lose_track();
        taken_again_ = true;
    }

    // The encoded bytes to the terminal. Once others used the terminal, nothing goes out until
    // the writer knows (taken_again()): what it had drawn for the screen as it was would land
    // over their lines. False then.
    bool write_encoded() {
        const bool sending = !taken_again_;
        if (sending) {
            core::write_all(out_, encoder_.bytes());
        } else {
            encoder_.lose_track();
        }
        encoder_.clear();
        return sending;
    }

    // False at once for a terminal that hung up: nothing will come from it, though it polls
    // as ready.
    bool wait_for_input(int milliseconds) {
        if (milliseconds <= 0) return false;
        pollfd pfd{in_, POLLIN, 0};
        return poll(&pfd, 1, milliseconds) > 0 && !(pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    enum class Reading {
        until_key,  // stop once a key is decoded: the rest waits in the terminal, in order
        all,        // everything there is, for a cursor report behind typed keys
    };

    // What the terminal has sent and nobody has read yet, without waiting, to the decoder. At
    // most kMostBytesPerRead in one call, so that a flood of input never holds a key read up.
    void read_available(Reading reading) {
        char buffer[kReadSize];
        std::size_t read_so_far = 0;
        pollfd pfd{in_, POLLIN, 0};
        while (read_so_far < kMostBytesPerRead && !(reading == Reading::until_key && decoder_.holds_key()) &&
               poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = ::read(in_, buffer, sizeof buffer);
            if (n <= 0) return;
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            read_so_far += static_cast<std::size_t>(n);
        }
        if (decoder_.queries_outstanding() > 0 || answers_noted_ > 0) settle_answers();
    }

    // The reports still owed, as the hand-back sees them, and those a hand-back took meanwhile
    // counted off.
    void settle_answers() {
        decoder_.queries_dropped(note_answers_due(decoder_.queries_outstanding()));
        answers_noted_ = decoder_.queries_outstanding();
    }

    // Asks for the cursor position report and waits for it a limited time; keys typed before
    // or around it stay with the decoder, and a report that comes later is recognised and
    // dropped whenever it arrives.
    // A stop meanwhile takes the report out of the input at its hand-back: the wait ends there.
    bool ask_cursor(Point& cursor) {
        write_encoded();
        // Owed from before the query is sent, so that a hand-back at any moment waits for it.
        decoder_.query_sent();
        note_query_sent();
        settle_answers();
        if (!core::write_all(out_, vt::kCursorQuery)) {
            decoder_.queries_dropped(1);
            settle_answers();
            return false;
        }
        const long long deadline = now_ms() + kAnswerTimeoutMs;
        for (;;) {
            read_available(Reading::all);
            if (std::optional<Point> report = decoder_.take_cursor_report()) {
                cursor = *report;
                return true;
            }
            if (decoder_.queries_outstanding() == 0 || !wait_for_input(static_cast<int>(deadline - now_ms())))
                return false;
        }
    }

    int out_, in_;
    int first_row_ = 0;                        // the window's row that is the model's row 0
    std::unique_ptr<GlyphSpelling> spelling_;  // the character set of LC_CTYPE
    TerminalEncoder encoder_;
    TerminalKeyDecoder decoder_;  // bytes from the terminal, as keys and reports
    bool cursor_shown_unsent_ = false;
    bool taken_again_ = false;  // noticed, and not yet told to the writer
    int answers_noted_ = 0;     // cursor reports owed, as the hand-back was last told
};

}  // namespace

std::unique_ptr<Device> open_console_device(OpenError& error) {
    const int out_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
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
    const int in_fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    termios modes;
    if (in_fd < 0 || tcgetattr(in_fd, &modes) != 0) {
        if (in_fd >= 0) close(in_fd);
        close(out_fd);
        error = OpenError::no_input;
        return nullptr;
    }
    follow_window_changes();
    take_terminal(out_fd, in_fd, modes);
    error = OpenError::none;
    return std::make_unique<TerminalDevice>(out_fd, in_fd);
}

void write_standard_error(std::string_view bytes) { core::write_all(STDERR_FILENO, bytes); }

}  // namespace console
