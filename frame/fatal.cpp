#include "frame/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/unrecoverable.h"
#include "frame/error_stream.h"
#include "frame/fatal_report.h"
#include "frame/console_session.h"

namespace frame {

namespace {

core::Text& path_storage() {
    static core::Text path;
    return path;
}

// The failure log opened for appending, created if needed; skipped when it cannot be opened.
// Binary mode, the report makes the CR LF line ends itself: the same bytes on every platform.
class FailureLog {
public:
    FailureLog() : file_(std::fopen(kFailureLogName, "ab")) {}
    ~FailureLog() {
        if (file_) std::fclose(file_);
    }
    FailureLog(const FailureLog&) = delete;
    FailureLog& operator=(const FailureLog&) = delete;

    void write(std::string_view bytes) {
        if (file_) std::fwrite(bytes.data(), 1, bytes.size(), file_);
    }

private:
    std::FILE* file_;
};

// The error stream's part is gathered and written once through the console writer's stream
// bracket, so the console is taken back over once rather than after every line.
class ExitReportOutput final : public ReportOutput {
public:
    ~ExitReportOutput() { write_error_stream(error_stream_); }
    void to_error_stream(std::string_view bytes) override { error_stream_ += bytes; }
    void to_log(std::string_view bytes) override { log_.write(bytes); }

private:
    FailureLog log_;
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
