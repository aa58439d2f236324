// Owned Windows handles for the test programs.
#pragma once

#include <windows.h>

#include <memory>

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Null for both failure values that Windows calls use.
inline Handle own(HANDLE handle) { return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

// A started process and its thread.
struct Process {
    Handle process, thread;
};

inline Process own(const PROCESS_INFORMATION& info) { return Process{own(info.hProcess), own(info.hThread)}; }
