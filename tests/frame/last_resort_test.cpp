// The last-resort paths of the frame, through a test program whose start routines fail on
// purpose: the unrecoverable-error report and the crash handler, each in a terminal.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "failure_log.h"

namespace {

using frame_test::ChildOptions;
using frame_test::ChildProcess;
using frame_test::TempDirectory;

constexpr const char* kTimeZone = "TZ=UTC+03:00";  // local time runs 3 hours behind UTC
constexpr std::time_t kTimeZoneOffset = -3 * 3600;
constexpr const char* kResetColours = "\x1b[0m";

std::string program() { return std::filesystem::canonical(FRAME_TEST_PROGRAM); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    lines.push_back(text.substr(begin));
    return lines;
}

// The error stream's report as the log holds it: without the leading line end, every lone
// line feed as CR LF.
std::string as_logged(const std::string& error_stream) {
    std::string log;
    for (std::size_t i = 2; i < error_stream.size(); ++i) {
        if (error_stream[i] == '\n' && error_stream[i - 1] != '\r') log += '\r';
        log += error_stream[i];
    }
    return log;
}

void expect_same_modes(const termios& found, const termios& left) {
    EXPECT_EQ(found.c_iflag, left.c_iflag);
    EXPECT_EQ(found.c_oflag, left.c_oflag);
    EXPECT_EQ(found.c_cflag, left.c_cflag);
    EXPECT_EQ(found.c_lflag, left.c_lflag);
    EXPECT_EQ(std::memcmp(found.c_cc, left.c_cc, sizeof found.c_cc), 0);
}

std::uint64_t hex(const std::string& digits) { return std::stoull(digits, nullptr, 16); }

// What a dump says, taken apart along its layout; layout faults fail the test.
struct Dump {
    std::uint64_t code = 0, address = 0, rip = 0;
    std::string instruction_bytes;
    std::vector<std::uint64_t> frame_rips;
    std::vector<std::string> modules;  // "base size path" lines
};

Dump read_report(const std::string& error_stream, int statement) {
    const std::string H16 = "[0-9A-F]{16}", H8 = "[0-9A-F]{8}", H4 = "[0-9A-F]{4}";
    const std::vector<std::string> head = {
        "\r",
        "Unrecoverable error 6005: Exception error: ",
        "",
        "    Exception Code:(" + H8 + ")",
        "    Exception Address:(" + H16 + ")",
        "    RAX:" + H16 + "  RBX:" + H16 + "  RCX:" + H16 + "  RDX:" + H16,
        "    RSI:" + H16 + "  RDI:" + H16 + "  RBP:" + H16,
        "    R8:" + H16 + "  R9:" + H16 + "  R10:" + H16 + "  R11:" + H16,
        "    R12:" + H16 + "  R13:" + H16 + "  R14:" + H16 + "  R15:" + H16,
        "    CS:RIP:" + H4 + ":(" + H16 + ")  SS:RSP:" + H4 + ":" + H16,
        "    FS:" + H4 + "  GS:" + H4,
        "    Flags:" + H8,
        "    CS:RIP:((?: [0-9A-F]{2}){0,16})",
        "    SS:RSP:(?: " + H16 + "){0,16}",  // none when the stack pointer has run off its stack
        "",
        "    C stack:",
        "    RIP:             RBP:               Frame: OldRBP, RetAddr, Params...",
    };
    const std::regex frame_line("    (" + H16 + ") " + H16 + "   " + H16 + "(?: " + H16 + "){0,9}");
    const std::regex module_line("0x" + H16 + " 0x" + H8 + " /.*");

    Dump dump;
    const std::vector<std::string> lines = lines_of(error_stream);
    std::size_t at = 0;
    for (const std::string& pattern : head) {
        std::smatch match;
        if (at >= lines.size() || !std::regex_match(lines[at], match, std::regex(pattern))) {
            ADD_FAILURE() << "line " << at << " does not match " << pattern << " in:\n" << error_stream;
            return dump;
        }
        if (at == 3) dump.code = hex(match[1]);
        if (at == 4) dump.address = hex(match[1]);
        if (at == 9) dump.rip = hex(match[1]);
        if (at == 12) dump.instruction_bytes = match[1].length() ? match[1].str().substr(1) : "";
        ++at;
    }
    for (std::smatch match; at < lines.size() && std::regex_match(lines[at], match, frame_line); ++at)
        dump.frame_rips.push_back(hex(match[1]));
    const std::vector<std::string> between = {"", "", "Modules:"};
    for (const std::string& line : between) EXPECT_EQ(lines.at(at++), line);
    for (; at < lines.size() && std::regex_match(lines[at], module_line); ++at) dump.modules.push_back(lines[at]);
    const std::vector<std::string> tail = {"\r", "Called from MAIN(" + std::to_string(statement) + ") in frame_test_program", ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(std::min(at, lines.size())), lines.end()), tail);
    return dump;
}

// Whether `address` lies in the module of `path`.
bool in_module(const std::vector<std::string>& modules, const std::string& path, std::uint64_t address) {
    for (const std::string& line : modules) {
        std::istringstream fields(line);
        std::string base, size, module_path;
        fields >> base >> size >> module_path;
        std::uint64_t start = hex(base.substr(2));
        if (module_path == path && address >= start && address < start + hex(size.substr(2))) return true;
    }
    return false;
}

class LastResort : public testing::Test {
protected:
    ChildOptions options(const char* routine) { return ChildOptions{{program(), routine}, dir.path(), true, {}, {kTimeZone}}; }

    // The log holds one entry with the same report as the error stream.
    void expect_logged(const std::string& error_stream) {
        std::vector<std::string> entries = frame_test::log_entries(dir.read("vt_out.log"));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(frame_test::IsLogEntry(entries[0], program(), std::time(nullptr) + kTimeZoneOffset,
                                           as_logged(error_stream)));
    }

    TempDirectory dir;
};

TEST_F(LastResort, UnrecoverableErrorReportsHandsTheTerminalBackAndExitsWithOne) {
    ChildProcess child(options("unrecoverable"));
    const termios found = child.terminal_modes();
    int status = child.wait();

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string report =
        "\r\nUnrecoverable error 9012: Can't locate the starting procedure: 'MAIN'\r\n"
        "Called from SUBSTR(0)\n"
        "Called from MAIN(7) in frame_test_program\n";
    EXPECT_EQ(child.error_output(), report);
    expect_logged(report);
    expect_same_modes(found, child.terminal_modes());
}

// Where the dump's exception address points.
enum class Address { null, instruction, data };

struct FaultCase {
    const char* routine;
    int signal;
    int statement;
    const char* instruction_bytes;  // what the faulting instruction starts with, when known
    std::size_t frames;             // at least
    Address address;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.routine; }

class Fault : public LastResort, public testing::WithParamInterface<FaultCase> {};

TEST_P(Fault, IsDumpedAndLoggedThenEndsTheProcessWithItsSignal) {
    const FaultCase& c = GetParam();
    ChildProcess child(options(c.routine));
    const termios found = child.terminal_modes();
    int status = child.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    Dump dump = read_report(child.error_output(), c.statement);
    EXPECT_EQ(dump.code, static_cast<std::uint64_t>(c.signal));
    EXPECT_TRUE(dump.instruction_bytes.starts_with(c.instruction_bytes)) << dump.instruction_bytes;
    EXPECT_TRUE(in_module(dump.modules, program(), dump.rip)) << std::hex << dump.rip;
    ASSERT_GE(dump.frame_rips.size(), c.frames);
    EXPECT_EQ(dump.frame_rips[0], dump.rip);
    switch (c.address) {
        case Address::null: EXPECT_EQ(dump.address, 0u); break;
        case Address::instruction: EXPECT_EQ(dump.address, dump.rip); break;
        case Address::data: EXPECT_NE(dump.address, dump.rip); break;
    }
    expect_logged(child.error_output());
    expect_same_modes(found, child.terminal_modes());
    EXPECT_TRUE(child.terminal_output().ends_with(kResetColours));
}

INSTANTIATE_TEST_SUITE_P(Routines, Fault,
                         testing::Values(FaultCase{"null-pointer", SIGSEGV, 3, "", 2, Address::null},
                                         // Only the alternate stack leaves room for the handler.
                                         FaultCase{"stack-overflow", SIGSEGV, 4, "", 20, Address::data},
                                         FaultCase{"illegal-instruction", SIGILL, 5, "0F 0B", 2, Address::instruction},
                                         FaultCase{"divide-by-zero", SIGFPE, 6, "", 2, Address::instruction},
                                         FaultCase{"bus-error", SIGBUS, 8, "", 2, Address::data}),
                         [](const auto& info) {
                             std::string name = info.param.routine;
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(LastResort, FaultSignalFromOutsideRestoresTheTerminalTakenOver) {
    ChildProcess child(options("print-and-wait"));
    const termios found = child.terminal_modes();
    ASSERT_TRUE(child.wait_for_terminal_output("ready"));
    EXPECT_EQ(child.terminal_modes().c_lflag & (ICANON | ECHO), 0u) << "the program holds the terminal";

    child.send_signal(SIGBUS);
    int status = child.wait();

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGBUS);
    Dump dump = read_report(child.error_output(), 9);
    EXPECT_EQ(dump.code, static_cast<std::uint64_t>(SIGBUS));
    EXPECT_EQ(dump.address, dump.rip);  // no fault address: where the signal found the process
    expect_logged(child.error_output());
    expect_same_modes(found, child.terminal_modes());
    EXPECT_TRUE(child.terminal_output().ends_with(kResetColours));
}

}  // namespace
