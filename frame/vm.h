// The frame's run-time state: call trace, statement markers, quit request and exit status.
#pragma once

#include <cstdint>

namespace console { class Writer; }

namespace frame {

struct TraceEntry {
    const char* name;
    std::uint16_t statement;
    const char* module;  // "" for built-in operations
};

// Innermost-first call trace in a fixed array, so the crash handler can read it without allocating.
class CallTrace {
public:
    static constexpr int kCapacity = 64;

    void push(const char* name, const char* module);
    void pop();
    void set_statement(std::uint16_t statement);
    int depth() const { return depth_; }
    // Entry `level` steps outward from the innermost (0); nullptr beyond the outermost.
    const TraceEntry* at(int level) const;

private:
    TraceEntry entries_[kCapacity] = {};
    int depth_ = 0;
    int dropped_ = 0;  // pushes beyond capacity, popped without touching the array
};

// Thrown at the next statement once the quit request is set; unwinds every routine to the frame.
struct Quitting {};

struct Machine {
    CallTrace trace;
    int exit_status = 0;
    bool quit_requested = false;
    std::uint64_t operations = 0;
    console::Writer* writer = nullptr;  // set between writer start and writer release
};

Machine& machine();

// One active routine on the call trace for the lifetime of the object.
class Activation {
public:
    Activation(const char* name, const char* module);
    ~Activation();
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

    // Marks the statement about to be carried out; stops the routine once quitting.
    void at(std::uint16_t statement);
};

int ERRORLEVEL();
int ERRORLEVEL(int status);
void __QUIT();
const char* PROCNAME(int level);
int PROCLINE(int level);

}  // namespace frame
