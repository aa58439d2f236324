/*
 * Writes the report of an unrecoverable error to two outputs, the error stream and the failure
 * log. The log gets head lines and a closing line of its own; the numbered head, the message and
 * the call trace go to both. Each text is put together in a stack buffer and handed on before that
 * buffer is used again. Log text passes through a line-end conversion, while the error stream gets
 * its bytes as they are. The program path must be set beforehand to appear in the log.
 */
#include "frame/crash/report.h"

#include "core/machine.h"
#include "core/text_buffer.h"

namespace frame {

namespace {

using core::Decimal;
using core::TextBuffer;

constexpr std::string_view kLineEnd = "\r\n";  // on the error stream
constexpr std::string_view kClosingLine = "------------------------------------------------------------------------";
static_assert(kClosingLine.size() == 72);
constexpr std::size_t kHeadLineCapacity = 320;  // room for the program path of at most 259 bytes

// `%s` places filled in order; a missing parameter counts as empty text.
void fill_in(TextBuffer& out, std::string_view format, std::string_view first, std::string_view second) {
    int used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Only "%s" is a place; other characters, a lone "%" at the end included, are copied.
        // Parameters are not searched again, so a "%s" inside one stays as text.
        if (format.substr(i, 2) == "%s") {
            out << (used == 0 ? first : used == 1 ? second : std::string_view{});
            ++used;
            ++i;
        } else {
            out << format[i];
        }
    }
}

// The log takes text as a text-mode file would: every line feed becomes a carriage return and
// a line feed, those of a crash dump included.
void log_text(ReportOutput& out, std::string_view text) {
    // "a\nb" goes out as "a", a line end and "b". A carriage return already before the line feed
    // would be doubled, so callers pass a bare "\n".
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
        out.to_log(text.substr(0, end));
        out.to_log("\r\n");
    }
    out.to_log(text);
}

void write_log_head(ReportOutput& out, const TimeStamp& now) {
    char storage[kHeadLineCapacity];
    TextBuffer line(storage);
    line << "Application Internal Error - " << std::string_view(program_path()) << '\n';
    log_text(out, line.view());
    line.clear();
    line << "Terminated at: " << Decimal{static_cast<unsigned>(now.year), 4} << '.'
         << Decimal{static_cast<unsigned>(now.month), 2} << '.' << Decimal{static_cast<unsigned>(now.day), 2} << ' '
         << Decimal{static_cast<unsigned>(now.hour), 2} << ':' << Decimal{static_cast<unsigned>(now.minute), 2} << ':'
         << Decimal{static_cast<unsigned>(now.second), 2} << '\n';
    log_text(out, line.view());
}

void write_call_trace(ReportOutput& out) {
    char storage[kTraceLineCapacity];
    for (int level = 0; const core::TraceEntry* entry = core::machine().trace.at(level); ++level) {
        TextBuffer line(storage);
        line << "Called from ";
        core::append_trace_entry(line, *entry, core::TraceStyle{false, true});
        out.to_error_stream(line.view());
        // Trace lines end in a single byte here, which is what kErrorStreamCapacity counts for
        // each of them.
        out.to_error_stream("\n");
        log_text(out, line.view());
        log_text(out, "\n");
    }
}

core::Text& path_storage() {
    // Built on first use, so setting the path at start-up also means that a later report finds it
    // ready.
    static core::Text path;
    return path;
}

}  // namespace

void set_program_path(const core::Text& path) { path_storage() = path; }
const core::Text& program_path() { return path_storage(); }

// The results are string literals, so they stay valid and need no release.
const char* unrecoverable_text(unsigned long code) {
    switch (code) {
        case 9000: return "Unrecoverable error %lu: ";
        case 9001: return "Error recovery failure";
        case 9002: return "No ERRORBLOCK() for error";
        case 9003: return "Too many recursive error handler calls";
        case kOutOfMemory: return "Out of memory";
        case kUncaughtException: return "Uncaught exception: %s";
        case 9012: return "Can't locate the starting procedure: '%s'";
        case 9013: return "No starting procedure";
        default: return nullptr;
    }
}

void write_crash_report(ReportOutput& out, const TimeStamp& now, unsigned long code, const char* text,
                        std::string_view first, std::string_view second) {
    write_log_head(out, now);

    char head_storage[kHeadCapacity];
    TextBuffer head(head_storage);
    head << "Unrecoverable error " << Decimal{code} << ": ";
    // The error stream may stand in the middle of a line; the log has just ended its own.
    out.to_error_stream(kLineEnd);
    out.to_error_stream(head.view());
    log_text(out, head.view());

    char message_storage[kMessageCapacity];
    TextBuffer message(message_storage);
    // The caller's text comes before the code's own. A code without either leaves the message
    // empty; 9006 with a null text gives "Unrecoverable error 9006: Out of memory" on one line.
    const char* format = text ? text : unrecoverable_text(code);
    fill_in(message, format ? format : "", first, second);
    out.to_error_stream(message.view());
    out.to_error_stream(kLineEnd);
    log_text(out, message.view());
    log_text(out, "\n");

    write_call_trace(out);
    log_text(out, kClosingLine);
    log_text(out, "\n");
}

}  // namespace frame
