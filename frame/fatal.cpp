#include "frame/fatal.h"

#include <cstdlib>
#include <ctime>

#include "core/unrecoverable.h"
#include "frame/error_stream.h"
#include "frame/console_session.h"
#include "frame/fatal_report.h"
#include "frame/log_file.h"

namespace frame {

namespace {

core::Text& path_storage() {
    static core::Text path;
    return path;
}

// The error stream's part is gathered and written once through the console writer's stream
// bracket, so the console is taken back over once rather than after every line.
class ExitReportOutput final : public ReportOutput {
public:
    ~ExitReportOutput() { write_error_stream(error_stream_); }
    void to_error_stream(std::string_view bytes) override { error_stream_ += bytes; }
    void to_log(std::string_view bytes) override { log_.write(bytes); }

private:
    FailureLogFile log_;
    core::Text error_stream_;
};

TimeStamp local_time_now() {
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return TimeStamp{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                     local->tm_hour,        local->tm_min,     local->tm_sec};
}

void report_and_exit(unsigned long code, const char* text, std::string_view first, std::string_view second) {
    {
        ExitReportOutput out;
        write_unrecoverable_report(out, local_time_now(), code, text, first, second);
    }
    release_console_writer();
    std::exit(1);
}

}  // namespace

void install_unrecoverable_report() { core::set_unrecoverable_handler(report_and_exit); }

void set_program_path(const core::Text& path) { path_storage() = path; }
const core::Text& program_path() { return path_storage(); }

}  // namespace frame
