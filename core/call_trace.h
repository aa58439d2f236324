// The call trace: the active routines, innermost first, in a fixed array so that the crash
// handler can read it without allocating.
#pragma once

#include <cstdint>

#include "core/text_buffer.h"

namespace core {

struct TraceEntry {
    const char* name;
    std::uint16_t statement;
    const char* module;  // "" for built-in operations
};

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

// How a report shows one entry: NAME, a space when `space_before_number`, "(n)", and
// " in MODULE" when `with_module` and the module name is not empty. Allocation-free.
struct TraceStyle {
    bool space_before_number;
    bool with_module;
};
void append_trace_entry(TextBuffer& out, const TraceEntry& entry, TraceStyle style);

}  // namespace core
