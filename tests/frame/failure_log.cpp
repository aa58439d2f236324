/*
 * Cuts a log into entries at its closing lines of hyphens and checks a single entry from front to
 * back: the head with the program's path, the time stamp, then the exact remainder. The check
 * stops at the first part that differs and names that part in its failure message.
 */
#include "failure_log.h"

#include <cstdlib>
#include <regex>

namespace frame_test {

namespace {
const std::string kClosingLine = std::string(72, '-') + "\r\n";
}

std::vector<std::string> log_entries(const std::string& log) {
    std::vector<std::string> entries;
    // Text after the last closing line is left out, so an entry without its closing line is not
    // returned.
    for (std::size_t begin = 0, end; (end = log.find(kClosingLine, begin)) != std::string::npos;
         begin = end + kClosingLine.size())
        entries.push_back(log.substr(begin, end + kClosingLine.size() - begin));
    return entries;
}

testing::AssertionResult is_log_entry(const std::string& entry, const std::string& program, std::time_t local_now,
                                      const std::string& report) {
    const std::string head = "Application Internal Error - " + program + "\r\nTerminated at: ";
    if (entry.compare(0, head.size(), head) != 0) return testing::AssertionFailure() << "head of: " << entry;
    std::smatch stamp;
    const std::string rest = entry.substr(head.size());
    if (!std::regex_search(rest, stamp, std::regex(R"(^(\d{4})\.(\d\d)\.(\d\d) (\d\d):(\d\d):(\d\d)\r\n)")))
        return testing::AssertionFailure() << "time line of: " << entry;
    std::tm when{};
    when.tm_year = std::atoi(stamp[1].str().c_str()) - 1900;
    when.tm_mon = std::atoi(stamp[2].str().c_str()) - 1;
    when.tm_mday = std::atoi(stamp[3].str().c_str());
    when.tm_hour = std::atoi(stamp[4].str().c_str());
    when.tm_min = std::atoi(stamp[5].str().c_str());
    when.tm_sec = std::atoi(stamp[6].str().c_str());
    // timegm applies no time zone, which fits `local_now`, a count already shifted to local time;
    // mktime would shift the stamp once more.
    const std::time_t stamped = timegm(&when);
    if (stamped < local_now - 60 || stamped > local_now + 60)
        return testing::AssertionFailure() << "time " << stamp[0] << " is not local now";
    // The match starts at the front of `rest`, so its length is where the report begins.
    if (rest.substr(static_cast<std::size_t>(stamp[0].length())) != report + kClosingLine)
        return testing::AssertionFailure() << "report lines of: " << entry;
    return testing::AssertionSuccess();
}

}  // namespace frame_test
