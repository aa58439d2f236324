/*
 * Takes a crash report apart in one forward walk: the text is split at its line feeds, a single
 * index moves over the lines, and hex fields captured on the way fill a Dump. Blocks of fixed
 * lines must match in full, or the walk ends with a test failure and returns the Dump as filled so
 * far; a mismatch after the frames is recorded and the walk goes on. Module lines are kept as text
 * and parsed again when an address is looked up. The same stream can also be rewritten into the
 * log's line ends, for comparing the two.
 */
#include "crash_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace frame_test {

namespace {

// The piece after the last line feed is kept even when it is empty: "a\n" gives "a" and "". The
// empty last line expected at the end of a report depends on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    lines.push_back(text.substr(begin));
    return lines;
}

std::uint64_t hex(const std::string& digits) { return std::stoull(digits, nullptr, 16); }

}  // namespace

bool Dump::in_module(const std::string& path, std::uint64_t where) const {
    for (const std::string& line : modules) {
        std::istringstream fields(line);
        std::string base, size;
        fields >> base >> size;
        std::string module_path;
        // The path is the whole rest of the line, so one with spaces in it stays in one piece.
        std::getline(fields >> std::ws, module_path);
        const std::uint64_t start = hex(base.substr(2));
        // The range is half open: base 0x1000 with size 0x200 holds 0x1000 to 0x11FF, not 0x1200.
        if (module_path == path && where >= start && where < start + hex(size.substr(2))) return true;
    }
    return false;
}

Dump read_crash_report(const std::string& error_stream, const std::string& trace_line) {
    const std::string hex16 = "[0-9A-F]{16}", hex8 = "[0-9A-F]{8}", hex4 = "[0-9A-F]{4}";
    // Lines are split at the line feed alone, so the CR LF that opens the report leaves a line
    // holding just "\r".
    const std::vector<std::string> address_lines = {
        "\r",
        "Unrecoverable error 6005: Exception error: ",
        "",
        "    Exception Code:(" + hex8 + ")",
        "    Exception Address:(" + hex16 + ")",
    };
    const std::regex data_address_line("    Data Address:(" + hex16 + ")");
    const std::vector<std::string> register_lines = {
        "    RAX:" + hex16 + "  RBX:" + hex16 + "  RCX:" + hex16 + "  RDX:" + hex16,
        "    RSI:" + hex16 + "  RDI:" + hex16 + "  RBP:" + hex16,
        "    R8:" + hex16 + "  R9:" + hex16 + "  R10:" + hex16 + "  R11:" + hex16,
        "    R12:" + hex16 + "  R13:" + hex16 + "  R14:" + hex16 + "  R15:" + hex16,
        "    CS:RIP:" + hex4 + ":(" + hex16 + ")  SS:RSP:" + hex4 + ":" + hex16,
        "    FS:" + hex4 + "  GS:" + hex4,
        "    Flags:" + hex8,
        "    CS:RIP:((?: [0-9A-F]{2}){0,16})",
        "    SS:RSP:(?: " + hex16 + "){0,16}",  // none when the stack pointer has run off its stack
        "",
        "    C stack:",
        "    RIP:             RBP:               Frame: OldRBP, RetAddr, Params...",
    };
    const std::regex frame_line("    (" + hex16 + ") " + hex16 + "   " + hex16 + "(?: " + hex16 + "){0,9}");
    const std::regex module_line("0x" + hex16 + " 0x" + hex8 + " \\S.*");

    Dump dump;
    const std::vector<std::string> lines = lines_of(error_stream);
    std::size_t at = 0;
    // Each line in turn against its pattern; the captures of the matched line, or nothing.
    auto take = [&](const std::vector<std::string>& patterns) -> std::vector<std::smatch> {
        // The matches point into the strings of `lines`, which therefore has to stay alive and
        // unchanged while they are read.
        std::vector<std::smatch> matches;
        for (const std::string& pattern : patterns) {
            std::smatch match;
            if (at >= lines.size() || !std::regex_match(lines[at], match, std::regex(pattern))) {
                ADD_FAILURE() << "line " << at << " does not match " << pattern << " in:\n" << error_stream;
                // An empty result means failure to the callers; neither list of patterns is empty,
                // so success cannot look the same. The index stays on the line that failed.
                return {};
            }
            matches.push_back(match);
            ++at;
        }
        return matches;
    };
    const std::vector<std::smatch> head = take(address_lines);
    if (head.empty()) return dump;
    dump.code = hex(head[3][1]);
    dump.address = hex(head[4][1]);
    if (std::smatch match; at < lines.size() && std::regex_match(lines[at], match, data_address_line)) {
        dump.data_address = hex(match[1]);
        ++at;
    }
    const std::vector<std::smatch> registers = take(register_lines);
    if (registers.empty()) return dump;
    dump.rip = hex(registers[4][1]);
    // The capture has a blank before each byte, so " 0F 0B" becomes "0F 0B". With no bytes the
    // capture is empty, and substr(1) on it would throw.
    dump.instruction_bytes = registers[7][1].length() ? registers[7][1].str().substr(1) : "";
    for (std::smatch match; at < lines.size() && std::regex_match(lines[at], match, frame_line); ++at)
        dump.frame_rips.push_back(hex(match[1]));
    for (const std::string line : {"", "", "Modules:"}) {
        // A mismatch here does not stop the walk, and the index moves on even past the last line.
        EXPECT_EQ(at < lines.size() ? lines[at] : "<end>", line) << "line " << at << " in:\n" << error_stream;
        ++at;
    }
    for (; at < lines.size() && std::regex_match(lines[at], module_line); ++at) dump.modules.push_back(lines[at]);
    const std::vector<std::string> tail = {"\r", trace_line, ""};
    // The index is clamped because it may have passed the end. Comparing the whole remainder also
    // makes surplus lines fail.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(std::min(at, lines.size())), lines.end()),
              tail)
        << error_stream;
    return dump;
}

std::string as_logged(const std::string& error_stream) {
    std::string log;
    // Starting at 2 drops the leading CR LF and keeps i - 1 in range. "\r\na\nb\r\n" becomes
    // "a\r\nb\r\n": a line feed that already has its CR gets no second one.
    for (std::size_t i = 2; i < error_stream.size(); ++i) {
        if (error_stream[i] == '\n' && error_stream[i - 1] != '\r') log += '\r';
        log += error_stream[i];
    }
    return log;
}

}  // namespace frame_test
