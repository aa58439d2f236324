/*
 * Holds the one Machine of the process and the small functions that read or change it.
 */
#include "core/machine.h"

namespace core {

Machine& machine() {
    static Machine instance;
    return instance;
}

Activation::Activation(const char* name, const char* module) { machine().trace.push(name, module); }

Activation::~Activation() { machine().trace.pop(); }

int ERRORLEVEL() { return machine().exit_status; }

int ERRORLEVEL(int status) {
    const int previous = machine().exit_status;
    machine().exit_status = status;
    return previous;
}

void request_quit() { machine().quit_requested = true; }

// Level 0 is the caller itself, so the innermost entry.
const char* PROCNAME(int level) {
    const TraceEntry* e = machine().trace.at(level);
    return e ? e->name : "";
}

int PROCLINE(int level) {
    // A routine that has not reached its first marker gives 0, and so does a level beyond the
    // outermost.
    const TraceEntry* e = machine().trace.at(level);
    return e ? e->statement : 0;
}

}  // namespace core
