// The crash report as both crash paths write it: the exit through an unrecoverable error (an
// internal failure), and the crash handlers for processor faults.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/call_trace.h"
#include "core/value.h"

namespace frame {

inline constexpr const char* kFailureLogName = "vt_out.log";

// Local date and time for the failure log's "Terminated at:" line.
struct TimeStamp {
    int year, month, day, hour, minute, second;
};

// Where the report goes. The crash handlers' outputs must be async-signal-safe.
class ReportOutput {
public:
    virtual void to_error_stream(std::string_view bytes) = 0;
    // Does nothing when the failure log could not be opened.
    virtual void to_log(std::string_view bytes) = 0;

protected:
    ~ReportOutput() = default;
};

// The texts are made in fixed buffers: the head ("Unrecoverable error <code>: "), the message
// and each trace line of at most these many bytes, and so the error stream's part of a report
// (line ends, head, message, a full call trace) of at most kErrorStreamCapacity.
inline constexpr std::size_t kHeadCapacity = 64;
inline constexpr std::size_t kMessageCapacity = 8191;
inline constexpr std::size_t kTraceLineCapacity = 157;
inline constexpr std::size_t kErrorStreamCapacity =
    2 + kHeadCapacity + kMessageCapacity + 2 +
    static_cast<std::size_t>(core::CallTrace::kCapacity) * (kTraceLineCapacity + 1);

// The memory manager's code: an allocation that cannot be had.
inline constexpr unsigned long kOutOfMemory = 9006;
// An exception that nobody caught, with its own text as the parameter.
inline constexpr unsigned long kUncaughtException = 9011;

// The program's full path, for the failure log's head; set once at start-up.
void set_program_path(const core::Text& path);
const core::Text& program_path();

// Text of an unrecoverable-error code; nullptr for codes without one.
const char* unrecoverable_text(unsigned long code);

// Writes the report for `code`: the log's head lines (program path, time), the head and the
// message on both outputs, the call trace, and the log's closing line. The message is `text`,
// or the code's own text when null, with its `%s` places filled by the parameters in order.
// Works in fixed buffers only, so a crash handler may call it.
void write_crash_report(ReportOutput& out, const TimeStamp& now, unsigned long code, const char* text,
                        std::string_view first, std::string_view second);

}  // namespace frame
