// driver.exe SCRIPT DUMP: prepares the shared console, runs a program in it and dumps what the
// console holds afterwards, once for each case of SCRIPT (UTF-8, one command a line):
//   case NAME                 starts a case; the settings below return to their defaults
//   size COLS ROWS            screen buffer (default 80 by 25)
//   window TOP HEIGHT         visible rows (default 0 and 25)
//   fill ATTR                 every cell a space in ATTR (hex, default 07)
//   textattr ATTR             the attribute the console writes text in (hex, default 07)
//   text ROW COL ATTR TEXT    TEXT (the rest of the line) written at ROW, COL in ATTR
//   cursor ROW COL            the console's cursor (default 0 0)
//   dir PATH                  the program's current directory
//   stdout PATH, stderr PATH  the program's standard streams go to these files (default the console)
//   env NAME VALUE            set in the program's environment
//   key DOWN VK CHAR CONTROL  a key event waiting in the console input when the program starts
//                             (DOWN 1 or 0; VK, CHAR and CONTROL in hex: virtual key, UTF-16
//                             character, control-key state)
//   mouse ROW COL BUTTONS FLAGS  a mouse event waiting likewise (BUTTONS and FLAGS in hex)
//   waitfor TEXT              while the program runs, waits until TEXT shows on the console, dumps
//                             the console as case NAME@TEXT, then hands over the "then" events
//   then key ..., then mouse ...  events written to the console input after the waitfor dump
//   run COMMAND               runs the case
// For each case DUMP gets the case's name, the exit code, the run's time, buffer size, window,
// cursor, then every row's text ("T|") and attributes ("A|", two hex digits a cell).
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "win_handle.h"

namespace {

struct Case {
    std::wstring name;
    SHORT cols = 80, rows = 25, window_top = 0, window_rows = 25;
    WORD fill = 0x07;
    WORD text_attribute = 0x07;
    struct Text {
        SHORT row, col;
        WORD attr;
        std::wstring text;
    };
    std::vector<Text> texts;
    COORD cursor{0, 0};
    std::wstring dir, stdout_path, stderr_path;
    std::vector<std::pair<std::wstring, std::wstring>> env;
    std::vector<INPUT_RECORD> input;
    std::wstring wait_for;
    SHORT resized_cols = 0, resized_rows = 0;  // another program's size for the buffer, once waited for
    std::vector<INPUT_RECORD> later;
};

std::wstring from_utf8(const std::string& bytes) {
    int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), units);
    return out;
}

std::string to_utf8(const std::wstring& text) {
    int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

// Splits off the first word of `line`.
std::wstring next_word(std::wstring& line) {
    std::size_t end = line.find(L' ');
    std::wstring word = line.substr(0, end);
    line = end == std::wstring::npos ? L"" : line.substr(end + 1);
    return word;
}

SHORT number(std::wstring& line, int base = 10) {
    return static_cast<SHORT>(std::wcstol(next_word(line).c_str(), nullptr, base));
}

Handle inheritable_file(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return own(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Buffer and window as the case asks: shrink the window first, since it must fit the buffer.
void prepare_console(HANDLE out, const Case& c) {
    SMALL_RECT tiny{0, 0, 0, 0};
    SetConsoleWindowInfo(out, TRUE, &tiny);
    SetConsoleScreenBufferSize(out, COORD{c.cols, c.rows});
    SMALL_RECT window{0, c.window_top, static_cast<SHORT>(c.cols - 1),
                      static_cast<SHORT>(c.window_top + c.window_rows - 1)};
    SetConsoleWindowInfo(out, TRUE, &window);
    DWORD done;
    DWORD cells = static_cast<DWORD>(c.cols * c.rows);
    FillConsoleOutputCharacterW(out, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(out, c.fill, cells, COORD{0, 0}, &done);
    for (const Case::Text& t : c.texts) {
        DWORD length = static_cast<DWORD>(t.text.size());
        WriteConsoleOutputCharacterW(out, t.text.c_str(), length, COORD{t.col, t.row}, &done);
        FillConsoleOutputAttribute(out, t.attr, length, COORD{t.col, t.row}, &done);
    }
    SetConsoleTextAttribute(out, c.text_attribute);
    SetConsoleCursorPosition(out, c.cursor);
    SetConsoleWindowInfo(out, TRUE, &window);  // the cursor move may have scrolled it
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    SetConsoleCursorInfo(out, &cursor);
}

// "key DOWN VK CHAR CONTROL" or "mouse ROW COL BUTTONS FLAGS", the word already taken.
INPUT_RECORD input_record(const std::wstring& kind, std::wstring& line) {
    INPUT_RECORD record{};
    if (kind == L"key") {
        record.EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        key.bKeyDown = number(line) != 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = static_cast<WORD>(number(line, 16));
        key.uChar.UnicodeChar = static_cast<WCHAR>(number(line, 16));
        key.dwControlKeyState = static_cast<DWORD>(number(line, 16));
    } else {
        record.EventType = MOUSE_EVENT;
        MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
        mouse.dwMousePosition.Y = number(line);
        mouse.dwMousePosition.X = number(line);
        mouse.dwButtonState = static_cast<DWORD>(number(line, 16));
        mouse.dwEventFlags = static_cast<DWORD>(number(line, 16));
    }
    return record;
}

// Whether `text` shows anywhere on the console.
bool console_shows(HANDLE out, const std::wstring& text) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out, &info)) return false;
    std::vector<CHAR_INFO> row(static_cast<std::size_t>(info.dwSize.X));
    for (SHORT r = 0; r < info.dwSize.Y; ++r) {
        SMALL_RECT region{0, r, static_cast<SHORT>(info.dwSize.X - 1), r};
        ReadConsoleOutputW(out, row.data(), COORD{info.dwSize.X, 1}, COORD{0, 0}, &region);
        std::wstring line;
        for (const CHAR_INFO& cell : row) line += cell.Char.UnicodeChar;
        if (line.find(text) != std::wstring::npos) return true;
    }
    return false;
}

struct Outcome;
void dump(HANDLE out, const Case& c, const Outcome& outcome, FILE* to);

struct Outcome {
    DWORD exit_code = 9999;
    double milliseconds = 0;
    DWORD input_mode_before = 0, input_mode_after = 0;
};

Outcome run(const Case& c, const std::wstring& command, FILE* dumps) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle input = own(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr));
    Handle console = own(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr));
    Handle out_file, err_file;
    if (!c.stdout_path.empty()) out_file = inheritable_file(c.stdout_path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!c.stderr_path.empty()) err_file = inheritable_file(c.stderr_path, GENERIC_WRITE, CREATE_ALWAYS);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = out_file ? out_file.get() : console.get();
    startup.hStdError = err_file ? err_file.get() : console.get();

    Outcome outcome;
    GetConsoleMode(input.get(), &outcome.input_mode_before);
    FlushConsoleInputBuffer(input.get());
    if (!c.input.empty()) {
        DWORD written = 0;
        WriteConsoleInputW(input.get(), c.input.data(), static_cast<DWORD>(c.input.size()), &written);
    }
    for (const auto& [name, value] : c.env) SetEnvironmentVariableW(name.c_str(), value.c_str());
    std::wstring line = command;
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    PROCESS_INFORMATION info{};
    // Wine has been seen to refuse a start now and then on a busy machine: a few more tries,
    // and a refusal that stays is told on standard error.
    BOOL started = FALSE;
    for (int tries = 0; tries < 5 && !started; ++tries) {
        if (tries > 0) Sleep(200);
        started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 c.dir.empty() ? nullptr : c.dir.c_str(), &startup, &info);
    }
    for (const auto& [name, value] : c.env) SetEnvironmentVariableW(name.c_str(), nullptr);
    if (!started) {
        std::fprintf(stderr, "driver: %s not started, error %lu\n", to_utf8(c.name).c_str(), GetLastError());
        return outcome;
    }
    Process child = own(info);
    if (!c.wait_for.empty()) {
        // The console as the program shows it while it waits, then what the user does next.
        for (int tries = 0; tries < 500 && !console_shows(console.get(), c.wait_for); ++tries) Sleep(20);
        Case snapshot = c;
        snapshot.name += L"@" + c.wait_for;
        dump(console.get(), snapshot, Outcome{}, dumps);
        if (c.resized_cols > 0) {
            // As another program would: the window first, so that it fits the smaller buffer.
            SMALL_RECT window{0, 0, static_cast<SHORT>(c.resized_cols - 1), static_cast<SHORT>(c.resized_rows - 1)};
            SetConsoleWindowInfo(console.get(), TRUE, &window);
            SetConsoleScreenBufferSize(console.get(), COORD{c.resized_cols, c.resized_rows});
            Sleep(500);
            snapshot.name = c.name + L"@resized";
            dump(console.get(), snapshot, Outcome{}, dumps);
        }
        DWORD written = 0;
        if (!c.later.empty())
            WriteConsoleInputW(input.get(), c.later.data(), static_cast<DWORD>(c.later.size()), &written);
    }
    WaitForSingleObject(child.process.get(), INFINITE);
    QueryPerformanceCounter(&end);
    GetExitCodeProcess(child.process.get(), &outcome.exit_code);
    GetConsoleMode(input.get(), &outcome.input_mode_after);
    outcome.milliseconds =
        1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart);
    return outcome;
}

void dump(HANDLE out, const Case& c, const Outcome& outcome, FILE* to) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(out, &cursor);
    std::fprintf(to, "case %s\nexit %lu\ntime %.1f\nsize %d %d\nwindow %d %d %d %d\ncursor %d %d %d %lu\n",
                 to_utf8(c.name).c_str(), outcome.exit_code, outcome.milliseconds, info.dwSize.X, info.dwSize.Y,
                 info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom,
                 info.dwCursorPosition.Y, info.dwCursorPosition.X, cursor.bVisible ? 1 : 0, cursor.dwSize);
    const SHORT cols = info.dwSize.X;
    std::vector<CHAR_INFO> row(static_cast<std::size_t>(cols));
    std::string attributes;
    for (SHORT r = 0; r < info.dwSize.Y; ++r) {
        SMALL_RECT region{0, r, static_cast<SHORT>(cols - 1), r};
        ReadConsoleOutputW(out, row.data(), COORD{cols, 1}, COORD{0, 0}, &region);
        std::wstring text;
        attributes.clear();
        for (const CHAR_INFO& cell : row) {
            text += cell.Char.UnicodeChar;
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", cell.Attributes & 0xFF);
            attributes += hex;
        }
        std::fprintf(to, "T|%s\nA|%s\n", to_utf8(text).c_str(), attributes.c_str());
    }
    std::fprintf(to, "inputmode %lu %lu\nend\n", outcome.input_mode_before, outcome.input_mode_after);
    std::fflush(to);
}

std::vector<std::wstring> read_lines(const wchar_t* path) {
    std::vector<std::wstring> lines;
    std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(path, L"rb"), std::fclose);
    if (!file) return lines;
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, n);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(from_utf8(bytes.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc != 3) return 2;
    std::unique_ptr<FILE, int (*)(FILE*)> out_file(_wfopen(argv[2], L"wb"), std::fclose);
    if (!out_file) return 3;
    Handle console = own(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    if (!console) return 4;

    Case current;
    for (std::wstring line : read_lines(argv[1])) {
        std::wstring word = next_word(line);
        if (word == L"case") {
            current = Case{};
            current.name = line;
        } else if (word == L"size") {
            current.cols = number(line);
            current.rows = number(line);
        } else if (word == L"window") {
            current.window_top = number(line);
            current.window_rows = number(line);
        } else if (word == L"fill") {
            current.fill = static_cast<WORD>(number(line, 16));
        } else if (word == L"textattr") {
            current.text_attribute = static_cast<WORD>(number(line, 16));
        } else if (word == L"text") {
            SHORT row = number(line), col = number(line);
            WORD attr = static_cast<WORD>(number(line, 16));
            current.texts.push_back(Case::Text{row, col, attr, line});
        } else if (word == L"cursor") {
            SHORT row = number(line), col = number(line);
            current.cursor = COORD{col, row};
        } else if (word == L"dir") {
            current.dir = line;
        } else if (word == L"stdout") {
            current.stdout_path = line;
        } else if (word == L"stderr") {
            current.stderr_path = line;
        } else if (word == L"env") {
            std::wstring name = next_word(line);
            current.env.emplace_back(name, line);
        } else if (word == L"key" || word == L"mouse") {
            current.input.push_back(input_record(word, line));
        } else if (word == L"then") {
            std::wstring kind = next_word(line);
            current.later.push_back(input_record(kind, line));
        } else if (word == L"waitfor") {
            current.wait_for = line;
        } else if (word == L"resize") {
            current.resized_cols = number(line);
            current.resized_rows = number(line);
        } else if (word == L"run") {
            prepare_console(console.get(), current);
            Outcome outcome = run(current, line, out_file.get());
            dump(console.get(), current, outcome, out_file.get());
        }
    }
    return 0;
}
