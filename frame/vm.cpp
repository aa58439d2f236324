/*
 * Keeps the run-time state in one Machine. An Activation pushes its routine on the call trace and
 * pops it when it goes out of scope, also while Quitting unwinds; PROCNAME and PROCLINE read the
 * entries back.
 */
#include "frame/vm.h"

namespace frame {

void CallTrace::push(const char* name, const char* module) {
    if (depth_ == kCapacity) {
        ++dropped_;
        return;
    }
    entries_[depth_++] = TraceEntry{name, 0, module};
}

void CallTrace::pop() {
    // Dropped pushes are the innermost, so they are popped first: after 65 pushes the first pop
    // only brings dropped_ back to 0.
    if (dropped_ > 0)
        --dropped_;
    else if (depth_ > 0)
        --depth_;
}

void CallTrace::set_statement(std::uint16_t statement) {
    // A dropped routine has no entry; without this check it would overwrite its caller's
    // statement.
    if (depth_ > 0 && dropped_ == 0) entries_[depth_ - 1].statement = statement;
}

const TraceEntry* CallTrace::at(int level) const {
    if (level < 0 || level >= depth_) return nullptr;
    return &entries_[depth_ - 1 - level];
}

Machine& machine() {
    static Machine instance;
    return instance;
}

Activation::Activation(const char* name, const char* module) { machine().trace.push(name, module); }

Activation::~Activation() { machine().trace.pop(); }

void Activation::at(std::uint16_t statement) {
    Machine& m = machine();
    // Checked first, so a statement stopped by quitting is neither marked nor counted.
    if (m.quit_requested) throw Quitting{};
    m.trace.set_statement(statement);
    ++m.operations;
}

int ERRORLEVEL() { return machine().exit_status; }

int ERRORLEVEL(int status) {
    int previous = machine().exit_status;
    machine().exit_status = status;
    return previous;
}

void __QUIT() { machine().quit_requested = true; }

// Level 0 is the caller itself, so the innermost entry.
const char* PROCNAME(int level) {
    const TraceEntry* e = machine().trace.at(level);
    return e ? e->name : "";
}

int PROCLINE(int level) {
    const TraceEntry* e = machine().trace.at(level);
    return e ? e->statement : 0;
}

}  // namespace frame
