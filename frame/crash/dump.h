// The crash dump's text for a 64-bit x86 processor, the same on every platform; each platform
// fills in the processor state, the memory access and the module list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text_buffer.h"

namespace frame {

using core::Decimal;
using core::Hex;
using core::TextBuffer;

inline constexpr std::size_t kCrashDumpCapacity = 8191;

struct ProcessorState {
    std::uint32_t exception_code;
    std::uint64_t exception_address;            // the instruction that faulted or was interrupted
    std::optional<std::uint64_t> data_address;  // the memory an access fault was about
    std::uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, rsp, r8, r9, r10, r11, r12, r13, r14, r15, rip;
    std::uint16_t cs, ss, fs, gs;
    std::uint32_t flags;
};

// Reading memory that may not be there, without faulting.
class MemoryAccess {
public:
    // Copies `size` bytes at `address` into `out`; false when any of them cannot be read.
    virtual bool read(std::uint64_t address, void* out, std::size_t size) = 0;
    virtual bool writable(std::uint64_t address) = 0;

protected:
    ~MemoryAccess() = default;
};

// Exception code and address (and the data address of an access fault, on a line of its own),
// the registers, the bytes at the instruction pointer, the words at
// the stack top, the frame-pointer chain, and the head of the module list. Async-signal-safe.
void append_crash_dump(TextBuffer& dump, const ProcessorState& state, MemoryAccess& memory);

// One line of the module list.
void append_module(TextBuffer& dump, std::uint64_t base, std::uint64_t size, std::string_view path);

}  // namespace frame
