// Reads memory that may not be mapped without touching it directly: the kernel copies it
// through a pipe and answers an unreadable address with an error instead of a fault.
// Async-signal-safe, for the crash handler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/crash/dump.h"

namespace frame {

class MemoryProbe final : public MemoryAccess {
public:
    MemoryProbe();
    ~MemoryProbe();
    MemoryProbe(const MemoryProbe&) = delete;
    MemoryProbe& operator=(const MemoryProbe&) = delete;

    bool read(std::uint64_t address, void* out, std::size_t size) override;
    // The word at `address` can be read and written; its contents stay as they are.
    bool writable(std::uint64_t address) override;

private:
    void drain(std::size_t size);

    int pipe_[2] = {-1, -1};
};

}  // namespace frame
