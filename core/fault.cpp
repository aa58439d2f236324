/*
 * Builds fault records and puts them to the handler block in force. raise() calls the handler
 * under a trace entry of its own and turns its answer into a Decision by the permissions set in
 * the record; substitute_or_quit() unpacks that for raisers that want a value. The block in force
 * and the nesting count are shared by all raises.
 */
#include "core/fault.h"

#include <utility>

#include "core/machine.h"
#include "core/unrecoverable.h"

namespace core {

namespace {

constexpr int kArgumentError = 1, kBoundError = 2, kVariableDoesNotExist = 14;
constexpr int kMaxNesting = 8;

ErrorBlock block_in_force;
int nesting = 0;

bool blank(const Text& text) { return text.find_first_not_of(" \t\r\n") == Text::npos; }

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

Fault Fault::missing_variable(Text name) {
    Fault f;
    f.can_retry = true;
    f.gencode = kVariableDoesNotExist;
    f.subcode = 1003;
    f.description = "Variable does not exist";
    f.operation = std::move(name);
    return f;
}

Text ERRORMESSAGE(const Fault& fault) {
    Text message = "Error " + fault.subsystem + "/" + std::to_string(fault.subcode) + "  " + fault.description;
    // A filename of nothing but white space counts as none, and the operation is shown instead.
    if (!blank(fault.filename))
        message += ": " + fault.filename;
    else if (!fault.operation.empty())
        message += ": " + fault.operation;
    return message;
}

ErrorBlock ERRORBLOCK() { return block_in_force; }

ErrorBlock ERRORBLOCK(ErrorBlock block) { return std::exchange(block_in_force, block); }

Decision raise(Fault& fault) {
    if (!block_in_force) unrecoverable_error(9002);
    // A handler may itself raise a fault; with eight raises still open, the ninth ends the run
    // here instead of recursing further.
    if (nesting == kMaxNesting) unrecoverable_error(9003);
    if (fault.can_retry) ++fault.tries;
    Value answer;
    {
        // The destructor lowers the count, so it also falls when the handler is left by an
        // exception such as Quitting.
        struct Nested {
            Nested() { ++nesting; }
            ~Nested() { --nesting; }
        } nested;
        Activation block(block_in_force.name, block_in_force.module);
        answer = block_in_force.handler(fault);
    }
    if (machine().quit_requested) return Decision{Decision::quit, {}};
    // Tested before the logical answers: where substitution is permitted, even a false is the
    // value to use, not a request for the default.
    if (fault.can_substitute) return Decision{Decision::substitute, std::move(answer)};
    if (answer.is_logical() && answer.logical() && fault.can_retry) return Decision{Decision::retry, {}};
    if (answer.is_logical() && !answer.logical() && fault.can_default) return Decision{Decision::use_default, {}};
    unrecoverable_error(9001);
}

Value substitute_or_quit(const Decision& decision) {
    if (decision.kind == Decision::quit) throw Quitting{};
    return decision.value;
}

}  // namespace core
