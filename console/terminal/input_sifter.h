// What a hand-back does with the input the terminal sent after the program's last read: mouse
// reports and the cursor reports still owed to the program are dropped, so they never reach the
// shell; every other byte is kept, in order, to be left for the shell as type-ahead. Fixed
// storage and no allocation, so a signal handler can use it.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

class InputSifter {
public:
    // Bytes kept at most, as much as a terminal's line holds; any beyond are dropped.
    static constexpr std::size_t kMostKept = 4096;

    explicit InputSifter(int answers_due) : answers_due_(answers_due) {}

    void take(std::string_view bytes);
    // The input went quiet: a sequence cut off at the end is kept as it is.
    void end();

    // Cursor reports still owed.
    int answers_due() const { return answers_due_; }
    // The bytes so far may be the start of a report whose rest is on its way.
    bool inside_report() const { return held_size_ > 0; }
    std::string_view kept() const { return {kept_, kept_size_}; }

private:
    void take(char byte);
    void keep(std::string_view bytes);
    void keep_held();
    // A whole report in `held_`: dropped, and counted off when it is a cursor report.
    void drop_held(bool answer);

    int answers_due_;
    // The start of an escape sequence that may be a report.
    char held_[32];
    std::size_t held_size_ = 0;
    int separators_ = 0;      // ';' among the parameters so far
    int raw_bytes_left_ = 0;  // of an older mouse report's three raw bytes
    char kept_[kMostKept];
    std::size_t kept_size_ = 0;
};

}  // namespace console
