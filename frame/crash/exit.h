// The way out through an unrecoverable error: its report, then the end of the process.
#pragma once

namespace frame {

// From now on an unrecoverable error appends its report to the failure log, releases the
// console writer, writes the report to the error stream and ends the process with status 1;
// so does an exception that nobody catches (code 9011).
void install_crash_report();

// For the crash handlers: a crash while the unrecoverable-error report is given ends that report
// at once (the console handed back, its text on the error stream as far as it got unless it is
// there already, status 1) instead of starting a second one. Returns when no report is under way.
// Async-signal-safe.
void finish_report_under_way();

}  // namespace frame
