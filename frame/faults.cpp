#include "frame/faults.h"

#include <string>
#include <vector>

#include "console/screen/print.h"
#include "core/machine.h"
#include "frame/dialog.h"
#include "frame/error_stream.h"

namespace frame {

namespace {

constexpr std::size_t kTraceLineCapacity = 157;
constexpr int kZeroDivisor = 5, kOpenError = 21, kAppendLockFailed = 40, kLockFailure = 41;
constexpr int kSharingViolation = 32;

bool shared_access_failed = false;

// The handler block: shown in call traces as defined by ERRORSYS, and counted as four
// elementary operations (the block, the routine, its argument and the call).
core::Value handler_block(core::Fault& fault) {
    core::operations(3);
    core::operations(1);
    return DEFERROR(fault);
}

// "Error ...", then from the raiser outward "Called from NAME(n)" and two spaces, each line
// end before its line and none after the last.
core::Text failure_report(const core::Text& message) {
    core::Text report = "\r\n" + message;
    // Level 0 is DEFERROR and level 1 the handler block: the trace starts at the raiser.
    for (int level = 2; const core::TraceEntry* entry = core::machine().trace.at(level); ++level) {
        char storage[kTraceLineCapacity];
        core::TextBuffer line(storage);
        core::append_trace_entry(line, *entry, core::TraceStyle{false, false});
        report += "\r\nCalled from ";
        report += line.view();
        report += "  ";
    }
    return report;
}

}  // namespace

void ERRORSYS() { core::ERRORBLOCK(core::ErrorBlock{"(b)ERRORSYS", kFrameModule, handler_block}); }

bool NETERR() { return shared_access_failed; }

void OUTERR(std::initializer_list<core::Value> values) {
    core::Text text;
    bool first = true;
    for (const core::Value& value : values) {
        if (!first) text += ' ';
        first = false;
        text += console::text_of(value);
    }
    write_error_stream(text);
}

core::Value DEFERROR(core::Fault& fault) {
    core::Activation routine("DEFERROR", kFrameModule);
    if (fault.gencode == kZeroDivisor && fault.can_substitute) return 0.0;
    if (fault.gencode == kLockFailure && fault.can_retry) return true;
    if ((fault.gencode == kOpenError && fault.oscode == kSharingViolation && fault.can_default) ||
        (fault.gencode == kAppendLockFailed && fault.can_default)) {
        shared_access_failed = true;
        return false;
    }

    core::Text message = core::ERRORMESSAGE(fault);
    const core::Text os_part = fault.oscode != 0 ? "(DOS Error " + std::to_string(fault.oscode) + ")" : "";
    enum class Answer { quit, retry, use_default };
    std::vector<core::Text> buttons = {"Quit"};
    std::vector<Answer> answers = {Answer::quit};
    if (fault.can_retry) {
        buttons.push_back("Retry");
        answers.push_back(Answer::retry);
    }
    if (fault.can_default) {
        buttons.push_back("Default");
        answers.push_back(Answer::use_default);
    }

    int choice = 0;
    while (choice == 0) {
        choice = ALERT(os_part.empty() ? message : message + ";" + os_part, buttons);
        // A cancel while the box waited: the run stops, without the report.
        if (core::machine().quit_requested) return false;
    }
    const Answer answer = answers[static_cast<std::size_t>(choice - 1)];
    if (answer == Answer::retry) return true;
    if (answer == Answer::use_default) return false;

    if (!os_part.empty()) message += " " + os_part;
    // One write, so the console is taken back over once rather than after every line.
    OUTERR({failure_report(message)});
    core::ERRORLEVEL(1);
    core::request_quit();
    return false;
}

}  // namespace frame
