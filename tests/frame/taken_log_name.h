// Entries that take the failure log's name: a report must write through none of them, neither
// into the entry itself nor into what it points to.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace frame_test {

struct TakenLogName {
    const char* label;
    // Makes the entry vt_out.log in `dir`; `outside` is a directory elsewhere for it to point into.
    void (*take)(const std::string& dir, const std::string& outside);
};
inline void PrintTo(const TakenLogName& c, std::ostream* os) { *os << c.label; }

// A link to a file outside, a dangling link, a link to a directory, a hard link to a file
// outside, a directory, and a named pipe with no reader.
const std::vector<TakenLogName>& taken_log_names();

// Every entry of `dir` with its kind and contents (a link's target, a file's bytes), one a line,
// sorted: equal before and after a run that must not have written.
std::string describe_entries(const std::string& dir);

}  // namespace frame_test
