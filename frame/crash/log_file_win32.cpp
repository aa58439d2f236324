#include "frame/crash/log_file.h"

#include <windows.h>

#include "frame/crash/report.h"

namespace frame {

namespace {

HANDLE handle_of(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// A plain disk file of a single name: no directory, no reparse point (a link), no device.
bool is_plain_file(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) return false;
    const DWORD excluded = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    return (info.dwFileAttributes & excluded) == 0 && info.nNumberOfLinks == 1;
}

}  // namespace

FailureLogFile::FailureLogFile() {
    // The reparse point itself is opened rather than what it points to, and then refused.
    HANDLE file = CreateFileA(kFailureLogName, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    if (!is_plain_file(file)) {
        CloseHandle(file);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

FailureLogFile::~FailureLogFile() {
    if (handle_ != -1) CloseHandle(handle_of(handle_));
}

void FailureLogFile::write(std::string_view bytes) {
    if (handle_ == -1) return;
    DWORD written = 0;
    WriteFile(handle_of(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace frame
