// The escape sequences this program sends to a terminal, one function each, appended to a byte
// buffer. The fixed ones are also constants, for the signal-safe restore.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console::vt {

inline constexpr std::string_view kResetAttributes = "\x1b[0m";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
// Button presses and releases, reported in the SGR form (any size, releases tell the button).
inline constexpr std::string_view kMouseReportingOn = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view kMouseReportingOff = "\x1b[?1006l\x1b[?1000l";
inline constexpr std::string_view kCursorQuery = "\x1b[6n";
// xterm's "meta sends escape" mode: Alt+key as ESC and the key. Saved, set, and restored to
// what was saved; terminals that do not know the mode ignore all three.
inline constexpr std::string_view kSaveAltSendsEscape = "\x1b[?1036s";
inline constexpr std::string_view kAltSendsEscape = "\x1b[?1036h";
inline constexpr std::string_view kRestoreAltSendsEscape = "\x1b[?1036r";

// Absolute position; row and column from 0.
void cursor_position(std::string& out, int row, int col);
// Steps along the row; `count` above 0.
void cursor_forward(std::string& out, int count);
void cursor_back(std::string& out, int count);
// Foreground and background of a console attribute byte (low four bits foreground, high four
// background; blue 1, green 2, red 4, bright 8), with every other attribute reset.
void colour(std::string& out, std::uint8_t attribute);

}  // namespace console::vt
