// pseudo_console.exe [size=COLSxROWS] [dir=PATH] [vt=FILE] [report=FILE] [STEP...] -- COMMAND
// Runs COMMAND (in PATH) in a pseudoconsole, as a terminal program hosting console programs does, and
// keeps every byte of VT the pseudoconsole sends (in FILE). The steps act on it while COMMAND
// runs, in order:
//   wait=TEXT   until TEXT shows in the VT sent so far (at most 60 s)
//   type=HEX    these bytes typed on the terminal (hex, two digits a byte)
//   sleep=MS    a pause
//   close       the pseudoconsole closed, as when the terminal's tab is closed
// The report gets "exit CODE", "ms TIME" (from the start to COMMAND's end) and "bytes COUNT".
// Inside the pseudoconsole a second copy of this program (`--inside COMMAND`) starts COMMAND
// with the console's own input and output as its standard handles, which a pseudoconsole does
// not hand down everywhere.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win_handle.h"

namespace {

constexpr DWORD kStepLimitMs = 60'000;
constexpr DWORD kRunLimitMs = 300'000;

// The command line after the first word that is `marker`, as it was typed.
std::wstring command_after(const std::wstring& line, const std::wstring& marker) {
    std::size_t at = 0;
    while (at < line.size()) {
        bool quoted = false;
        const std::size_t start = at;
        for (; at < line.size() && (quoted || (line[at] != L' ' && line[at] != L'\t')); ++at)
            if (line[at] == L'"') quoted = !quoted;
        const std::wstring word = line.substr(start, at - start);
        while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
        if (word == marker) return line.substr(at);
    }
    return L"";
}

DWORD wait_for_exit(HANDLE process, DWORD limit_ms) {
    if (WaitForSingleObject(process, limit_ms) != WAIT_OBJECT_0) TerminateProcess(process, 9998);
    DWORD code = 9999;
    GetExitCodeProcess(process, &code);
    return code;
}

// The second copy, inside the pseudoconsole.
int run_inside(std::wstring command) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle input = own(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr));
    Handle output = own(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr));
    if (!input || !output) return 9997;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
        return 9996;
    Process child = own(info);
    return static_cast<int>(wait_for_exit(child.process.get(), INFINITE));
}

// Everything the pseudoconsole sends, kept in memory and in the VT file, read on a thread of
// its own so that the pseudoconsole never waits on a full pipe.
struct Output {
    HANDLE pipe = nullptr;
    FILE* file = nullptr;
    CRITICAL_SECTION lock;
    std::string bytes;

    bool shows(const std::string& text) {
        EnterCriticalSection(&lock);
        const bool found = bytes.find(text) != std::string::npos;
        LeaveCriticalSection(&lock);
        return found;
    }
    std::size_t size() {
        EnterCriticalSection(&lock);
        const std::size_t count = bytes.size();
        LeaveCriticalSection(&lock);
        return count;
    }

    static DWORD WINAPI read_all(void* self) {
        auto* output = static_cast<Output*>(self);
        char buffer[16384];
        DWORD read = 0;
        while (ReadFile(output->pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
            EnterCriticalSection(&output->lock);
            output->bytes.append(buffer, read);
            LeaveCriticalSection(&output->lock);
            if (output->file) std::fwrite(buffer, 1, read, output->file);
        }
        return 0;
    }
};

std::string narrow(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string from_hex(const std::wstring& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::wcstoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}

}  // namespace

int main() {
    const std::wstring line = GetCommandLineW();
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
    if (argc >= 2 && std::wstring(argv[1]) == L"--inside") return run_inside(command_after(line, L"--inside"));
    const std::wstring command = command_after(line, L"--");
    if (command.empty()) return 2;

    SHORT cols = 80, rows = 24;
    std::wstring vt_path, report_path, directory;
    std::vector<std::wstring> steps;
    for (int i = 1; i < argc && std::wstring(argv[i]) != L"--"; ++i) {
        const std::wstring word = argv[i];
        if (word.rfind(L"size=", 0) == 0) {
            cols = static_cast<SHORT>(std::wcstol(word.c_str() + 5, nullptr, 10));
            rows = static_cast<SHORT>(std::wcstol(word.c_str() + word.find(L'x') + 1, nullptr, 10));
        } else if (word.rfind(L"dir=", 0) == 0) {
            directory = word.substr(4);
        } else if (word.rfind(L"vt=", 0) == 0) {
            vt_path = word.substr(3);
        } else if (word.rfind(L"report=", 0) == 0) {
            report_path = word.substr(7);
        } else {
            steps.push_back(word);
        }
    }

    HANDLE input_read = nullptr, input_write = nullptr, output_read = nullptr, output_write = nullptr;
    if (!CreatePipe(&input_read, &input_write, nullptr, 0) || !CreatePipe(&output_read, &output_write, nullptr, 0))
        return 3;
    Handle typed = own(input_write);
    HPCON console = nullptr;
    if (FAILED(CreatePseudoConsole(COORD{cols, rows}, input_read, output_write, 0, &console))) return 4;
    // The pseudoconsole holds its own copies of its ends.
    CloseHandle(input_read);
    CloseHandle(output_write);

    Output output;
    output.pipe = output_read;
    InitializeCriticalSection(&output.lock);
    if (!vt_path.empty()) output.file = _wfopen(vt_path.c_str(), L"wb");
    Handle reader = own(CreateThread(nullptr, 0, Output::read_all, &output, 0, nullptr));

    SIZE_T attributes_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributes_size);
    std::vector<char> attributes_storage(attributes_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_storage.data());
    InitializeProcThreadAttributeList(attributes, 1, 0, &attributes_size);
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console, sizeof console, nullptr,
                              nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    wchar_t own_path[MAX_PATH];
    GetModuleFileNameW(nullptr, own_path, MAX_PATH);
    std::wstring inside = L"\"" + std::wstring(own_path) + L"\" --inside " + command;

    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, inside.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &info))
        return 5;
    Process child = own(info);

    bool closed = false;
    for (const std::wstring& step : steps) {
        if (step.rfind(L"wait=", 0) == 0) {
            const std::string text = narrow(step.substr(5));
            for (DWORD waited = 0; waited < kStepLimitMs && !output.shows(text); waited += 10) Sleep(10);
        } else if (step.rfind(L"type=", 0) == 0) {
            const std::string bytes = from_hex(step.substr(5));
            DWORD written = 0;
            WriteFile(typed.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        } else if (step.rfind(L"sleep=", 0) == 0) {
            Sleep(static_cast<DWORD>(std::wcstoul(step.c_str() + 6, nullptr, 10)));
        } else if (step == L"close" && !closed) {
            ClosePseudoConsole(console);
            closed = true;
        }
    }
    const DWORD code = wait_for_exit(child.process.get(), kRunLimitMs);
    QueryPerformanceCounter(&end);
    if (!closed) ClosePseudoConsole(console);
    const bool drained = WaitForSingleObject(reader.get(), 5000) == WAIT_OBJECT_0;
    const double ms =
        1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart);
    if (!report_path.empty()) {
        if (FILE* report = _wfopen(report_path.c_str(), L"wb")) {
            std::fprintf(report, "exit %lu\nms %.1f\nbytes %zu\n", code, ms, output.size());
            std::fclose(report);
        }
    }
    if (output.file && drained) std::fclose(output.file);
    DeleteProcThreadAttributeList(attributes);
    return static_cast<int>(code);
}
