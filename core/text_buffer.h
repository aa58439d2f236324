// Bounded text built in storage the caller provides, without allocation, so reports can be
// made where memory cannot be had (a crash handler among them). What does not fit is cut off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

// A number in upper-case hexadecimal, zero-padded to `digits`.
struct Hex {
    std::uint64_t value;
    int digits;
};

// A number in decimal, zero-padded to at least `digits`.
struct Decimal {
    std::uint64_t value;
    int digits = 1;
};

class TextBuffer {
public:
    TextBuffer(char* storage, std::size_t capacity) : data_(storage), capacity_(capacity) {}
    template <std::size_t N>
    explicit TextBuffer(char (&storage)[N]) : TextBuffer(storage, N) {}
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    TextBuffer& operator<<(std::string_view text) {
        for (char c : text) *this << c;
        return *this;
    }
    TextBuffer& operator<<(const char* text) { return *this << std::string_view(text); }
    TextBuffer& operator<<(char c) {
        if (size_ < capacity_) data_[size_++] = c;
        return *this;
    }
    TextBuffer& operator<<(Hex hex) {
        for (int shift = (hex.digits - 1) * 4; shift >= 0; shift -= 4)
            *this << "0123456789ABCDEF"[(hex.value >> shift) & 0xF];
        return *this;
    }
    TextBuffer& operator<<(Decimal decimal) {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + decimal.value % 10);
            decimal.value /= 10;
        } while (decimal.value != 0);
        for (int pad = count; pad < decimal.digits; ++pad) *this << '0';
        while (count > 0) *this << digits[--count];
        return *this;
    }

    std::string_view view() const { return std::string_view(data_, size_); }
    bool full() const { return size_ == capacity_; }
    void clear() { size_ = 0; }

private:
    char* data_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

}  // namespace core
