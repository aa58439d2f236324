// crash_program.exe ROUTINE DIRECTORY: the frame around a start routine that fails on purpose,
// run in DIRECTORY with the standard error stream going to DIRECTORY\err.txt.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "core/unrecoverable.h"
#include "frame/start/startup.h"

namespace {

constexpr const char* kModule = "crash_program";

core::Value access_violation(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(3);
    volatile int* nowhere = nullptr;
    asm volatile("" : "+r"(nowhere));
    return static_cast<double>(*nowhere);
}

core::Value unrecoverable(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(7);
    core::unrecoverable_error(9012, nullptr, "MAIN");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || !SetCurrentDirectoryA(argv[2])) return 2;
    HANDLE err =
        CreateFileA("err.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, err);
    frame::StartRoutine start = std::strcmp(argv[1], "access-violation") == 0 ? access_violation : unrecoverable;
    std::exit(frame::run_program(argc, argv, start));
}
