// The crash handler on Windows: the unhandled-exception filter writes the report, then lets the
// platform end the process as it would have without it. The crash paths' hand-back is the
// console's own.
#include "frame/crash/handler.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstring>

#include "console/screen/device.h"
#include "console/windows/console_hand_back_win32.h"
#include "frame/crash/dump.h"
#include "frame/crash/exit.h"
#include "frame/crash/log_file.h"
#include "frame/crash/report.h"

namespace frame {

namespace {

constexpr unsigned long kExceptionCode = 6005;
constexpr int kAddressDigits = 2 * sizeof(void*);

char dump_storage[kCrashDumpCapacity];

// Straight to the standard error handle (the console writer is left as it is) and to the
// failure log through a plain file handle.
class CrashReportOutput final : public ReportOutput {
public:
    void to_error_stream(std::string_view bytes) override { console::write_standard_error(bytes); }
    void to_log(std::string_view bytes) override { log_.write(bytes); }

private:
    FailureLogFile log_;
};

TimeStamp local_time_now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return TimeStamp{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

class PointerCheck final : public MemoryAccess {
public:
    bool read(std::uint64_t address, void* out, std::size_t size) override {
        const void* at = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address));
        if (IsBadReadPtr(at, size)) return false;
        std::memcpy(out, at, size);
        return true;
    }
    bool writable(std::uint64_t address) override {
        return !IsBadWritePtr(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), sizeof(void*));
    }
};

// An access violation or a failed page-in carries the address it was about as its second word.
std::optional<std::uint64_t> data_address(const EXCEPTION_RECORD& record) {
    const bool access =
        record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR;
    if (!access || record.NumberParameters < 2) return std::nullopt;
    return static_cast<std::uint64_t>(record.ExceptionInformation[1]);
}

void append_dump(TextBuffer& dump, const EXCEPTION_RECORD& record, const CONTEXT& c) {
    const ProcessorState state{
        .exception_code = static_cast<std::uint32_t>(record.ExceptionCode),
        .exception_address = reinterpret_cast<std::uint64_t>(record.ExceptionAddress),
        .data_address = data_address(record),
        // clang-format off
        .rax = c.Rax, .rbx = c.Rbx, .rcx = c.Rcx, .rdx = c.Rdx, .rsi = c.Rsi, .rdi = c.Rdi, .rbp = c.Rbp,
        .rsp = c.Rsp, .r8 = c.R8, .r9 = c.R9, .r10 = c.R10, .r11 = c.R11, .r12 = c.R12, .r13 = c.R13,
        .r14 = c.R14, .r15 = c.R15, .rip = c.Rip,
        .cs = c.SegCs, .ss = c.SegSs, .fs = c.SegFs, .gs = c.SegGs,
        // clang-format on
        .flags = static_cast<std::uint32_t>(c.EFlags),
    };
    PointerCheck memory;
    append_crash_dump(dump, state, memory);
}

// Looked up at the time of the fault; without them the list is left out.
void append_module_list(TextBuffer& dump) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    using Snapshot = HANDLE(WINAPI*)(DWORD, DWORD);
    using Walk = BOOL(WINAPI*)(HANDLE, tagMODULEENTRY32*);
    auto snapshot =
        reinterpret_cast<Snapshot>(reinterpret_cast<void*>(GetProcAddress(kernel, "CreateToolhelp32Snapshot")));
    auto first = reinterpret_cast<Walk>(reinterpret_cast<void*>(GetProcAddress(kernel, "Module32First")));
    auto next = reinterpret_cast<Walk>(reinterpret_cast<void*>(GetProcAddress(kernel, "Module32Next")));
    if (!snapshot || !first || !next) return;
    HANDLE modules = snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (modules == INVALID_HANDLE_VALUE) return;
    tagMODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = first(modules, &entry); more; more = next(modules, &entry))
        dump << "0x" << Hex{reinterpret_cast<std::uintptr_t>(entry.modBaseAddr), kAddressDigits} << " 0x"
             << Hex{entry.modBaseSize, 8} << ' ' << entry.szExePath << '\n';
    CloseHandle(modules);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* exception) {
    finish_report_under_way();
    TextBuffer dump(dump_storage);
    append_dump(dump, *exception->ExceptionRecord, *exception->ContextRecord);
    append_module_list(dump);
    {
        CrashReportOutput out;
        write_crash_report(out, local_time_now(), kExceptionCode, "Exception error: %s", dump.view(), {});
    }
    console::hand_back_console();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_crash_handler() { SetUnhandledExceptionFilter(on_unhandled_exception); }

void hand_back_console_at_once() { console::hand_back_console(); }

}  // namespace frame
