// Terminal input -> key codes: the bytes a terminal sends for keys, mouse reports and cursor
// position reports, decoded without touching the terminal. Bytes may arrive in any pieces.
//
// What the bytes give:
// - UTF-8 characters: their console byte (text::byte_from_cell), "?" above U+FFFF; each byte
//   that is not valid UTF-8 gives 0.
// - CR and LF: Enter 13; Tab 9; DEL and BS: Backspace 8; other control bytes: Ctrl+letter 1..26
//   (0 for the ones that are no letter's), but FS (Ctrl+\) is Ctrl+Break 256.
// - ESC alone: Esc 27, but only once the input went quiet (see Input). ESC ESC gives Esc for the
//   first and decodes the second afresh. ESC + letter: Alt+letter; ESC + Enter, Tab or Backspace:
//   their Alt forms; ESC + anything else: 0, taken together.
// - CSI (ESC [) and SS3 (ESC O) sequences of the cursor, editing and function keys, with the
//   modifier parameter ";2" Shift, ";3" Alt, ";5" Ctrl (combinations: Alt over Ctrl over Shift);
//   ESC [ Z is Shift+Tab. Mouse reports in the SGR encoding (ESC [ < b ; x ; y M or m), and in
//   the older X10 (ESC [ M b x y, three raw bytes) and rxvt (ESC [ b ; x ; y M) encodings,
//   which give a release without its button: it is taken as that of the last press. No mouse
//   report ever gives keys, whatever its bytes. Any other sequence is
//   taken whole and gives 0, as does one with a number too large to hold. A sequence longer
//   than kLongestSequence gives 0 at that length, and the rest of it is skipped as it comes.
// - ESC [ row ; col R: a cursor position report while queries are outstanding, a key otherwise
//   (Ctrl+F3 in terminals that send ESC [ 1 ; 5 R).
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen/device.h"

namespace console {

class TerminalKeyDecoder {
public:
    // Bytes of the longest sequence decoded, introducer and final byte included; no key or
    // report is longer, so a longer one is garbage, and holding it whole would cost memory
    // without bound.
    static constexpr std::size_t kLongestSequence = 256;
    // Keys decoded and not yet handed out. When that many wait, a new key replaces the newest,
    // as in the type-ahead buffer, so the first kMostKeysHeld - 1 and the latest are kept; but
    // a cancelling key (Ctrl+Break, Alt+C) held newest is never replaced: the keys after it
    // are dropped, as it cancels before any of them would count. So a cancel is never lost,
    // however many keys come before it. A byte gives at most one key, so bytes fed that many
    // at a time, each time the keys have been taken, lose none.
    static constexpr std::size_t kMostKeysHeld = 4096;

    // The characters of the bytes 0x80-0xFF of a single-byte terminal (0 where none); without
    // them the terminal's bytes are UTF-8.
    using HighBytes = std::array<char16_t, 128>;
    explicit TerminalKeyDecoder(std::optional<HighBytes> high_bytes = std::nullopt) : high_bytes_(high_bytes) {}

    // A lone ESC at the end of the input may be the Esc key or the start of a sequence whose
    // rest is still on its way; only a pause in the input tells them apart.
    enum class Input {
        arriving,  // more bytes may follow at once: a cut-off key at the end waits
        quiet,     // no byte came for a while (~25 ms): what is left is decided now
    };

    // Adds bytes as read from the terminal.
    void feed(std::string_view bytes);

    // The next key, in the order typed, a mouse report's with its position (0-based); nothing
    // when no complete key is buffered.
    // With Input::quiet a cut-off key at the end is decided: a lone ESC is Esc, a cut-off
    // sequence is taken whole and gives 0, a cut-off UTF-8 character gives 0 per byte, and an
    // overlong sequence being skipped has ended.
    std::optional<KeyEvent> next(Input input = Input::arriving);

    // Bytes of a key still incomplete are buffered, or an overlong sequence is being skipped:
    // the rest may be on its way.
    bool partial() const { return !pending_.empty() || skipping_; }

    // A decoded key waits to be handed out.
    bool holds_key() const { return !keys_.empty(); }

    // The caller has sent a cursor position query (ESC [ 6 n).
    void query_sent() { ++queries_; }
    int queries_outstanding() const { return queries_; }
    // Reports to queries that were answered elsewhere, or never sent: no longer waited for.
    void queries_dropped(int count) { queries_ = count < queries_ ? queries_ - count : 0; }

    // The position (0-based) from the report that answered the newest query; handed out once.
    // Each report recognised counts one query off; a report that leaves queries outstanding
    // answers an older query the caller stopped waiting for, and is dropped.
    std::optional<Point> take_cursor_report();

private:
    // Decodes the buffered bytes into keys_; with `at_end`, also a cut-off key at the end.
    void decode(bool at_end);
    void add(KeyEvent key);

    std::optional<HighBytes> high_bytes_;
    std::string pending_;         // bytes not decoded yet: the start of a key still incomplete
    bool open_sequence_ = false;  // pending_ is a sequence whose bytes so far are all parameters
    bool skipping_ = false;       // the rest of an overlong sequence is being skipped
    int button_held_ = 0;         // the press code of the mouse button pressed last, for older reports
    std::deque<KeyEvent> keys_;
    int queries_ = 0;
    std::optional<Point> cursor_report_;
};

}  // namespace console
