/*
 * Builds the text of a processor fault from the signal information and the registers saved when
 * the signal arrived, so it describes the interrupted code and not the handler. Register values
 * come straight from the saved context. The memory they point to may be unmapped, so the code
 * bytes, the stack words and the frame chain are read through one shared probe, and a failed read
 * cuts a row short. The parts are appended in a fixed order to the caller's buffer, with the
 * module list last.
 */
#include "frame/crash_dump_posix.h"

#include <cstdint>

#include "frame/memory_probe_posix.h"
#include "frame/module_list_posix.h"

#if !defined(__x86_64__)
#error "The crash dump reads the registers of x86-64."
#endif

namespace frame {

namespace {

constexpr int kInstructionBytes = 16;
constexpr int kStackWords = 16;
constexpr int kFrames = 20;
constexpr int kFrameParameters = 8;
constexpr unsigned long kContextHasSs = 0x2;  // the kernel saved SS in the segment word

using Word = std::uint64_t;

Hex word(Word value) { return Hex{value, 16}; }
// Keeps the lowest 16 bits, so callers may pass the shared segment word shifted but not masked.
Hex segment(Word value) { return Hex{value & 0xFFFF, 4}; }

// What the kernel reports for a fault (the data address of SIGSEGV and SIGBUS, the instruction
// of SIGILL and SIGFPE); for a signal sent by a process, the instruction it interrupted.
Word exception_address(const siginfo_t& info, const ucontext_t& context) {
    // A positive si_code marks a signal raised by the kernel. For one sent by a process, si_addr
    // has no meaning, because its storage holds other data.
    if (info.si_code > 0) return reinterpret_cast<Word>(info.si_addr);
    return static_cast<Word>(context.uc_mcontext.gregs[REG_RIP]);
}

void append_registers(TextBuffer& dump, const ucontext_t& context) {
    const greg_t* r = context.uc_mcontext.gregs;
    auto reg = [&](int index) { return word(static_cast<Word>(r[index])); };
    // CS, GS, FS and SS share one word, 16 bits each from the lowest.
    const Word segments = static_cast<Word>(r[REG_CSGSFS]);
    // Without the flag the top 16 bits are not SS, and 0 is shown. With it, 0x002B000000000033
    // gives CS 0033 and SS 002B.
    const Word ss = (context.uc_flags & kContextHasSs) ? segments >> 48 : 0;
    dump << "    RAX:" << reg(REG_RAX) << "  RBX:" << reg(REG_RBX) << "  RCX:" << reg(REG_RCX) << "  RDX:" << reg(REG_RDX)
         << '\n';
    dump << "    RSI:" << reg(REG_RSI) << "  RDI:" << reg(REG_RDI) << "  RBP:" << reg(REG_RBP) << '\n';
    dump << "    R8:" << reg(REG_R8) << "  R9:" << reg(REG_R9) << "  R10:" << reg(REG_R10) << "  R11:" << reg(REG_R11)
         << '\n';
    dump << "    R12:" << reg(REG_R12) << "  R13:" << reg(REG_R13) << "  R14:" << reg(REG_R14) << "  R15:" << reg(REG_R15)
         << '\n';
    dump << "    CS:RIP:" << segment(segments) << ':' << reg(REG_RIP) << "  SS:RSP:" << segment(ss) << ':' << reg(REG_RSP)
         << '\n';
    dump << "    FS:" << segment(segments >> 32) << "  GS:" << segment(segments >> 16) << '\n';
    dump << "    Flags:" << Hex{static_cast<Word>(r[REG_EFL]), 8} << '\n';
}

void append_memory(TextBuffer& dump, MemoryProbe& probe, const ucontext_t& context) {
    const Word rip = static_cast<Word>(context.uc_mcontext.gregs[REG_RIP]);
    const Word rsp = static_cast<Word>(context.uc_mcontext.gregs[REG_RSP]);
    dump << "    CS:RIP:";
    // Read byte by byte, so the row reaches the very edge of a mapping: with RIP three bytes
    // before an unmapped page, three bytes are shown. A jump to address 0 normally leaves the row
    // empty.
    for (int i = 0; i < kInstructionBytes; ++i) {
        std::uint8_t byte;
        if (!probe.read(rip + i, &byte, 1)) break;
        dump << ' ' << Hex{byte, 2};
    }
    dump << "\n    SS:RSP:";
    // Goes upwards from the stack top, towards older data, in steps of 8 bytes.
    for (int i = 0; i < kStackWords; ++i) {
        Word value;
        if (!probe.read(rsp + i * sizeof(Word), &value, sizeof value)) break;
        dump << ' ' << word(value);
    }
    dump << "\n\n";
}

// Followed while the frame address is word-aligned, writable and growing.
void append_frame_chain(TextBuffer& dump, MemoryProbe& probe, const ucontext_t& context) {
    dump << "    C stack:\n";
    dump << "    RIP:             RBP:               Frame: OldRBP, RetAddr, Params...\n";
    // The first row pairs the interrupted instruction with the current frame; each later row takes
    // the return address and saved RBP read from the row before.
    Word rip = static_cast<Word>(context.uc_mcontext.gregs[REG_RIP]);
    Word rbp = static_cast<Word>(context.uc_mcontext.gregs[REG_RBP]);
    Word previous = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        // The stack grows downwards, so a caller's frame lies higher. Demanding growth stops a
        // chain that loops, and starting from 0 also ends it at a zero RBP. Code built without
        // frame pointers may hold any value in RBP, which these tests often reject.
        if (rbp % sizeof(Word) != 0 || rbp <= previous || !probe.writable(rbp)) break;
        Word saved_rbp = 0, return_address = 0;
        // The result can go unchecked: writable() has just found this word readable too, and after
        // a failure the zero would end the chain at the next turn.
        probe.read(rbp, &saved_rbp, sizeof saved_rbp);
        dump << "    " << word(rip) << ' ' << word(rbp) << "  " << ' ' << word(saved_rbp);
        if (!probe.read(rbp + sizeof(Word), &return_address, sizeof return_address)) {
            dump << '\n';
            break;
        }
        dump << ' ' << word(return_address);
        for (int i = 0; i < kFrameParameters; ++i) {
            Word parameter;
            // The words above the saved RBP and the return address start at rbp + 16. The x86-64
            // calling convention passes the first integer arguments in registers, so these words
            // may be locals of the caller instead of parameters.
            if (!probe.read(rbp + (2 + i) * sizeof(Word), &parameter, sizeof parameter)) break;
            dump << ' ' << word(parameter);
        }
        dump << '\n';
        previous = rbp;
        rip = return_address;
        rbp = saved_rbp;
    }
    dump << '\n';
}

}  // namespace

void build_crash_dump(TextBuffer& dump, const siginfo_t& info, const ucontext_t& context) {
    MemoryProbe probe;
    // The signal number is written in hexadecimal, so SIGSEGV, number 11, does not read as 11.
    dump << "\n\n    Exception Code:" << Hex{static_cast<Word>(info.si_signo), 8};
    dump << "\n    Exception Address:" << word(exception_address(info, context)) << '\n';
    append_registers(dump, context);
    append_memory(dump, probe, context);
    append_frame_chain(dump, probe, context);
    dump << "\nModules:\n";
    // This length depends on the process, while the parts above are bounded; coming last, it
    // cannot take buffer room from them.
    append_module_list(dump);
}

}  // namespace frame
