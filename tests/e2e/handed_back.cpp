/*
 * Decides whether a program left its terminal as it found it, from two kinds of evidence: the
 * termios fields before and after, and the bytes the terminal received. The bytes are split into
 * pieces and replayed in order into a small record for each private mode, plus one flag for the
 * graphic rendition. At the end, a mode that is neither as found nor at its usual start state
 * becomes a line in the failure message. The overloads build on each other, from the two separate
 * checks up to a finished session.
 */
#include "e2e/handed_back.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

namespace {

// The state a terminal starts with, for the private modes a program may take and must give
// back. A mode not listed counts as given back only when its saved state is restored.
std::optional<bool> usual_state(int mode) {
    switch (mode) {
        case 7:   // wrap at the right margin
        case 25:  // cursor shown
            return true;
        case 1:     // cursor keys send application sequences
        case 9:     // mouse reports, X10 form
        case 47:    // alternate screen
        case 1000:  // mouse button reports
        case 1001:  // mouse highlight tracking
        case 1002:  // mouse drag reports
        case 1003:  // all mouse motion reports
        case 1004:  // focus reports
        case 1005:  // mouse reports, UTF-8 form
        case 1006:  // mouse reports, SGR form
        case 1015:  // mouse reports, decimal form
        case 1016:  // mouse reports in pixels
        case 1036:  // Alt (Meta) sends ESC
        case 1047:  // alternate screen
        case 1049:  // alternate screen, cursor saved
        case 2004:  // bracketed paste
            return false;
        default: return std::nullopt;
    }
}

// What a private mode is at the end, as far as the received bytes tell.
struct ModeTrack {
    // With found, the bytes have not settled the mode's state, so there is nothing to give back.
    enum class Value { found, on, off };
    Value value = Value::found;
    // Empty until the program saves the mode. It may hold found: save, set, restore then ends at
    // found, which passes even for a mode without a usual state.
    std::optional<Value> saved;
    // Saves and restores count as well, even a restore that changed nothing.
    std::string last_word;  // the last sequence that named the mode
    std::size_t at = 0;     // its byte offset
};

// Keeps one entry per field, so positions survive. An empty field is 0, the default in these
// sequences, and a field with a non-digit is -1: "1;;x" gives 1, 0, -1. An empty string gives a
// single 0, which is how ESC [ m comes to read as a reset.
std::vector<int> numbers_of(std::string_view parameters) {
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = parameters.find(';', start);
        const std::string_view one =
            parameters.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        int value = 0;
        bool digits = !one.empty();
        for (char c : one) {
            if (c < '0' || c > '9')
                digits = false;
            else
                value = value * 10 + (c - '0');
        }
        numbers.push_back(digits ? value : (one.empty() ? 0 : -1));
        if (end == std::string_view::npos) return numbers;
        // After a trailing semicolon this equals the size, which substr still accepts, so "1;"
        // gives 1, 0.
        start = end + 1;
    }
}

// Whether the rendition is at its reset state after one SGR sequence, given the state before.
bool rendition_reset_after(std::string_view parameters, bool reset_before) {
    bool reset = reset_before;
    const std::vector<int> numbers = numbers_of(parameters);
    // Numbers act from left to right, so "7;0" ends reset and "0;7" does not. For "38;5;0" the
    // skip of 2 lands on the last 0 and the loop's own step passes it, leaving false.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0) {
            reset = true;
            continue;
        }
        // Any number but 0 counts as a change, even 39, which only restores the default text
        // colour.
        reset = false;
        // An extended colour's own numbers (38;5;N and 38;2;R;G;B) may be 0: they are no reset.
        if ((n == 38 || n == 48 || n == 58) && i + 1 < numbers.size())
            i += numbers[i + 1] == 5 ? 2u : numbers[i + 1] == 2 ? 4u : 1u;
    }
    return reset;
}

// The table is in the Linux index order of c_cc, so entries must not be rearranged. Indexes past
// its end share one name; the index the caller appends tells them apart.
const char* field_name(std::size_t index) {
    static const char* const names[] = {"VINTR",    "VQUIT",    "VERASE",  "VKILL",  "VEOF",  "VTIME",
                                        "VMIN",     "VSWTC",    "VSTART",  "VSTOP",  "VSUSP", "VEOL",
                                        "VREPRINT", "VDISCARD", "VWERASE", "VLNEXT", "VEOL2"};
    return index < std::size(names) ? names[index] : "c_cc";
}

}  // namespace

testing::AssertionResult same_terminal_modes(const termios& found, const termios& left) {
    std::ostringstream differences;
    // Widening to unsigned long makes the character-sized c_cc entries print as numbers, not as
    // raw characters.
    auto compare = [&](const char* name, unsigned long a, unsigned long b) {
        if (a != b) differences << "\n  " << name << ": found 0x" << std::hex << a << ", left 0x" << b << std::dec;
    };
    compare("c_iflag", found.c_iflag, left.c_iflag);
    compare("c_oflag", found.c_oflag, left.c_oflag);
    compare("c_cflag", found.c_cflag, left.c_cflag);
    compare("c_lflag", found.c_lflag, left.c_lflag);
    compare("c_line", found.c_line, left.c_line);
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (found.c_cc[i] == left.c_cc[i]) continue;
        const std::string name = std::string(field_name(i)) + " (c_cc[" + std::to_string(i) + "])";
        compare(name.c_str(), found.c_cc[i], left.c_cc[i]);
    }
    compare("input speed", cfgetispeed(&found), cfgetispeed(&left));
    compare("output speed", cfgetospeed(&found), cfgetospeed(&left));
    if (differences.str().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "terminal modes not as found:" << differences.str();
}

testing::AssertionResult output_hands_back(std::string_view received) {
    std::map<int, ModeTrack> modes;
    // Output that never touches the rendition passes.
    bool rendition_reset = true;
    std::string last_rendition;
    std::size_t rendition_at = 0, offset = 0;
    for (const OutputPiece& piece : split_output(received)) {
        const std::string_view bytes = piece.bytes;
        const std::size_t at = offset;
        // Advanced before any continue, so that skipped pieces still count in the offsets reported
        // later.
        offset += bytes.size();
        // Saved values are dropped along with the current ones, so a later restore needs a new
        // save first.
        if (piece.kind == OutputPiece::Kind::escape && bytes == "\033c") {  // full reset
            modes.clear();
            rendition_reset = true;
            continue;
        }
        if (piece.kind != OutputPiece::Kind::csi) continue;
        const char final_byte = bytes.back();
        // Leaves out ESC, [ and the final byte: "\033[?25l" has 6 bytes and yields the 3 bytes
        // "?25".
        std::string_view parameters = bytes.substr(2, bytes.size() - 3);
        if (!parameters.empty() && parameters.front() == '?') {
            parameters.remove_prefix(1);
            // Other private sequences must not reach the loop, where they would replace last_word
            // without having set anything.
            if (final_byte != 'h' && final_byte != 'l' && final_byte != 's' && final_byte != 'r') continue;
            for (int mode : numbers_of(parameters)) {
                // One sequence can name several modes, as in ?1000;1006h, and each gets its own
                // record, starting at found.
                ModeTrack& track = modes[mode];
                using Value = ModeTrack::Value;
                if (final_byte == 'h') track.value = Value::on;
                if (final_byte == 'l') track.value = Value::off;
                if (final_byte == 's') track.saved = track.value;
                // Without an earlier save the value stays: set then restore leaves 1036 on, and it
                // is reported.
                if (final_byte == 'r' && track.saved) track.value = *track.saved;
                track.last_word = std::string(bytes);
                track.at = at;
            }
        } else if (final_byte == 'm' &&
                   (parameters.empty() || (parameters.front() >= '0' && parameters.front() <= ';'))) {
            // Sequences that end in m but begin with a prefix such as > are no SGR and leave the
            // flag alone.
            rendition_reset = rendition_reset_after(parameters, rendition_reset);
            last_rendition = std::string(bytes);
            rendition_at = at;
        }
    }

    std::ostringstream faults;
    for (const auto& [mode, track] : modes) {
        using Value = ModeTrack::Value;
        if (track.value == Value::found) continue;
        const std::optional<bool> usual = usual_state(mode);
        // Mode 25 last reset compares false with true and is a fault; mode 1000 last reset
        // compares false with false and passes. Mode 7727 has no usual state, so even a reset is a
        // fault.
        if (usual && (track.value == Value::on) == *usual) continue;
        faults << "\n  private mode " << mode << " left " << (track.value == Value::on ? "set" : "reset")
               << " by its last word " << printable(track.last_word) << " at byte " << track.at;
    }
    // Judged once, after the last piece, so colours in the middle of the output do no harm.
    if (!rendition_reset)
        faults << "\n  graphic rendition not reset: its last word is " << printable(last_rendition) << " at byte "
               << rendition_at;
    if (faults.str().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the output does not hand the terminal back (" << received.size()
                                       << " bytes received):" << faults.str();
}

testing::AssertionResult handed_back_as_found(const termios& found, const termios& left, std::string_view received) {
    // Both checks run before either is judged, so one failure message can report the modes and the
    // output together.
    testing::AssertionResult modes = same_terminal_modes(found, left);
    testing::AssertionResult output = output_hands_back(received);
    if (modes && output) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    if (!modes) failure << modes.message() << "\n";
    if (!output) failure << output.message();
    return failure;
}

testing::AssertionResult handed_back_as_found(const termios& found_modes, const termios& left,
                                              std::string_view received, const Screen& s) {
    // The emulator's state is a second witness beside the replay of the bytes: a disagreement
    // fails the check even when the bytes alone pass.
    testing::AssertionResult found = handed_back_as_found(found_modes, left, received);
    std::ostringstream emulator;
    if (!s.cursor_visible) emulator << "\n  the emulator's cursor is hidden";
    if (s.mouse_reporting) emulator << "\n  the emulator still sends mouse reports";
    if (s.pen_fg != Colour::terminal_default() || s.pen_bg != Colour::terminal_default())
        emulator << "\n  the emulator's pen is " << describe(s.pen_fg) << " on " << describe(s.pen_bg);
    if (s.pen_bold || s.pen_reverse) emulator << "\n  the emulator's pen is bold or reversed";
    if (found && emulator.str().empty()) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    if (!found) failure << found.message();
    if (!emulator.str().empty()) failure << "\nthe emulator disagrees:" << emulator.str();
    return failure;
}

testing::AssertionResult handed_back_as_found(const Result& result) {
    // Passes the full output and the final screen, so the verdict is on the end of the session.
    return handed_back_as_found(result.modes_before, result.modes_after, result.output, result.screen);
}

}  // namespace e2e
