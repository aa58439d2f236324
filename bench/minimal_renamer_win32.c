/* The least a verbose renamer of this kind must do on Windows, as a yardstick: three listings
 * of *.JPG in the current directory (count, names, count), the same lines as fotoren prints,
 * each with one WriteConsoleW to the console, and each rename with MoveFileW, which never
 * replaces a file. */
#include <windows.h>
#include <stdlib.h>
#include <wchar.h>

static HANDLE console;

/* Counts the listed names; stores up to `capacity` of them when `names` is given. */
static size_t list_names(wchar_t** names, size_t capacity) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"*.JPG", &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    size_t count = 0;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
        if (names && count < capacity) names[count] = _wcsdup(found.cFileName);
        ++count;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

static void print_line(const wchar_t* a, const wchar_t* b, const wchar_t* c) {
    wchar_t line[1024];
    int length = _snwprintf(line, 1023, L"\r\n%ls%ls%ls", a, b, c);
    if (length < 0) length = 1023;
    DWORD written;
    WriteConsoleW(console, line, (DWORD)length, &written, NULL);
}

/* Characters 7-8 and 10-19 of the old name, each part cut short where the name ends. */
static void new_name(const wchar_t* old, wchar_t* out) {
    size_t length = wcslen(old), n = 0;
    for (size_t i = 6; i < 8 && i < length; ++i) out[n++] = old[i];
    for (size_t i = 9; i < 19 && i < length; ++i) out[n++] = old[i];
    out[n] = L'\0';
}

int main(void) {
    console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                          OPEN_EXISTING, 0, NULL);
    if (console == INVALID_HANDLE_VALUE) return 1;
    print_line(L" ", L"", L"");
    print_line(L"Carregando o programa ... ", L"", L"");
    size_t capacity = list_names(NULL, 0);
    wchar_t** names = calloc(capacity ? capacity : 1, sizeof *names);
    list_names(names, capacity);
    size_t count = list_names(NULL, 0);
    if (count > capacity) count = capacity;

    print_line(L"INICIO =========================", L"", L"");
    for (size_t i = 0; i < count; ++i) print_line(L"-----> ", names[i] ? names[i] : L"NIL", L"");
    print_line(L"============================= FIM", L"", L"");
    print_line(L" ", L"", L"");
    print_line(L" ", L"", L"");
    for (size_t i = 0; i < count; ++i) {
        if (!names[i]) continue;
        wchar_t target[32];
        new_name(names[i], target);
        print_line(names[i], L" -> ", target);
        MoveFileW(names[i], target);
    }
    return 0;
}
