#include "frame/keyboard.h"

#include "console/key_codes.h"
#include "core/machine.h"
#include "core/value.h"
#include "core/text_buffer.h"
#include "frame/break_sources.h"
#include "frame/console_session.h"
#include "frame/error_stream.h"
#include "frame/type_ahead.h"

namespace frame {

namespace {

constexpr std::size_t kCancelLineCapacity = 140;

// Set by a signal handler or the console's control thread, cleared by the key reader.
volatile std::sig_atomic_t break_flag = 0;
TypeAhead type_ahead;

// The cancel report, then the quit request; the exit status stays as it is.
void cancel() {
    core::Text report = "\r\nCancelled at: ";
    for (int level = 0; const core::TraceEntry* entry = core::machine().trace.at(level); ++level) {
        char storage[kCancelLineCapacity];
        core::TextBuffer line(storage);
        core::append_trace_entry(line, *entry, core::TraceStyle{true, true});
        report += line.view();
        report += "\r\n";
    }
    write_error_stream(report);
    core::request_quit();
}

// Between elementary operations, every so often: interrupt keys cancel, other keys wait in
// the type-ahead buffer.
void key_poll() {
    if (core::machine().quit_requested) return;
    const console::KeyEvent key = read_key();
    if (key.code == 0) return;
    if (console::key::cancels(key.code))
        cancel();
    else
        type_ahead.store(key);
}

}  // namespace

void start_keyboard() {
    core::machine().key_poll = key_poll;
    install_break_sources();
}

void stop_keyboard() {
    remove_break_sources(core::machine().exit_status);
    core::machine().key_poll = nullptr;
}

void set_break_flag() { break_flag = 1; }

console::KeyEvent read_key() {
    if (break_flag) {
        break_flag = 0;
        return {console::key::ctrl_break};
    }
    console::Writer* writer = active_writer();
    if (!writer) return {};
    return writer->read_key();
}

console::KeyEvent wait_key() {
    // Whatever was written goes out before anybody waits on it.
    if (console::Writer* writer = active_writer()) writer->send();
    for (;;) {
        const console::KeyEvent key = read_key();
        if (console::key::cancels(key.code))
            cancel();
        else if (key.code != 0)
            type_ahead.store(key);
        if (std::optional<console::KeyEvent> typed = type_ahead.take()) return *typed;
        if (core::machine().quit_requested) return {};
        // Input that gave no key (a middle click, a focus report) is followed by more at once:
        // only a console with nothing waiting is waited on.
        if (!input_waiting()) pause_between_key_reads();
    }
}

bool input_waiting() {
    console::Writer* writer = active_writer();
    return writer && writer->input_waiting();
}

}  // namespace frame
