// The Windows console device: the model is the console's whole screen buffer. Cells go into a
// console image (one CHAR_INFO per cell, kept as the console should show it) and each send
// writes the rectangle that holds every span changed since the last one. A scroll is the
// console's own block move, made at the send for all the scrolls since the last one.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "console/screen/device.h"
#include "console/screen/row_ring.h"
#include "console/windows/console_hand_back_win32.h"
#include "console/windows/console_input_wait_win32.h"
#include "console/windows/console_key_decoder.h"

// Cells of the console image compare by glyph and attribute; the ring's blank row needs it. In
// the global namespace, where lookup finds it for the Windows type.
static bool operator==(const CHAR_INFO& a, const CHAR_INFO& b) {
    return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

namespace console {

namespace {

constexpr DWORD kInputMode = ENABLE_MOUSE_INPUT;  // no echo, no lines, Ctrl+C as a key
constexpr UINT kCloseItemOff = MF_GRAYED | MF_DISABLED;
constexpr DWORD kBellHertz = 700, kBellMilliseconds = 164;  // 3 ticks of 1/18.2 s

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle open_console_file(const wchar_t* name) {
    HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The console window's system menu, or null where the window or its menu does not exist.
// GetConsoleWindow is looked up, since older kernels lack it.
HMENU console_system_menu() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto get_window =
        reinterpret_cast<HWND(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetConsoleWindow")));
    HWND window = get_window ? get_window() : nullptr;
    return window ? GetSystemMenu(window, FALSE) : nullptr;
}

// Sets the close item, with the kernel's own switch too where it has one.
void set_close_item(HMENU menu, bool enabled) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto set_menu_close =
        reinterpret_cast<BOOL(WINAPI*)(BOOL)>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetConsoleMenuClose")));
    if (set_menu_close) set_menu_close(enabled);
    EnableMenuItem(menu, SC_CLOSE, static_cast<UINT>(MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)));
}

CONSOLE_CURSOR_INFO cursor_info(CursorShape shape) {
    switch (shape) {
        case CursorShape::none: return {13, FALSE};
        case CursorShape::normal: return {13, TRUE};
    }
    return {13, TRUE};
}

// What the console had when it was taken over; read by the crash filter too.
struct HeldConsole {
    HANDLE output = nullptr, input = nullptr;
    CONSOLE_SCREEN_BUFFER_INFO found{};
    DWORD input_mode = 0;
};
HeldConsole held;

class Win32Device final : public Device {
public:
    Win32Device(Handle output, Handle input, HMENU menu, bool close_enabled)
        : output_(std::move(output)), input_(std::move(input)), menu_(menu), close_enabled_(close_enabled) {}
    ~Win32Device() override { release(); }

    // The model covers the buffer's top rows and left columns, as many as it may; the window
    // is read only where it lies in that part.
    bool query(DeviceState& state) override {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!output_ || !GetConsoleScreenBufferInfo(output_.get(), &info)) {
            image_ = RowRing<CHAR_INFO>{};
            return false;
        }
        const CoveredSize covered = covered_size(info.dwSize.Y, info.dwSize.X);
        if (!live() || covered.cols != image_.cols() || covered.rows != image_.rows()) {
            image_.assign(covered.rows, covered.cols, CHAR_INFO{});
            changed_ = empty_rect();
            scrolled_ = 0;
        }
        size_changed_ = false;
        whole_buffer_ = image_.rows() == info.dwSize.Y && image_.cols() == info.dwSize.X;
        DWORD mode = 0;
        processed_output_ = GetConsoleMode(output_.get(), &mode) && (mode & ENABLE_PROCESSED_OUTPUT) != 0;
        console_cursor_ = Point{info.dwCursorPosition.Y, info.dwCursorPosition.X};
        state.rows = image_.rows();
        state.cols = image_.cols();
        state.cursor = Point{info.dwCursorPosition.Y, info.dwCursorPosition.X};
        state.window = Rect{info.srWindow.Top, info.srWindow.Left, std::min<int>(info.srWindow.Bottom, state.rows - 1),
                            std::min<int>(info.srWindow.Right, state.cols - 1)};
        return true;
    }

    ReadBack read_back(Rect& window, std::vector<DeviceCell>& cells) override {
        if (!live() || window.height() <= 0 || window.width() <= 0) return ReadBack::failed;
        const int stride = window.width();
        std::vector<CHAR_INFO> shown(static_cast<std::size_t>(window.height() * stride));
        SMALL_RECT region = small_rect(window);
        if (!ReadConsoleOutputW(output_.get(), shown.data(), size_of(window), COORD{0, 0}, &region))
            return ReadBack::failed;
        // The console may read less than the window: the cells it did read are taken over.
        const Rect read_area{region.Top, region.Left, region.Bottom, region.Right};
        if (read_area.height() <= 0 || read_area.width() <= 0) return ReadBack::failed;
        cells.clear();
        for (int r = read_area.top; r <= read_area.bottom; ++r)
            for (int c = read_area.left; c <= read_area.right; ++c) {
                const CHAR_INFO& read =
                    shown[static_cast<std::size_t>((r - read_area.top) * stride + (c - read_area.left))];
                image_.at(r, c) = read;
                cells.push_back(DeviceCell{static_cast<char16_t>(read.Char.UnicodeChar),
                                           static_cast<std::uint8_t>(read.Attributes & 0xFF)});
            }
        window = read_area;
        return ReadBack::cells;
    }

    void put(int row, int col, const DeviceCell* cells, int count) override {
        if (!live() || count <= 0) return;
        CHAR_INFO* line = image_.row(row);
        for (int i = 0; i < count; ++i) line[col + i] = char_info(cells[i]);
        changed_.top = std::min(changed_.top, row);
        changed_.left = std::min(changed_.left, col);
        changed_.bottom = std::max(changed_.bottom, row);
        changed_.right = std::max(changed_.right, col + count - 1);
    }

    // The image scrolls at once; the console at the next send, by all the rows since the last.
    // Spans not yet written move up with it; those about to leave the top are written first, so
    // that they reach the console (and a hosting terminal's history) before they leave.
    bool scroll_up(int rows, DeviceCell fill) override {
        if (!live()) return false;
        const CHAR_INFO blank = char_info(fill);
        if (changed_.top < std::min(rows, image_.rows()) && changed_.top <= changed_.bottom) {
            scroll_console();
            write_changed();
        }
        if (scrolled_ > 0 && blank != scroll_fill_) scroll_console();
        rows = std::min(rows, image_.rows());
        scroll_fill_ = blank;
        scrolled_ = std::min(scrolled_ + rows, image_.rows());
        image_.scroll_up(rows, blank);
        changed_.top = std::max(changed_.top - rows, 0);
        changed_.bottom -= rows;
        if (changed_.bottom < changed_.top) changed_ = empty_rect();
        return true;
    }

    void move_cursor(Point position) override {
        cursor_ = position;
        cursor_due_ = true;
    }

    void set_cursor_shape(CursorShape shape) override {
        shape_ = shape;
        shape_due_ = true;
    }

    void beep() override { Beep(kBellHertz, kBellMilliseconds); }

    // Up to 32 waiting events fetched at once; each handed out as one key per call.
    KeyEvent read_key() override {
        if (decoder_.empty()) fetch_input();
        const KeyEvent key = decoder_.next(false);
        note_size_change();
        return key;
    }

    bool input_waiting() override {
        DWORD waiting = 0;
        return !decoder_.empty() || (input_ && GetNumberOfConsoleInputEvents(input_.get(), &waiting) && waiting > 0);
    }

    bool resized() override { return std::exchange(size_changed_, false); }

    void send() override {
        if (!live()) return;
        if (!write_new_rows_as_text()) {
            scroll_console();
            write_changed();
        }
        if (shape_due_) {
            CONSOLE_CURSOR_INFO info = cursor_info(shape_);
            SetConsoleCursorInfo(output_.get(), &info);
            shape_due_ = false;
        }
        if (cursor_due_) {
            SetConsoleCursorPosition(output_.get(),
                                     COORD{static_cast<SHORT>(cursor_.col), static_cast<SHORT>(cursor_.row)});
            console_cursor_ = cursor_;
            cursor_due_ = false;
        }
    }

    // Close item as found, then the buffer, window and input mode.
    void release() override {
        if (!output_) return;
        if (menu_) set_close_item(menu_, close_enabled_);
        image_ = RowRing<CHAR_INFO>{};
        hand_back_console();
        output_.reset();
    }

private:
    // Another program can change the buffer's size; it is looked at whenever keys are read,
    // which is while the failure box waits, and not at every write.
    void note_size_change() {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!live() || !GetConsoleScreenBufferInfo(output_.get(), &info)) return;
        const CoveredSize covered = covered_size(info.dwSize.Y, info.dwSize.X);
        if (covered.rows != image_.rows() || covered.cols != image_.cols()) size_changed_ = true;
    }

    void fetch_input() {
        DWORD waiting = 0;
        // A zero wait has a terminal-hosted console take in the keys typed on the terminal,
        // which it does not for a count alone; they are there at this read or the next.
        if (input_) WaitForSingleObject(input_.get(), 0);
        if (!input_ || !GetNumberOfConsoleInputEvents(input_.get(), &waiting) || waiting == 0) return;
        INPUT_RECORD records[ConsoleKeyDecoder::kFetchLimit];
        DWORD read = 0;
        if (!ReadConsoleInputW(input_.get(), records, ConsoleKeyDecoder::kFetchLimit, &read)) return;
        ConsoleEvent events[ConsoleKeyDecoder::kFetchLimit];
        for (DWORD i = 0; i < read; ++i) events[i] = event_of(records[i]);
        decoder_.add(std::span<const ConsoleEvent>(events, read));
    }

    static ConsoleEvent event_of(const INPUT_RECORD& record) {
        ConsoleEvent event;
        event.kind = static_cast<ConsoleEventKind>(record.EventType);
        if (record.EventType == KEY_EVENT) {
            const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            event.key_down = key.bKeyDown != FALSE;
            event.repeat = key.wRepeatCount;
            event.virtual_key = key.wVirtualKeyCode;
            event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
            event.control_keys = key.dwControlKeyState;
        } else if (record.EventType == MOUSE_EVENT) {
            const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
            event.position = Point{mouse.dwMousePosition.Y, mouse.dwMousePosition.X};
            event.buttons = mouse.dwButtonState;
            event.mouse_flags = mouse.dwEventFlags;
            event.control_keys = mouse.dwControlKeyState;
        }
        return event;
    }

    bool live() const { return image_.rows() > 0; }  // false once the console stopped answering
    Rect empty_rect() const { return Rect{image_.rows(), image_.cols(), 0, 0}; }
    static COORD size_of(const Rect& r) { return COORD{static_cast<SHORT>(r.width()), static_cast<SHORT>(r.height())}; }
    static SMALL_RECT small_rect(const Rect& r) {
        return SMALL_RECT{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
                          static_cast<SHORT>(r.bottom)};
    }
    static CHAR_INFO char_info(DeviceCell cell) {
        CHAR_INFO ci{};
        ci.Char.UnicodeChar = static_cast<WCHAR>(cell.unit);
        ci.Attributes = cell.default_colours ? held.found.wAttributes : cell.colour;
        return ci;
    }

    // The scrolls since the last send, all at once; when every row scrolled away, the image
    // holds the new buffer and is written whole instead.
    void scroll_console() {
        if (scrolled_ == 0) return;
        const int rows = image_.rows(), cols = image_.cols();
        if (scrolled_ >= rows) {
            changed_ = Rect{0, 0, rows - 1, cols - 1};
        } else if (const int moved_rows = scrolled_ - scroll_by_line_feeds(); moved_rows > 0) {
            const SMALL_RECT moved{0, static_cast<SHORT>(moved_rows), static_cast<SHORT>(cols - 1),
                                   static_cast<SHORT>(rows - 1)};
            ScrollConsoleScreenBufferW(output_.get(), &moved, nullptr, COORD{0, 0}, &scroll_fill_);
        }
        scrolled_ = 0;
    }

    // Line feeds written at the buffer's bottom row scroll it as a block move would: where the
    // image is the whole buffer, the console acts on line feeds, and the new rows are blanks.
    bool line_feeds_scroll() const {
        return whole_buffer_ && processed_output_ && scroll_fill_.Char.UnicodeChar == L' ';
    }

    // Line feeds scroll the buffer where they can (line_feeds_scroll), and a terminal hosting the
    // console (a pseudoconsole) sees them as its own scroll, keeping the lines in its history
    // instead of being sent every row again. The rows it scrolled; a block move does the rest.
    int scroll_by_line_feeds() {
        if (!line_feeds_scroll()) return 0;
        const SHORT bottom = static_cast<SHORT>(image_.rows() - 1);
        const bool own_colours = scroll_fill_.Attributes != held.found.wAttributes;
        if (own_colours) SetConsoleTextAttribute(output_.get(), scroll_fill_.Attributes);
        SetConsoleCursorPosition(output_.get(), COORD{0, bottom});
        const std::wstring feeds(static_cast<std::size_t>(scrolled_), L'\n');
        DWORD written = 0;
        WriteConsoleW(output_.get(), feeds.data(), static_cast<DWORD>(feeds.size()), &written, nullptr);
        if (own_colours) SetConsoleTextAttribute(output_.get(), held.found.wAttributes);
        // The cursor goes back where it was unless the send moves it anyway.
        if (!cursor_due_) {
            cursor_ = console_cursor_;
            cursor_due_ = true;
        }
        return static_cast<int>(std::min<DWORD>(written, static_cast<DWORD>(feeds.size())));
    }

    // New rows at the bottom, every change of the send among them, written as the console's
    // plain output: for each, a line break and its text, in one write. That is one call for
    // what would take a scroll, a block of cells and a cursor move, and a terminal hosting the
    // console sees plain lines. Only where line feeds scroll (line_feeds_scroll) in the
    // console's own attribute, each row's text is in that attribute too, holds no unit that the
    // console could act on, and stops short of the last column, where a write would wrap.
    // False, with nothing written, otherwise.
    bool write_new_rows_as_text() {
        const int rows = image_.rows(), cols = image_.cols(), first_new = rows - scrolled_;
        const WORD attributes = held.found.wAttributes;  // of text written and of rows a line feed makes
        if (scrolled_ == 0 || scrolled_ >= rows || !line_feeds_scroll() || scroll_fill_.Attributes != attributes)
            return false;
        if (changed_.top <= changed_.bottom && changed_.top < first_new) return false;
        text_.clear();
        int length = 0;
        for (int r = first_new; r < rows; ++r) {
            const CHAR_INFO* row = image_.row(r);
            length = cols;
            while (length > 0 && row[length - 1] == scroll_fill_) --length;
            if (length == cols) return false;
            text_ += L"\r\n";
            for (int c = 0; c < length; ++c) {
                if (row[c].Attributes != attributes || !plain_text(row[c].Char.UnicodeChar)) return false;
                text_ += row[c].Char.UnicodeChar;
            }
        }
        const SHORT bottom = static_cast<SHORT>(rows - 1);
        if (console_cursor_.row != bottom) SetConsoleCursorPosition(output_.get(), COORD{0, bottom});
        DWORD written = 0;
        WriteConsoleW(output_.get(), text_.data(), static_cast<DWORD>(text_.size()), &written, nullptr);
        console_cursor_ = Point{bottom, length};
        if (!(cursor_ == console_cursor_)) cursor_due_ = true;
        scrolled_ = 0;
        changed_ = empty_rect();
        return true;
    }

    // A unit that takes one cell as it is, whatever the console's output mode: no control
    // character (C0, DEL, C1) and no half of a surrogate pair.
    static bool plain_text(WCHAR unit) {
        return unit >= 0x20 && !(unit >= 0x7F && unit <= 0x9F) && !(unit >= 0xD800 && unit <= 0xDFFF);
    }

    // The changed rectangle from the image, in one call, or two where it wraps round the ring.
    void write_changed() {
        for (int top = changed_.top; top <= changed_.bottom;) {
            const int bottom = std::min(changed_.bottom, top + image_.rows() - image_.slot(top) - 1);
            const Rect part{top, changed_.left, bottom, changed_.right};
            SMALL_RECT region = small_rect(part);
            WriteConsoleOutputW(output_.get(), image_.row(top),
                                COORD{static_cast<SHORT>(image_.cols()), static_cast<SHORT>(part.height())},
                                COORD{static_cast<SHORT>(part.left), 0}, &region);
            top = bottom + 1;
        }
        changed_ = empty_rect();
    }

    Handle output_;
    Handle input_;  // the keyboard reads it; open as long as the device lives
    ConsoleKeyDecoder decoder_;
    HMENU menu_;
    bool close_enabled_;

    RowRing<CHAR_INFO> image_;  // no rows once the console stopped answering
    Rect changed_;
    int scrolled_ = 0;           // rows the image scrolled since the console last did
    bool size_changed_ = false;  // the buffer's size differs from the image's
    CHAR_INFO scroll_fill_{};
    bool whole_buffer_ = false;      // the image covers every row and column of the buffer
    bool processed_output_ = false;  // the console acts on a line feed
    std::wstring text_;              // what write_new_rows_as_text writes, kept for its storage
    Point cursor_;
    Point console_cursor_;  // where the console's cursor is
    bool cursor_due_ = false;
    CursorShape shape_ = CursorShape::normal;
    bool shape_due_ = false;
};

bool started_from_msys() {
    wchar_t value[8];
    DWORD length = GetEnvironmentVariableW(L"OSTYPE", value, 8);
    return length == 4 && lstrcmpW(value, L"msys") == 0;
}

}  // namespace

std::unique_ptr<Device> open_console_device(OpenError& error) {
    // A shell of that kind runs us without a console of its own: use a fresh window instead.
    if (started_from_msys()) FreeConsole();
    AllocConsole();  // fails harmlessly when a console is attached already
    if (GetStdHandle(STD_INPUT_HANDLE) == INVALID_HANDLE_VALUE) {
        error = OpenError::no_console;
        return nullptr;
    }
    Handle output = open_console_file(L"CONOUT$");
    if (!output) {
        error = OpenError::no_output;
        return nullptr;
    }
    Handle input = open_console_file(L"CONIN$");
    if (!input) {
        error = OpenError::no_input;
        return nullptr;
    }

    CONSOLE_SCREEN_BUFFER_INFO found{};
    GetConsoleScreenBufferInfo(output.get(), &found);
    // The window goes to the buffer's top-left corner, keeping its right and bottom edges; a
    // console that refuses leaves it where it is.
    const SHORT last_col = static_cast<SHORT>(found.dwSize.X - 1), last_row = static_cast<SHORT>(found.dwSize.Y - 1);
    SMALL_RECT window{0, 0, std::min(found.srWindow.Right, last_col), std::min(found.srWindow.Bottom, last_row)};
    SetConsoleWindowInfo(output.get(), TRUE, &window);
    SetConsoleScreenBufferSize(output.get(), found.dwSize);

    held = HeldConsole{output.get(), input.get(), found, 0};
    GetConsoleMode(input.get(), &held.input_mode);
    SetConsoleMode(input.get(), kInputMode);

    HMENU menu = console_system_menu();
    bool close_enabled = !menu || (GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & kCloseItemOff) == 0;

    error = OpenError::none;
    return std::make_unique<Win32Device>(std::move(output), std::move(input), menu, close_enabled);
}

void hand_back_console() {
    if (!held.output) return;
    SetConsoleScreenBufferSize(held.output, held.found.dwSize);
    const SMALL_RECT& w = held.found.srWindow;
    SMALL_RECT top{0, 0, static_cast<SHORT>(w.Right - w.Left), static_cast<SHORT>(w.Bottom - w.Top)};
    SetConsoleWindowInfo(held.output, TRUE, &top);
    SetConsoleMode(held.input, held.input_mode);
    held = HeldConsole{};
}

void wait_for_console_input(unsigned milliseconds) {
    if (held.input)
        WaitForSingleObject(held.input, milliseconds);
    else
        Sleep(milliseconds);
}

void write_standard_error(std::string_view bytes) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == INVALID_HANDLE_VALUE || error == nullptr) return;
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
            return;
        bytes.remove_prefix(written);
    }
}

}  // namespace console
