#include "console/terminal/input_sifter.h"

#include <algorithm>
#include <cstring>

namespace console {

namespace {
constexpr char kEscape = 0x1B;

bool parameter(char byte) { return (byte >= '0' && byte <= '9') || byte == ';'; }
}  // namespace

void InputSifter::take(std::string_view bytes) {
    for (char byte : bytes) take(byte);
}

void InputSifter::end() { keep_held(); }

// The reports recognised: SGR mouse (ESC [ < b ; x ; y M or m), rxvt mouse (ESC [ b ; x ; y M),
// the older mouse report (ESC [ M and three raw bytes), and, while one is owed, the cursor
// report (ESC [ row ; col R). Anything else is kept whole, as the shell would have read it.
void InputSifter::take(char byte) {
    if (held_size_ == 0) {
        if (byte == kEscape) {
            held_[held_size_++] = byte;
            separators_ = 0;
            raw_bytes_left_ = 0;
        } else {
            keep({&byte, 1});
        }
        return;
    }
    if (raw_bytes_left_ > 0) {
        held_[held_size_++] = byte;
        if (--raw_bytes_left_ == 0) drop_held(false);
        return;
    }
    const bool sgr = held_size_ > 2 && held_[2] == '<';
    bool fits = false;
    if (held_size_ == 1) {
        fits = byte == '[';
    } else if (held_size_ == 2 && (byte == '<' || byte == 'M')) {
        fits = true;
        if (byte == 'M') raw_bytes_left_ = 3;
    } else if (parameter(byte)) {
        fits = held_size_ < sizeof held_;
        if (byte == ';') ++separators_;
    } else if (held_size_ > 2) {
        const bool mouse = separators_ == 2 && (byte == 'M' || (sgr && byte == 'm'));
        const bool answer = !sgr && separators_ == 1 && byte == 'R' && answers_due_ > 0;
        if (mouse || answer) {
            drop_held(answer);
            return;
        }
    }
    if (fits) {
        held_[held_size_++] = byte;
        return;
    }
    // Not a report: what was held is the shell's, and this byte is looked at afresh.
    keep_held();
    take(byte);
}

void InputSifter::keep(std::string_view bytes) {
    const std::size_t n = std::min(bytes.size(), kMostKept - kept_size_);
    std::memcpy(kept_ + kept_size_, bytes.data(), n);
    kept_size_ += n;
}

void InputSifter::keep_held() {
    keep({held_, held_size_});
    held_size_ = 0;
}

void InputSifter::drop_held(bool answer) {
    if (answer) --answers_due_;
    held_size_ = 0;
}

}  // namespace console
