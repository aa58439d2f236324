#include "frame/faults.h"

#include "console/print.h"
#include "core/machine.h"
#include "frame/error_stream.h"

namespace frame {

namespace {

constexpr std::size_t kTraceLineCapacity = 157;

core::Value handler_block(core::Fault& fault) { return DEFERROR(fault); }

}  // namespace

void ERRORSYS() { core::ERRORBLOCK(core::ErrorBlock{"(b)ERRORSYS", kFrameModule, handler_block}); }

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
    const char* const kLineEnd = "\r\n";
    core::Text report = kLineEnd + core::ERRORMESSAGE(fault);
    // Level 0 is DEFERROR and level 1 the handler block: the trace starts at the raiser.
    for (int level = 2; const core::TraceEntry* entry = core::machine().trace.at(level); ++level) {
        char storage[kTraceLineCapacity];
        core::TextBuffer line(storage);
        core::append_trace_entry(line, *entry, core::TraceStyle{false, false});
        report += kLineEnd;
        report += "Called from ";
        report += line.view();
        report += "  ";
    }
    // One write, so the console is taken back over once rather than after every line.
    OUTERR({report});
    core::ERRORLEVEL(1);
    core::request_quit();
    return false;
}

}  // namespace frame
