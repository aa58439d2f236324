// The frame around start routines that fail on purpose: the first argument names the routine.
// The product itself has no such hooks.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "console/print.h"
#include "core/unrecoverable.h"
#include "frame/startup.h"
#include "programs/missing_variable.h"
#include "core/machine.h"

namespace {

constexpr const char* kModule = "frame_test_program";

// Keeps the compiler from seeing through the faults below.
template <typename T>
T opaque(T value) {
    asm volatile("" : "+r"(value));
    return value;
}

core::Value unrecoverable(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(7);
    core::Activation inner("SUBSTR", "");
    core::unrecoverable_error(9012, nullptr, "MAIN");
}

core::Value null_pointer(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(3);
    return static_cast<double>(*opaque(static_cast<volatile int*>(nullptr)));
}

int recurse(int depth) {
    volatile char pad[256];
    pad[0] = static_cast<char>(depth);
    return recurse(depth + 1) + pad[0];
}

core::Value stack_overflow(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(4);
    return static_cast<double>(recurse(0));
}

core::Value illegal_instruction(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(5);
    __builtin_trap();
}

core::Value divide_by_zero(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(6);
    return static_cast<double>(opaque(1) / opaque(0));
}

// Reading a mapped page that lies wholly beyond the end of its file.
core::Value bus_error(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(8);
    int fd = open(".", O_TMPFILE | O_RDWR, 0600);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    return static_cast<double>(*opaque(static_cast<volatile char*>(page)));
}

// Prints, then waits for a signal from outside.
core::Value print_and_wait(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(9);
    console::QOUT({"ready"});
    console::show_printed();
    for (;;) pause();
}

// Prints without end, so a terminal that stops reading blocks it in a write.
core::Value print_forever(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(10);
    for (;;) console::QOUT({"ready, and printing on and on"});
}

// An allocation that cannot be had.
core::Value out_of_memory(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(11);
    void* never = ::operator new(std::numeric_limits<std::size_t>::max() / 2);
    return static_cast<double>(reinterpret_cast<std::uintptr_t>(never));
}

// The named value found only at the third look.
core::Value missing_variable(const core::List&) { return test_programs::read_missing_variable(kModule); }

// Prints, waits until a file named "go" appears, then prints a line longer than most windows.
core::Value print_after_go(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(13);
    console::QOUT({"ready"});
    console::show_printed();
    while (access("go", F_OK) != 0) usleep(10000);
    console::QOUT({std::string(100, 'x')});
    return core::Empty{};
}

frame::StartRoutine routine_named(const char* name) {
    struct Entry {
        const char* name;
        frame::StartRoutine routine;
    };
    static const Entry routines[] = {
        {"unrecoverable", unrecoverable},     {"null-pointer", null_pointer},
        {"stack-overflow", stack_overflow},   {"illegal-instruction", illegal_instruction},
        {"divide-by-zero", divide_by_zero},   {"bus-error", bus_error},
        {"print-and-wait", print_and_wait},   {"print-forever", print_forever},
        {"out-of-memory", out_of_memory},     {"missing-variable", missing_variable},
        {"print-after-go", print_after_go},
    };
    for (const Entry& entry : routines)
        if (std::strcmp(entry.name, name) == 0) return entry.routine;
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    frame::StartRoutine start = routine_named(argc > 1 ? argv[1] : "");
    std::exit(frame::run_program(argc, argv, start));
}
