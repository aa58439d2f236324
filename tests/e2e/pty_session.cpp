/*
 * Runs a program on a pseudo-terminal and plays the terminal for it: what the program writes is
 * read from the master side, kept raw and fed to libvterm, whose answers to queries can go back as
 * input. A Session keeps everything in one State, set up in the order emulator, pty, child. No
 * thread works in the background, so output is read and the screen moves on only while a call such
 * as pump, wait_until or finish runs. finish() waits for the end, drains the pty and gathers the
 * Result. The functions after run() work on plain bytes and need no session.
 */
#include "e2e/pty_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern "C" {
#include <vterm.h>
}

#include "e2e/temp_dir.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("pty session: " + what + ": " + std::strerror(errno));
}

// The default flags are tested first because libvterm keeps them beside the index or RGB value: a
// default foreground may also be index 7, and testing the index first would report it as that.
Colour colour_of(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return Colour::terminal_default();
    if (VTERM_COLOR_IS_INDEXED(&c)) return Colour::indexed(c.indexed.idx);
    return Colour::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

VTermColor vterm_colour(const Colour& c, bool foreground) {
    VTermColor out;
    switch (c.kind) {
        case Colour::Kind::indexed: vterm_color_indexed(&out, c.index); break;
        case Colour::Kind::rgb: vterm_color_rgb(&out, c.red, c.green, c.blue); break;
        case Colour::Kind::default_colour:
            // The index is only a fallback value under the default flag. vterm_color_indexed sets
            // the type afresh, so the flag has to be added after it.
            vterm_color_indexed(&out, foreground ? 7 : 0);
            out.type |= foreground ? VTERM_COLOR_DEFAULT_FG : VTERM_COLOR_DEFAULT_BG;
            break;
    }
    return out;
}

Cell cell_of(const VTermScreenCell& vc) {
    Cell cell;
    if (vc.chars[0] == static_cast<std::uint32_t>(-1)) {  // right half of a wide character
        cell.width = 0;
    } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0; ++i)
            cell.chars += static_cast<char32_t>(vc.chars[i]);
        cell.width = static_cast<unsigned char>(vc.width);
    }
    cell.fg = colour_of(vc.fg);
    cell.bg = colour_of(vc.bg);
    cell.bold = vc.attrs.bold;
    cell.reverse = vc.attrs.reverse;
    cell.underline = vc.attrs.underline != 0;
    return cell;
}

// Width 0 marks the right half of a wide character, skipped so that the character appears once; an
// empty cell counts as a space. In a row of blanks find_last_not_of gives npos, and npos + 1 wraps
// to 0, so the whole text is erased.
std::string text_of(const std::vector<Cell>& cells, bool keep_trailing) {
    std::string text;
    for (const Cell& cell : cells) {
        if (cell.width == 0) continue;
        text += cell.empty() ? std::string(" ") : utf8(cell.chars);
    }
    if (!keep_trailing) text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Adds the flag to those already set. The read loop in State::pump relies on it: it reads until
// EAGAIN and would otherwise block once the output is used up.
bool set_nonblocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Gives a descriptor that becomes readable when the process ends, so one poll can wait for output
// and for the end together. The result is -1 where the system call is unknown or fails; the waits
// then look for the end every few milliseconds.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

// The folder is made on the first call and lives until the test process exits, so all sessions
// using the default environment share one state directory.
const std::filesystem::path& state_home() {
    static const TempDir folder;
    return folder.path();
}

std::vector<std::string> default_environment() {
    std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin",
                                            "XDG_STATE_HOME=" + state_home().string()};
    // The sanitizer lane's settings reach the program under test too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return environment;
}

std::string describe(const Colour& colour) {
    char text[48];
    switch (colour.kind) {
        case Colour::Kind::default_colour: return "default";
        case Colour::Kind::indexed: std::snprintf(text, sizeof text, "index %d", colour.index); return text;
        case Colour::Kind::rgb:
            std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", colour.red, colour.green, colour.blue);
            return text;
    }
    return "?";
}

std::string Screen::row(int index, bool keep_trailing) const {
    return text_of(cells.at(static_cast<std::size_t>(index)), keep_trailing);
}

std::vector<std::string> Screen::rows_text() const {
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r) out.push_back(row(r));
    return out;
}

std::vector<std::string> Screen::scrollback_text() const {
    std::vector<std::string> out;
    for (const auto& line : scrollback) out.push_back(text_of(line, false));
    return out;
}

// Rows are searched one at a time with their trailing blanks, so a text ending in spaces can be
// found, but one that wraps onto the next row cannot.
bool Screen::contains(std::string_view text) const {
    for (int r = 0; r < rows; ++r)
        if (row(r, true).find(text) != std::string::npos) return true;
    return false;
}

// Owns the child, the descriptors, the emulator and the temporary stream files. libvterm's
// callbacks receive its address, so it must stay where it is while the emulator lives.
struct Session::State {
    Options options;
    int master = -1, slave = -1;
    pid_t pid = -1;
    int pidfd = -1;
    bool reaped = false, master_closed = false, finished = false, timed_out = false;
    int wait_status = 0;
    Clock::time_point deadline;
    std::string unfed;  // the start of a character whose other bytes have not come yet

    VTerm* vt = nullptr;
    VTermScreen* vscreen = nullptr;
    VTermState* vstate = nullptr;
    bool forwarding = false;
    bool cursor_visible = true;
    bool mouse_reporting = false;
    int bells = 0;
    std::vector<std::vector<Cell>> scrollback;

    std::string output, answers;
    termios modes_before{};
    std::string stdout_path, stderr_path;

    // Also runs when a step of the Session constructor throws, so each resource is checked before
    // it is released. A child still running is killed and then waited for, which leaves no zombie;
    // a reaped one is left alone because its id may belong to another process by then.
    ~State() {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : {master, slave, pidfd})
            if (fd >= 0) close(fd);
        if (vt) vterm_free(vt);
        for (const std::string& path : {stdout_path, stderr_path})
            if (!path.empty()) unlink(path.c_str());
    }

    // libvterm calls this with the bytes a terminal would send back, such as a cursor position
    // report. They are recorded even when answer_queries is off, so a test can see what would have
    // been answered to a program that gets no reply.
    static void on_output(const char* bytes, size_t length, void* user) {
        auto* self = static_cast<State*>(user);
        if (!self->forwarding) return;
        self->answers.append(bytes, length);
        if (self->options.answer_queries && self->master >= 0) self->write_master(std::string_view(bytes, length));
    }
    static int on_pushline(int cols, const VTermScreenCell* cells, void* user) {
        auto* self = static_cast<State*>(user);
        std::vector<Cell> line;
        for (int c = 0; c < cols; ++c) line.push_back(cell_of(cells[c]));
        self->scrollback.push_back(std::move(line));
        return 1;
    }
    static int on_termprop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<State*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean;
        if (prop == VTERM_PROP_MOUSE) self->mouse_reporting = value->number != VTERM_PROP_MOUSE_NONE;
        return 1;
    }
    static int on_bell(void* user) {
        ++static_cast<State*>(user)->bells;
        return 1;
    }

    // The callbacks and default colours are in place before the reset, so that what the reset
    // reports is noted and the cleared screen has the right colours. Forwarding is switched on
    // last: queries inside the prefill are not the program's and get no answer.
    void start_emulator() {
        vt = vterm_new(options.rows, options.cols);
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(vt, &State::on_output, this);
        vscreen = vterm_obtain_screen(vt);
        vstate = vterm_obtain_state(vt);
        // Static because libvterm keeps the pointer to this table and does not copy it.
        static const VTermScreenCallbacks callbacks = {
            nullptr, nullptr, nullptr, &State::on_termprop, &State::on_bell, nullptr, &State::on_pushline, nullptr,
        };
        vterm_screen_set_callbacks(vscreen, &callbacks, this);
        if (options.default_colours) {
            VTermColor fg = vterm_colour(options.default_colours->first, true);
            VTermColor bg = vterm_colour(options.default_colours->second, false);
            vterm_state_set_default_colors(vstate, &fg, &bg);
        }
        vterm_screen_reset(vscreen, 1);
        if (!options.prefill.empty()) vterm_input_write(vt, options.prefill.data(), options.prefill.size());
        forwarding = true;
    }

    // Size and modes are set on the slave before the child exists, so the program finds them at
    // its first look. The slave stays open here for the whole session: the modes can then still be
    // read after the program ends, and the master does not report EIO before finish() closes it.
    void open_pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0) fail("posix_openpt");
        if (grantpt(master) != 0 || unlockpt(master) != 0) fail("grantpt/unlockpt");
        char name[128];
        if (ptsname_r(master, name, sizeof name) != 0) fail("ptsname_r");
        slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) fail("open slave");
        winsize size{};
        // The size the kernel reports can differ from the emulator's, for instance to test a
        // program told 0 by 0 while the screen has real rows.
        const auto [rows, cols] = options.reported_size.value_or(std::pair{options.rows, options.cols});
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        if (ioctl(slave, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
        if (options.modes && tcsetattr(slave, TCSANOW, &*options.modes) != 0) fail("tcsetattr");
        if (tcgetattr(slave, &modes_before) != 0) fail("tcgetattr");
        if (!set_nonblocking(master)) fail("O_NONBLOCK");
        // The deadline is not set yet and still lies at the clock's epoch, so write_master gives
        // up at the first EAGAIN instead of waiting for a reader that does not exist.
        if (!options.typed_ahead.empty()) write_master(options.typed_ahead);
    }

    // A descriptor for one of the child's standard streams; -1 means the pty.
    int stream_fd(Stream stream, std::string& path, int flags) {
        switch (stream) {
            case Stream::pty: return -1;
            case Stream::null: {
                int fd = open("/dev/null", flags | O_CLOEXEC);
                if (fd < 0) fail("open /dev/null");
                return fd;
            }
            case Stream::file: {
                char name[] = "/tmp/fotoren-e2e-stream-XXXXXX";
                int fd = mkostemp(name, O_CLOEXEC);
                if (fd < 0) fail("mkostemp");
                // A non-empty path is what later tells finish() to read the file back and the
                // destructor to delete it.
                path = name;
                return fd;
            }
        }
        return -1;
    }

    void start_child() {
        if (options.argv.empty()) throw std::runtime_error("pty session: no program given");
        std::vector<char*> argv, envp;
        // The pointer arrays are built before the fork because allocating memory in the child is
        // not async-signal-safe. They point into the strings of options, which must not change
        // until execve has run.
        for (std::string& arg : options.argv) argv.push_back(arg.data());
        argv.push_back(nullptr);
        for (std::string& var : options.environment) envp.push_back(var.data());
        envp.push_back(nullptr);
        char slave_name[128];
        if (ptsname_r(master, slave_name, sizeof slave_name) != 0) fail("ptsname_r");
        std::string cwd = options.working_directory.string();

        std::string unused;
        if (options.stdin_to == Stream::file) throw std::runtime_error("pty session: stdin from a file is not offered");
        int fds[3] = {stream_fd(options.stdin_to, unused, O_RDONLY),
                      stream_fd(options.stdout_to, stdout_path, O_WRONLY),
                      stream_fd(options.stderr_to, stderr_path, O_WRONLY)};
        // Tells the parent whether execve worked. Both ends close on exec, so success shows as end
        // of file with nothing read; on failure the child sends errno followed by the name of the
        // step that failed.
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) fail("pipe2");

        pid = fork();
        if (pid < 0) fail("fork");
        if (pid == 0) {
            // The child: only async-signal-safe calls from here on.
            sigset_t none;
            sigemptyset(&none);
            // A signal mask survives execve, so signals blocked in the test process would stay
            // blocked in the program.
            sigprocmask(SIG_SETMASK, &none, nullptr);
            // Every disposition the test process may have (ignored signals are inherited) back
            // to the default; the ones that cannot be changed refuse quietly.
            for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
            int tty = -1;
            const char* step = "setsid";
            if (setsid() < 0) goto failed;
            step = "open the terminal";
            tty = open(slave_name, O_RDWR);  // a session leader without one: it becomes the controlling terminal
            if (tty < 0) goto failed;
            step = "TIOCSCTTY";
            if (ioctl(tty, TIOCSCTTY, 0) != 0) goto failed;
            step = "dup2";
            for (int i = 0; i < 3; ++i)
                if (dup2(fds[i] >= 0 ? fds[i] : tty, i) < 0) goto failed;
            if (tty > 2) close(tty);
            step = "chdir";
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) goto failed;
            step = "execve";
            execve(argv[0], argv.data(), envp.data());
        failed:
            // Saved first, since the writes below may change errno.
            int error = errno;
            (void)!write(report[1], &error, sizeof error);
            (void)!write(report[1], step, std::strlen(step));
            // _exit skips the exit handlers and stdio buffers copied from the test process, which
            // exit would run and flush a second time.
            _exit(127);
        }
        // The parent's copy of the write end must go before the read, or the pipe would never
        // reach its end and the read would wait forever after a successful start.
        close(report[1]);
        for (int fd : fds)
            if (fd >= 0) close(fd);
        char message[128] = {};
        ssize_t n;
        do n = read(report[0], message, sizeof message - 1);
        while (n < 0 && errno == EINTR);
        close(report[0]);
        if (n > 0) {
            int error;
            std::memcpy(&error, message, sizeof error);
            // The child is collected and marked as reaped before fail throws, so the destructor
            // neither signals nor waits for an id that is free again.
            waitpid(pid, nullptr, 0);
            reaped = true;
            errno = error;
            fail(std::string("child: ") + (message + sizeof error) + " " + options.argv[0]);
        }
        pidfd = open_pidfd(pid);
        // The time limit counts from here, when the program is known to have started.
        deadline = Clock::now() + options.timeout;
    }

    // Writes can be partial, so what was taken is cut off and the rest tried again. With a full
    // input queue it waits in steps of 10 ms until the session's deadline; after that, or when the
    // terminal is gone, the remaining bytes are dropped without an error.
    void write_master(std::string_view bytes) {
        while (!bytes.empty() && !master_closed) {
            ssize_t n = ::write(master, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                // The program is not reading; let its output through meanwhile.
                if (Clock::now() >= deadline) return;
                pollfd pfd{master, POLLOUT, 0};
                poll(&pfd, 1, 10);
            } else {
                return;  // the program is gone
            }
        }
    }

    // Safe to repeat: once the child is collected its status is kept and waitpid is not called
    // again. With block false it only looks, and leaves everything unchanged while the child runs.
    void reap(bool block) {
        if (reaped) return;
        int status;
        pid_t done;
        do done = waitpid(pid, &status, block ? 0 : WNOHANG);
        while (done < 0 && errno == EINTR);
        if (done == pid) {
            reaped = true;
            wait_status = status;
        }
    }

    // Reads what is there within `wait` and feeds it to the emulator; notes the child's end.
    void pump(std::chrono::milliseconds wait) {
        pollfd fds[2] = {{master, POLLIN, 0}, {pidfd, POLLIN, 0}};
        // After reaping, the pidfd is left out: it stays readable for good and would make each
        // poll return at once. The master comes first in the array so that a count of 1 selects it
        // alone.
        int count = (!reaped && pidfd >= 0) ? 2 : 1;
        auto ms = std::max<long long>(0, wait.count());
        if (!reaped && pidfd < 0) ms = std::min<long long>(ms, 5);  // no pidfd: look for the end often
        if (master_closed) count = 0;
        int ready = poll(count ? fds : nullptr, static_cast<nfds_t>(count), static_cast<int>(ms));
        if (ready > 0 && !master_closed && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[65536];
            for (;;) {
                ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) {
                    output.append(buffer, static_cast<std::size_t>(n));
                    feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                // EIO (or 0): every slave descriptor is closed and everything has been read.
                if (n == 0 || errno != EAGAIN) master_closed = true;
                break;
            }
        }
        reap(false);
    }

    // A read may end inside a character. If C3 comes at the end of one read and A9 at the start of
    // the next, C3 waits in unfed and both bytes reach the emulator together.
    void feed(std::string_view bytes) {
        unfed.append(bytes);
        const std::size_t whole = whole_utf8_length(unfed);
        vterm_input_write(vt, unfed.data(), whole);
        unfed.erase(0, whole);
    }

    // Copies everything out of the emulator, so a Screen stays as it was while the session goes
    // on. The pen is the colour and style that the next printed character would get, which shows
    // whether a program reset them.
    Screen snapshot() const {
        Screen s;
        vterm_get_size(vt, &s.rows, &s.cols);
        for (int r = 0; r < s.rows; ++r) {
            std::vector<Cell> line;
            for (int c = 0; c < s.cols; ++c) {
                VTermScreenCell vc;
                vterm_screen_get_cell(vscreen, VTermPos{r, c}, &vc);
                line.push_back(cell_of(vc));
            }
            s.cells.push_back(std::move(line));
        }
        VTermPos cursor;
        vterm_state_get_cursorpos(vstate, &cursor);
        s.cursor = Position{cursor.row, cursor.col};
        s.cursor_visible = cursor_visible;
        s.mouse_reporting = mouse_reporting;
        VTermValue value;
        vterm_state_get_penattr(vstate, VTERM_ATTR_FOREGROUND, &value);
        s.pen_fg = colour_of(value.color);
        vterm_state_get_penattr(vstate, VTERM_ATTR_BACKGROUND, &value);
        s.pen_bg = colour_of(value.color);
        vterm_state_get_penattr(vstate, VTERM_ATTR_BOLD, &value);
        s.pen_bold = value.boolean;
        vterm_state_get_penattr(vstate, VTERM_ATTR_REVERSE, &value);
        s.pen_reverse = value.boolean;
        s.scrollback = scrollback;
        s.bells = bells;
        return s;
    }
};

// The emulator comes first because the pty's child may query it as soon as it runs. State is
// complete by then, so a throw from any step still cleans up through its destructor.
Session::Session(Options options) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
    state_->start_emulator();
    state_->open_pty();
    state_->start_child();
}

Session::~Session() = default;

pid_t Session::pid() const { return state_->pid; }

void Session::send(std::string_view bytes) { state_->write_master(bytes); }

// Output already waiting was drawn for the old size and is fed first. The emulator changes before
// the kernel does, because the ioctl sends SIGWINCH and the redraw that follows should meet the
// new size.
void Session::resize(int rows, int cols) {
    state_->pump(std::chrono::milliseconds(0));
    vterm_set_size(state_->vt, rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(state_->master, TIOCSWINSZ, &size);
}

bool Session::send_signal(int signal) {
    state_->reap(false);  // an ended program not yet reaped keeps its id, so the kill stays ours
    return !state_->reaped && kill(state_->pid, signal) == 0;
}

// Closing the master is what the kernel treats as a lost terminal, and the session leader gets
// SIGHUP. The descriptor is set to -1 so the destructor does not close it again.
void Session::hang_up() {
    if (state_->master_closed) return;
    close(state_->master);
    state_->master = -1;
    state_->master_closed = true;
}

// Waits without reading the master, so a program blocked on a full terminal does not get any
// further here. The wait of at least 1 ms keeps the loop from spinning when less than a
// millisecond is left.
bool Session::wait_for_end(std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    for (;;) {
        state_->reap(false);
        const auto now = Clock::now();
        if (state_->reaped || now >= until) return state_->reaped;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        if (state_->pidfd >= 0) {
            pollfd pfd{state_->pidfd, POLLIN, 0};
            poll(&pfd, 1, static_cast<int>(std::max<long long>(1, left.count())));
        } else {
            poll(nullptr, 0, static_cast<int>(std::min<long long>(5, left.count())));
        }
    }
}

void Session::pump(std::chrono::milliseconds wait) {
    if (!state_->master_closed) state_->pump(wait);
}

// Bytes the program has written that no pump has taken yet. A closed master or a failed query
// counts as 0.
std::size_t Session::unread() const {
    int count = 0;
    if (state_->master_closed || ioctl(state_->master, FIONREAD, &count) != 0) return 0;
    return static_cast<std::size_t>(count);
}

// The condition is tested before the first wait, so a screen that already fits succeeds even with
// a timeout of 0. It sees a new snapshot after each pump, which returns on output or on the
// program's end.
bool Session::wait_until(const std::function<bool(const Screen&)>& condition, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    for (;;) {
        if (condition(state_->snapshot())) return true;
        const auto now = Clock::now();
        if (now >= until || state_->master_closed) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        if (state_->reaped) {
            // The program has ended: only what is already on its way can still come.
            state_->pump(std::min(left, std::chrono::milliseconds(50)));
            return condition(state_->snapshot());
        }
        state_->pump(left);
    }
}

bool Session::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
    return wait_until([&](const Screen& screen) { return screen.contains(text); }, timeout);
}

Screen Session::screen() {
    if (!state_->master_closed) state_->pump(std::chrono::milliseconds(0));
    return state_->snapshot();
}

const std::string& Session::output() const { return state_->output; }

// Asks through the slave, which finish() closes; a call after that throws.
termios Session::terminal_modes() const {
    termios modes{};
    if (tcgetattr(state_->slave, &modes) != 0) fail("tcgetattr");
    return modes;
}

// Can be called once, since it closes the slave and uses up the session. The order matters: wait
// for the end, read the modes, close the slave, drain the output, then collect the results.
Result Session::finish() {
    State& s = *state_;
    if (s.finished) throw std::runtime_error("pty session: finish() called twice");
    s.finished = true;
    Result result;
    // Output is read during the wait, because a program that fills the pty's buffer would block in
    // write and never end. Past the deadline it is killed, and the blocking reap then collects it.
    while (!s.reaped) {
        auto now = Clock::now();
        if (now >= s.deadline) {
            result.timed_out = true;
            kill(s.pid, SIGKILL);
            s.reap(true);
            break;
        }
        s.pump(std::chrono::duration_cast<std::chrono::milliseconds>(s.deadline - now));
    }
    tcgetattr(s.slave, &result.modes_after);
    // With the last slave descriptor closed the master reads what is left, then EIO.
    close(s.slave);
    s.slave = -1;
    // A process the program left behind may hold the slave open, so EIO might never come; two
    // seconds bound the wait.
    const auto drain_deadline = Clock::now() + std::chrono::seconds(2);
    while (!s.master_closed && Clock::now() < drain_deadline) s.pump(std::chrono::milliseconds(100));

    result.exited = WIFEXITED(s.wait_status);
    result.exit_status = result.exited ? WEXITSTATUS(s.wait_status) : -1;
    // Exactly one of the two is telling: exit code 3 gives exit_status 3 and signal 0, while a
    // kill by SIGKILL gives -1 and 9.
    result.signal = WIFSIGNALED(s.wait_status) ? WTERMSIG(s.wait_status) : 0;
    result.screen = s.snapshot();
    result.output = s.output;
    result.answers = s.answers;
    result.modes_before = s.modes_before;
    if (!s.stdout_path.empty()) result.stdout_bytes = read_whole_file(s.stdout_path);
    if (!s.stderr_path.empty()) result.stderr_bytes = read_whole_file(s.stderr_path);
    return result;
}

termios fresh_pty_modes() {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) fail("posix_openpt");
    char name[128];
    int slave = -1;
    termios modes{};
    if (grantpt(master) == 0 && unlockpt(master) == 0 && ptsname_r(master, name, sizeof name) == 0)
        slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    bool ok = slave >= 0 && tcgetattr(slave, &modes) == 0;
    if (slave >= 0) close(slave);
    close(master);
    if (!ok) fail("reading a new pty's modes");
    return modes;
}

Result run(Options options) { return Session(std::move(options)).finish(); }

// Counts "->" unless another dash stands before it: "a -> b" counts as 1 and "a --> b" as 0. The
// search starts at 1 because the byte before a match is read, so an arrow at the very start is not
// counted.
std::size_t count_announced(std::string_view output) {
    std::size_t count = 0;
    for (std::size_t at = output.find("->", 1); at != std::string_view::npos; at = output.find("->", at + 1))
        if (output[at - 1] != '-') ++count;
    return count;
}

// Gives the length up to the last character that may be fed now. For 41 E2 82, 82 is skipped, E2
// is found two from the end but needs three bytes, and the result is 1. Once AC follows, the
// result is 4. Three continuation bytes in a row end the search: they complete a four-byte
// character or are malformed, so nothing is held back.
std::size_t whole_utf8_length(std::string_view bytes) {
    // The last lead byte among the final three, and whether its sequence is complete.
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const unsigned char b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

// Puts the high bits in the lead byte and six bits in each byte after it: U+20AC gives 2, 2 and
// 2C, hence E2 82 AC. Surrogates and values above U+10FFFF are encoded without a check.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) out += utf8(c);
    return out;
}

// The pieces joined together give the input again, since each starts where the last ended and
// takes at least one byte. ESC [1mA becomes a csi piece, ESC [1m, and a text piece, A.
std::vector<OutputPiece> split_output(std::string_view s) {
    std::vector<OutputPiece> pieces;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = byte(i);
        std::size_t end = i + 1;
        OutputPiece::Kind kind;
        if (b == 0x1B) {
            if (i + 1 < s.size() && s[i + 1] == '[') {
                end = i + 2;
                while (end < s.size() && byte(end) >= 0x30 && byte(end) <= 0x3F) ++end;  // parameters
                while (end < s.size() && byte(end) >= 0x20 && byte(end) <= 0x2F) ++end;  // intermediates
                if (end < s.size() && byte(end) >= 0x40 && byte(end) <= 0x7E) {
                    kind = OutputPiece::Kind::csi;
                    ++end;
                } else {
                    // The piece stops before the byte that broke the sequence, so that byte is
                    // classified by itself in the next round.
                    kind = OutputPiece::Kind::escape;  // unfinished or malformed
                }
            } else {
                kind = OutputPiece::Kind::escape;
                end = std::min(s.size(), i + 2);
            }
        } else if (b < 0x20 || b == 0x7F) {
            kind = OutputPiece::Kind::control;
        } else if (b < 0x80) {
            kind = OutputPiece::Kind::text;
        } else if (b < 0xA0) {
            kind = OutputPiece::Kind::c1;  // a stray continuation byte that 8-bit terminals act on
        } else {
            std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            bool valid = length > 0 && b <= 0xF4 && b >= 0xC2 && i + length <= s.size();
            // The mask keeps the lead byte's payload: 1F for two bytes, 0F for three, 07 for four.
            char32_t c = b & (0x7F >> length);
            for (std::size_t k = 1; valid && k < length; ++k) {
                valid = (byte(i + k) & 0xC0) == 0x80;
                c = (c << 6) | (byte(i + k) & 0x3F);
            }
            if (valid)
                valid = !(length == 3 && c < 0x800) && !(length == 4 && c < 0x10000) && !(c >= 0xD800 && c <= 0xDFFF) &&
                        c <= 0x10FFFF;
            if (valid) {
                end = i + length;
                // A well-formed pair can still encode a control: C2 85 is U+0085, which counts as
                // c1 and not as text.
                kind = (c >= 0x80 && c <= 0x9F) ? OutputPiece::Kind::c1 : OutputPiece::Kind::text;
            } else {
                // Only the first byte is taken as invalid; the bytes after it are judged afresh,
                // so a valid character right behind it is not lost.
                kind = OutputPiece::Kind::invalid;
            }
        }
        pieces.push_back(OutputPiece{kind, std::string(s.substr(i, end - i))});
        i = end;
    }
    return pieces;
}

// Makes bytes readable in test failures. A backslash is doubled so that one in the data cannot be
// taken for an escape written here; bytes from 7F up become hex, so C3 A9 reads \xc3\xa9.
std::string printable(std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b == 0x1B) {
            out += "\\e";
        } else if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace e2e
