/*
 * Keeps the active routines as a stack; pushes past the array's end are only counted, so pushes
 * and pops stay paired at any depth.
 */
#include "core/call_trace.h"

namespace core {

void CallTrace::push(const char* name, const char* module) {
    if (depth_ == kCapacity) {
        ++dropped_;
        return;
    }
    entries_[depth_++] = TraceEntry{name, 0, module};
}

void CallTrace::pop() {
    if (dropped_ > 0)
        --dropped_;
    else if (depth_ > 0)
        --depth_;
}

void CallTrace::set_statement(std::uint16_t statement) {
    // While pushes are being dropped the innermost routine has no entry, and its statement must
    // not overwrite that of entry 63.
    if (depth_ > 0 && dropped_ == 0) entries_[depth_ - 1].statement = statement;
}

const TraceEntry* CallTrace::at(int level) const {
    if (level < 0 || level >= depth_) return nullptr;
    return &entries_[depth_ - 1 - level];
}

void append_trace_entry(TextBuffer& out, const TraceEntry& entry, TraceStyle style) {
    out << entry.name << (style.space_before_number ? " (" : "(") << Decimal{entry.statement} << ')';
    if (style.with_module && *entry.module) out << " in " << entry.module;
}

}  // namespace core
