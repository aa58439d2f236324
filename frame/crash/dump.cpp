/*
 * Turns a captured processor state into text in the caller's buffer. Registers come from the state
 * alone, while memory at the instruction pointer, the stack pointer and along the frame chain goes
 * through MemoryAccess, so an unreadable address cuts its part short and the dump carries on.
 * append_crash_dump ends with the module heading, so append_module lines belong directly after it.
 */
#include "frame/crash/dump.h"

namespace frame {

namespace {

constexpr int kInstructionBytes = 16;
constexpr int kStackWords = 16;
constexpr int kFrames = 20;
constexpr int kFrameParameters = 8;

using Word = std::uint64_t;

Hex word(Word value) { return Hex{value, 16}; }
Hex segment(std::uint16_t value) { return Hex{value, 4}; }

void append_registers(TextBuffer& dump, const ProcessorState& s) {
    dump << "    RAX:" << word(s.rax) << "  RBX:" << word(s.rbx) << "  RCX:" << word(s.rcx) << "  RDX:" << word(s.rdx)
         << '\n';
    dump << "    RSI:" << word(s.rsi) << "  RDI:" << word(s.rdi) << "  RBP:" << word(s.rbp) << '\n';
    dump << "    R8:" << word(s.r8) << "  R9:" << word(s.r9) << "  R10:" << word(s.r10) << "  R11:" << word(s.r11)
         << '\n';
    dump << "    R12:" << word(s.r12) << "  R13:" << word(s.r13) << "  R14:" << word(s.r14) << "  R15:" << word(s.r15)
         << '\n';
    dump << "    CS:RIP:" << segment(s.cs) << ':' << word(s.rip) << "  SS:RSP:" << segment(s.ss) << ':' << word(s.rsp)
         << '\n';
    dump << "    FS:" << segment(s.fs) << "  GS:" << segment(s.gs) << '\n';
    dump << "    Flags:" << Hex{s.flags, 8} << '\n';
}

void append_memory(TextBuffer& dump, const ProcessorState& s, MemoryAccess& memory) {
    dump << "    CS:RIP:";
    for (int i = 0; i < kInstructionBytes; ++i) {
        std::uint8_t byte;
        // Single-byte reads keep what precedes an unreadable page: with rip 4 bytes before one,
        // four bytes are shown.
        if (!memory.read(s.rip + static_cast<std::uint64_t>(i), &byte, 1)) break;
        dump << ' ' << Hex{byte, 2};
    }
    dump << "\n    SS:RSP:";
    for (int i = 0; i < kStackWords; ++i) {
        Word value;
        if (!memory.read(s.rsp + static_cast<std::uint64_t>(i) * sizeof(Word), &value, sizeof value)) break;
        dump << ' ' << word(value);
    }
    dump << "\n\n";
}

// Followed while the frame address is word-aligned, writable and growing.
void append_frame_chain(TextBuffer& dump, const ProcessorState& s, MemoryAccess& memory) {
    dump << "    C stack:\n";
    dump << "    RIP:             RBP:               Frame: OldRBP, RetAddr, Params...\n";
    // With previous at 0, a frame address of 0 fails the growth test and ends the walk.
    Word rip = s.rip, rbp = s.rbp, previous = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        Word saved_rbp, return_address;
        // The tests on the number itself come before memory is touched. Demanding a strictly
        // higher address than the last frame keeps a corrupt chain from looping.
        if (rbp % sizeof(Word) != 0 || rbp <= previous || !memory.writable(rbp) ||
            !memory.read(rbp, &saved_rbp, sizeof saved_rbp))
            break;
        dump << "    " << word(rip) << ' ' << word(rbp) << "  " << ' ' << word(saved_rbp);
        // Without a return address there is no rip for the next line, so the walk ends after
        // closing this one.
        if (!memory.read(rbp + sizeof(Word), &return_address, sizeof return_address)) {
            dump << '\n';
            break;
        }
        dump << ' ' << word(return_address);
        for (int i = 0; i < kFrameParameters; ++i) {
            Word parameter;
            // Index 2 skips the saved rbp and the return address, so the words run from rbp+16 to
            // rbp+72. They are raw stack contents: x86-64 passes the first arguments in registers.
            if (!memory.read(rbp + static_cast<std::uint64_t>(2 + i) * sizeof(Word), &parameter, sizeof parameter))
                break;
            dump << ' ' << word(parameter);
        }
        dump << '\n';
        previous = rbp;
        // The return address lies in the caller, so it is paired with the caller's frame address
        // on the next line.
        rip = return_address;
        rbp = saved_rbp;
    }
    dump << '\n';
}

}  // namespace

void append_crash_dump(TextBuffer& dump, const ProcessorState& state, MemoryAccess& memory) {
    dump << "\n\n    Exception Code:" << Hex{state.exception_code, 8};
    dump << "\n    Exception Address:" << word(state.exception_address) << '\n';
    // This tests for presence, not value, so a fault at address 0 still gets its line.
    if (state.data_address) dump << "    Data Address:" << word(*state.data_address) << '\n';
    append_registers(dump, state);
    append_memory(dump, state, memory);
    append_frame_chain(dump, state, memory);
    dump << "\nModules:\n";
}

void append_module(TextBuffer& dump, std::uint64_t base, std::uint64_t size, std::string_view path) {
    dump << "0x" << Hex{base, 16} << " 0x" << Hex{size, 8} << ' ' << path << '\n';
}

}  // namespace frame
