#include "frame/crash/dump_linux.h"

#include "frame/crash/memory_probe_linux.h"
#include "frame/crash/module_list_linux.h"

#if !defined(__x86_64__)
#error "The crash dump reads the registers of x86-64."
#endif

namespace frame {

namespace {

constexpr unsigned long kContextHasSs = 0x2;  // the kernel saved SS in the segment word

// The memory address the kernel reports for an access fault (SIGSEGV, SIGBUS) the process
// caused itself; signals sent by a process and the other faults have none.
std::optional<std::uint64_t> data_address(const siginfo_t& info) {
    if (info.si_code <= 0 || (info.si_signo != SIGSEGV && info.si_signo != SIGBUS)) return std::nullopt;
    return reinterpret_cast<std::uint64_t>(info.si_addr);
}

ProcessorState state_of(const siginfo_t& info, const ucontext_t& context) {
    const greg_t* r = context.uc_mcontext.gregs;
    auto reg = [&](int index) { return static_cast<std::uint64_t>(r[index]); };
    // CS, GS, FS and SS share one word, 16 bits each from the lowest.
    const std::uint64_t segments = reg(REG_CSGSFS);
    return ProcessorState{
        .exception_code = static_cast<std::uint32_t>(info.si_signo),
        .exception_address = reg(REG_RIP),
        .data_address = data_address(info),
        // clang-format off
        .rax = reg(REG_RAX), .rbx = reg(REG_RBX), .rcx = reg(REG_RCX), .rdx = reg(REG_RDX),
        .rsi = reg(REG_RSI), .rdi = reg(REG_RDI), .rbp = reg(REG_RBP), .rsp = reg(REG_RSP),
        .r8 = reg(REG_R8), .r9 = reg(REG_R9), .r10 = reg(REG_R10), .r11 = reg(REG_R11),
        .r12 = reg(REG_R12), .r13 = reg(REG_R13), .r14 = reg(REG_R14), .r15 = reg(REG_R15),
        // clang-format on
        .rip = reg(REG_RIP),
        .cs = static_cast<std::uint16_t>(segments),
        .ss = static_cast<std::uint16_t>((context.uc_flags & kContextHasSs) ? segments >> 48 : 0),
        .fs = static_cast<std::uint16_t>(segments >> 32),
        .gs = static_cast<std::uint16_t>(segments >> 16),
        .flags = static_cast<std::uint32_t>(reg(REG_EFL)),
    };
}

}  // namespace

void build_crash_dump(TextBuffer& dump, const siginfo_t& info, const ucontext_t& context) {
    MemoryProbe probe;
    append_crash_dump(dump, state_of(info, context), probe);
    append_module_list(dump);
}

}  // namespace frame
