// Fault records, the handler block in force, and raising a fault to it: the raising operation
// gets back a decision.
#pragma once

#include "core/value.h"

namespace core {

// The fault record ("ERROR" object): what went wrong and which answers the raiser accepts.
struct Fault {
    Value cargo;
    List args;  // the values the faulting operation received
    bool can_retry = false;
    bool can_substitute = false;
    bool can_default = false;
    Text description;
    Text filename;
    int gencode = 0;
    Text operation;
    int oscode = 0;
    int severity = 2;
    int subcode = 0;
    Text subsystem = "BASE";
    int tries = 0;

    static Fault bound_error(Text operation, List args);
    static Fault argument_error(int subcode, Text operation, List args);
    static Fault missing_variable(Text name);
};

// "Error BASE/1110  Argument error: SUBSTR"
Text ERRORMESSAGE(const Fault& fault);

// A handler block: the routine it calls and the name under which call traces show it.
struct ErrorBlock {
    const char* name = nullptr;
    const char* module = "";
    Value (*handler)(Fault& fault) = nullptr;
    explicit operator bool() const { return handler != nullptr; }
};

// The block in force before; puts `block` in force when it is given.
ErrorBlock ERRORBLOCK();
ErrorBlock ERRORBLOCK(ErrorBlock block);

struct Decision {
    enum Kind { retry, use_default, substitute, quit };
    Kind kind;
    Value value;  // the handler's value, for `substitute`
};

// Hands the fault to the handler block. A fault that permits substitution gets back the
// handler's value; otherwise the answer must be retry (true, where permitted) or default (false,
// where permitted), and anything else is unrecoverable. A quit request present afterwards wins.
Decision raise(Fault& fault);

// The handler's value, or unwinds the run when it answered with quit.
Value substitute_or_quit(const Decision& decision);

}  // namespace core
