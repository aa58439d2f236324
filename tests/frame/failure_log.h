// Reading the failure log that the program appends to.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace frame_test {

// The log's entries, each from its "Application Internal Error" line to its closing line.
std::vector<std::string> log_entries(const std::string& log);

// An entry for `program`, stamped within a minute of `local_now` (seconds since the epoch as
// they read in local time), whose report lines (from "Unrecoverable error") are `report`.
testing::AssertionResult is_log_entry(const std::string& entry, const std::string& program, std::time_t local_now,
                                      const std::string& report);

}  // namespace frame_test
