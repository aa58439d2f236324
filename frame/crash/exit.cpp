#include "frame/crash/exit.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "console/screen/device.h"
#include "core/machine.h"
#include "core/text_buffer.h"
#include "core/unrecoverable.h"
#include "frame/crash/handler.h"
#include "frame/crash/log_file.h"
#include "frame/crash/report.h"
#include "frame/keyboard/keyboard.h"
#include "frame/session/console_session.h"

namespace frame {

namespace {

// The report is made once, in fixed storage: a failure while it is given (memory that cannot be
// had, above all) must neither start a second one nor lose this one.
volatile sig_atomic_t reporting = 0;
volatile sig_atomic_t report_written = 0;
char error_stream_storage[kErrorStreamCapacity];
core::TextBuffer error_stream_part(error_stream_storage);

// The log gets its part at once; the error stream's part is gathered and written once.
class ExitReportOutput final : public ReportOutput {
public:
    void to_error_stream(std::string_view bytes) override { error_stream_part << bytes; }
    void to_log(std::string_view bytes) override { log_.write(bytes); }

private:
    FailureLogFile log_;
};

TimeStamp local_time_now() {
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return TimeStamp{};
    return TimeStamp{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                     local->tm_hour,        local->tm_min,     local->tm_sec};
}

// The report goes to the error stream once the console is handed back: a stream that takes
// nothing for a while (a full pipe nobody reads) then holds up only the end of the process.
void write_report_once() {
    if (report_written) return;
    report_written = 1;
    console::write_standard_error(error_stream_part.view());
}

// The way out when the console writer cannot be trusted or used: the console is handed back at
// once, the report written unless it is already, and the process ends without running exit
// handlers, which would release a writer caught in the middle of its work. Async-signal-safe.
[[noreturn]] void exit_at_once() {
    hand_back_console_at_once();
    write_report_once();
    std::_Exit(1);
}

void report_and_exit(unsigned long code, const char* text, std::string_view first, std::string_view second) {
    if (reporting) exit_at_once();  // a failure inside the report
    reporting = 1;
    {
        ExitReportOutput out;
        write_crash_report(out, local_time_now(), code, text, first, second);
    }
    // Memory ran out anywhere: in the writer's own work, or before the writer was complete.
    if (code == kOutOfMemory) exit_at_once();

    // The writer's last send neither takes a new size nor asks the console anything.
    if (console::Writer* writer = active_writer()) writer->stop_resynchronising();
    release_console_writer();
    // A report held up by its stream (a full pipe nobody reads) can be broken off: with status 1.
    core::machine().exit_status = 1;
    stop_keyboard();
    write_report_once();
    std::exit(1);
}

// An exception nobody catches is an internal failure like any other: it gets the report, the
// terminal back and status 1, not the runtime's abort.
[[noreturn]] void on_uncaught_exception() {
    std::string_view what = "unknown";
    try {
        if (std::exception_ptr thrown = std::current_exception()) std::rethrow_exception(thrown);
    } catch (const std::exception& exception) {
        what = exception.what();
    } catch (...) {}
    core::unrecoverable_error(kUncaughtException, nullptr, what);
}

}  // namespace

void finish_report_under_way() {
    if (reporting) exit_at_once();
}

void install_crash_report() {
    core::set_unrecoverable_handler(report_and_exit);
    std::set_terminate(on_uncaught_exception);
}

}  // namespace frame
