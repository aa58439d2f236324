#include "frame/faults.h"

#include <utility>

#include "frame/error_stream.h"
#include "frame/vm.h"

namespace frame {

namespace {
constexpr int kArgumentError = 1;
constexpr int kBoundError = 2;

bool blank(const Text& text) {
    return text.find_first_not_of(" \t\r\n") == Text::npos;
}
}  // namespace

Fault Fault::bound_error(Text operation, List args) {
    Fault f;
    f.args = std::move(args);
    f.gencode = kBoundError;
    f.subcode = 1132;
    f.description = "Bound error";
    f.operation = std::move(operation);
    return f;
}

Fault Fault::argument_error(int subcode, Text operation, List args) {
    Fault f;
    f.args = std::move(args);
    f.can_substitute = true;
    f.gencode = kArgumentError;
    f.subcode = subcode;
    f.description = "Argument error";
    f.operation = std::move(operation);
    return f;
}

Text failure_message(const Fault& fault) {
    Text message = "Error " + fault.subsystem + "/" + std::to_string(fault.subcode) + "  " + fault.description;
    if (!blank(fault.filename))
        message += ": " + fault.filename;
    else if (!fault.operation.empty())
        message += ": " + fault.operation;
    return message;
}

void DEFERROR(const Fault& fault) {
    const char* const kLineEnd = "\r\n";
    Text report = kLineEnd + failure_message(fault);
    // Level 0 is DEFERROR and level 1 the handler block: the trace starts at the raiser.
    for (int level = 2; *PROCNAME(level) != '\0'; ++level)
        report += Text(kLineEnd) + "Called from " + PROCNAME(level) + "(" + std::to_string(PROCLINE(level)) + ")  ";
    // One write, so the console is taken back over once rather than after every line.
    write_error_stream(report);
    ERRORLEVEL(1);
    __QUIT();
}

void raise(Fault fault) {
    {
        Activation block("(b)ERRORSYS", kFrameModule);
        Activation handler("DEFERROR", kFrameModule);
        DEFERROR(fault);
    }
    throw Quitting{};
}

}  // namespace frame
