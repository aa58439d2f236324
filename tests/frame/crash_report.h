// Reading the report of a crash as the error stream and the failure log hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frame_test {

// What a dump says, taken apart along its layout.
struct Dump {
    std::uint64_t code = 0, address = 0, rip = 0;
    std::optional<std::uint64_t> data_address;  // the line that follows the address, when there
    std::string instruction_bytes;              // "0F 0B ..."
    std::vector<std::uint64_t> frame_rips;
    std::vector<std::string> modules;  // "0x<base> 0x<size> <path>" lines

    // Whether `where` lies in the module of `path`.
    bool in_module(const std::string& path, std::uint64_t where) const;
};

// The crash report on the error stream, whose call trace is the single line `trace_line`;
// whatever departs from the layout fails the running test.
Dump read_crash_report(const std::string& error_stream, const std::string& trace_line);

// The error stream's report as the log holds it: without the leading line end, every lone
// line feed as CR LF.
std::string as_logged(const std::string& error_stream);

}  // namespace frame_test
