// The frame test program's start routines that fail on purpose, each run in a terminal of its
// own: what the frame and crash lanes share of their last-resort cases.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "crash_report.h"
#include "failure_log.h"

namespace frame_test {

inline constexpr const char* kTimeZone = "TZ=UTC+03:00";  // local time runs 3 hours behind UTC
inline constexpr std::time_t kTimeZoneOffset = std::time_t{-3} * 3600;
// Mouse reporting off, colours reset, the Alt mode restored: the last bytes of a hand-back.
inline constexpr const char* kHandedBack = "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?1036r";
inline constexpr const char* kOutOfMemory = "\r\nUnrecoverable error 9006: Out of memory\r\n";
// What the routine "unrecoverable" reports.
inline constexpr const char* kUnrecoverableReport =
    "\r\nUnrecoverable error 9012: Can't locate the starting procedure: 'MAIN'\r\n"
    "Called from SUBSTR(0)\n"
    "Called from MAIN(7) in frame_test_program\n";

inline std::string program() { return std::filesystem::canonical(FRAME_TEST_PROGRAM); }

inline std::string trace_line(int statement) {
    return "Called from MAIN(" + std::to_string(statement) + ") in frame_test_program";
}

inline std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class LastResort : public testing::Test {
protected:
    ChildOptions options(const char* routine) {
        return ChildOptions{{program(), routine}, dir.path(), true, {}, {kTimeZone}};
    }

    // The log holds one entry with the same report as the error stream.
    void expect_logged(const std::string& error_stream) {
        std::vector<std::string> entries = log_entries(dir.read("vt_out.log"));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(is_log_entry(entries[0], program(), std::time(nullptr) + kTimeZoneOffset, as_logged(error_stream)));
    }

    TempDirectory dir;
};

}  // namespace frame_test
