// The frame around start routines that fail on purpose: the first argument names the routine.
// The product itself has no such hooks.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "console/screen/print.h"
#include "core/machine.h"
#include "core/unrecoverable.h"
#include "frame/start/startup.h"
#include "programs/missing_variable.h"

namespace {

constexpr const char* kModule = "frame_test_program";

// Allocations refused on purpose: those larger than FRAME_TEST_LARGEST_ALLOCATION bytes from
// the start, and every one once a routine says so.
std::size_t largest_allocation = std::numeric_limits<std::size_t>::max();
bool refuse_every_allocation = false;

bool refused(std::size_t size) { return refuse_every_allocation || size > largest_allocation; }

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
    // NOLINTNEXTLINE(bugprone-integer-division): an integer division by zero, for the processor's fault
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
    console::send_printed();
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

// Prints, gives its terminal a new window size, then meets an unrecoverable error (a memory
// failure, or another) with every allocation refused from then on.
core::Value fail_in_a_resized_window(std::uint16_t statement, unsigned long code) {
    core::Activation routine("MAIN", kModule);
    routine.at(statement);
    console::QOUT({"ready"});
    console::send_printed();
    const winsize larger{40, 100, 0, 0};
    ioctl(STDIN_FILENO, TIOCSWINSZ, &larger);  // its window-change signal comes before the call returns
    refuse_every_allocation = true;
    if (code == 9006) return static_cast<double>(reinterpret_cast<std::uintptr_t>(::operator new(16)));
    core::unrecoverable_error(code, nullptr, "MAIN");
}
core::Value out_of_memory_after_resize(const core::List&) { return fail_in_a_resized_window(14, 9006); }
core::Value unrecoverable_after_resize(const core::List&) { return fail_in_a_resized_window(15, 9012); }

// A call trace broken by a routine name that points nowhere: a report that lists the trace
// crashes on it, the unrecoverable-error report and the crash handler's own alike.
const char* name_nowhere() { return opaque(reinterpret_cast<const char*>(16)); }

core::Value unrecoverable_in_a_broken_trace(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(16);
    core::Activation broken(name_nowhere(), "");
    core::unrecoverable_error(9012, nullptr, "MAIN");
}

core::Value null_pointer_in_a_broken_trace(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(17);
    core::Activation broken(name_nowhere(), "");
    return static_cast<double>(*opaque(static_cast<volatile int*>(nullptr)));
}

// An exception that nobody catches.
core::Value uncaught_exception(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(18);
    throw std::runtime_error("thrown on purpose");
}

// The named value found only at the third look.
core::Value missing_variable(const core::List&) { return test_programs::read_missing_variable(kModule); }

// Prints, waits until a file named "go" appears, then prints a line longer than most windows.
core::Value print_after_go(const core::List&) {
    core::Activation routine("MAIN", kModule);
    routine.at(13);
    console::QOUT({"ready"});
    console::send_printed();
    while (access("go", F_OK) != 0) usleep(10000);
    console::QOUT({std::string(100, 'x')});
    return core::Empty{};
}

frame::StartRoutine routine_named(const char* name) {
    struct Entry {
        const char* name;
        frame::StartRoutine routine;
    };
    // clang-format off
    static const Entry routines[] = {
        {"unrecoverable", unrecoverable},     {"null-pointer", null_pointer},
        {"stack-overflow", stack_overflow},   {"illegal-instruction", illegal_instruction},
        {"divide-by-zero", divide_by_zero},   {"bus-error", bus_error},
        {"print-and-wait", print_and_wait},   {"print-forever", print_forever},
        {"out-of-memory", out_of_memory},     {"missing-variable", missing_variable},
        {"print-after-go", print_after_go},   {"out-of-memory-after-resize", out_of_memory_after_resize},
        {"unrecoverable-after-resize", unrecoverable_after_resize},
        {"unrecoverable-in-a-broken-trace", unrecoverable_in_a_broken_trace},
        {"null-pointer-in-a-broken-trace", null_pointer_in_a_broken_trace},
        {"uncaught-exception", uncaught_exception},
    };
    // clang-format on
    for (const Entry& entry : routines)
        if (std::strcmp(entry.name, name) == 0) return entry.routine;
    std::abort();
}

}  // namespace

void* operator new(std::size_t size) {
    for (;;) {
        if (!refused(size))
            if (void* memory = std::malloc(size > 0 ? size : 1)) return memory;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

int main(int argc, char** argv) {
    if (const char* largest = std::getenv("FRAME_TEST_LARGEST_ALLOCATION"))
        largest_allocation = std::strtoull(largest, nullptr, 10);
    frame::StartRoutine start = routine_named(argc > 1 ? argv[1] : "");
    std::exit(frame::run_program(argc, argv, start));
}
