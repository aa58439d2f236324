// The crash handler on Linux: the terminal is handed back, processor faults are reported on an
// alternate stack with async-signal-safe calls only, and the signal then takes its default
// action. The crash paths' hand-back is the terminal's emergency one.
#include "frame/crash/handler.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <string_view>

#include "console/terminal/terminal_hand_back_linux.h"
#include "core/posix_write.h"
#include "frame/crash/dump_linux.h"
#include "frame/crash/exit.h"
#include "frame/crash/log_file.h"
#include "frame/crash/report.h"
#include "frame/keyboard/signals_linux.h"

namespace frame {

namespace {

constexpr unsigned long kExceptionCode = 6005;

char dump_storage[kCrashDumpCapacity];
// Taken at installation, since local time cannot be asked for inside a signal handler.
long utc_offset_seconds = 0;

// How long the report waits for a standard error that takes nothing (a full pipe nobody
// reads) before it goes on without it, so the process still ends.
constexpr int kErrorStreamPatienceMs = 2000;

// Straight to the standard error stream (the console writer is left as it is) and to the
// failure log through plain file descriptors. A stream that once ran out of patience gets no more.
class CrashReportOutput final : public ReportOutput {
public:
    void to_error_stream(std::string_view bytes) override {
        if (stream_taking_) stream_taking_ = core::write_all_within(STDERR_FILENO, bytes, kErrorStreamPatienceMs);
    }
    void to_log(std::string_view bytes) override { log_.write(bytes); }

private:
    FailureLogFile log_;
    bool stream_taking_ = true;
};

// Civil date of a day count from 1970-01-01 (proleptic Gregorian calendar).
void civil_from_days(long days, int& year, int& month, int& day) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long day_of_era = days - era * 146097;
    const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long month_index = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

TimeStamp local_time_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long seconds = static_cast<long>(now.tv_sec) + utc_offset_seconds;
    long days = seconds / 86400, of_day = seconds % 86400;
    if (of_day < 0) {
        of_day += 86400;
        --days;
    }
    TimeStamp stamp{};
    civil_from_days(days, stamp.year, stamp.month, stamp.day);
    stamp.hour = static_cast<int>(of_day / 3600);
    stamp.minute = static_cast<int>(of_day / 60 % 60);
    stamp.second = static_cast<int>(of_day % 60);
    return stamp;
}

// The terminal is handed back first: its hand-back discards output not yet shown, which must not
// be the report when the error stream is the terminal.
void on_fault(int signal, siginfo_t* info, void* context) {
    finish_report_under_way();
    console::hand_back_terminal(console::HandBack::emergency);
    TextBuffer dump(dump_storage);
    build_crash_dump(dump, *info, *static_cast<const ucontext_t*>(context));
    {
        CrashReportOutput out;
        write_crash_report(out, local_time_now(), kExceptionCode, "Exception error: %s", dump.view(), {});
    }
    take_default_action(signal);
}

}  // namespace

void install_crash_handler() {
    time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local)) utc_offset_seconds = local.tm_gmtoff;
    install_fault_signal_handler(on_fault);
}

void hand_back_console_at_once() { console::hand_back_terminal(console::HandBack::emergency); }

}  // namespace frame
