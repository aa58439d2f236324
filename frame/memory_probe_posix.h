// Reads memory that may not be mapped without touching it directly: the kernel copies it
// through a pipe and answers an unreadable address with an error instead of a fault.
// Async-signal-safe, for the crash handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frame {

class MemoryProbe {
public:
    MemoryProbe();
    ~MemoryProbe();
    MemoryProbe(const MemoryProbe&) = delete;
    MemoryProbe& operator=(const MemoryProbe&) = delete;

    // Copies `size` bytes at `address` into `out`; false when any of them cannot be read.
    bool read(std::uintptr_t address, void* out, std::size_t size);
    // Whether the word at `address` can be read and written; its contents stay as they are.
    bool writable(std::uintptr_t address);

private:
    void drain(std::size_t size);

    int pipe_[2] = {-1, -1};
};

}  // namespace frame
