// The terminal key decoder, cursor reports included, on any bytes: besides the sanitizers'
// checks, the keys, mouse positions and reports must not depend on how the bytes are cut into
// reads, and every code handed out must be one of the known range. Bytes fed whole hold more
// keys than the decoder keeps when they give more than kMostKeysHeld: then the keys kept are
// checked against those the same bytes give when taken read by read.
//
// Input: one byte of settings (queries outstanding, a single-byte terminal or UTF-8), one byte
// that cuts the rest into reads, then the terminal's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "console/key_codes.h"
#include "console/terminal/terminal_key_decoder.h"
#include "fuzz_target.h"

namespace {

using console::KeyEvent;
using console::Point;
using console::TerminalKeyDecoder;

struct Outcome {
    std::vector<int> codes;
    std::vector<std::optional<Point>> mouse;  // the mouse position of each code
    std::size_t decided_at_pause = 0;         // where the codes given only once the input went quiet begin
    std::vector<Point> reports;
    int queries_left = 0;
    bool operator==(const Outcome&) const = default;
};

void take(TerminalKeyDecoder& decoder, Outcome& outcome, TerminalKeyDecoder::Input input) {
    while (std::optional<KeyEvent> key = decoder.next(input)) {
        // Function keys count down to -47; mouse codes end at 1015.
        if (key->code < -47 || key->code > 1015) std::abort();
        outcome.codes.push_back(key->code);
        outcome.mouse.push_back(key->mouse);
    }
    if (std::optional<Point> report = decoder.take_cursor_report()) outcome.reports.push_back(*report);
}

// How the keys are taken out between reads.
enum class Taking { after_each_read, at_the_end };

Outcome decode(std::string_view bytes, int queries, const std::optional<TerminalKeyDecoder::HighBytes>& high_bytes,
               std::size_t piece, Taking taking) {
    TerminalKeyDecoder decoder(high_bytes);
    for (int i = 0; i < queries; ++i) decoder.query_sent();
    Outcome outcome;
    while (!bytes.empty()) {
        const std::size_t length = piece == 0 ? bytes.size() : std::min(piece, bytes.size());
        decoder.feed(bytes.substr(0, length));
        bytes.remove_prefix(length);
        if (taking == Taking::after_each_read) take(decoder, outcome, TerminalKeyDecoder::Input::arriving);
    }
    take(decoder, outcome, TerminalKeyDecoder::Input::arriving);
    outcome.decided_at_pause = outcome.codes.size();
    take(decoder, outcome, TerminalKeyDecoder::Input::quiet);
    if (decoder.partial()) std::abort();  // a pause decides everything
    outcome.queries_left = decoder.queries_outstanding();
    return outcome;
}

// The keys held back by the decoder's limit, from those of the same bytes taken read by read:
// up to the limit as they came, then the newest held replaced by each later key until a
// cancelling one is held newest; the keys decided at the pause come after, never held back.
Outcome held_back(const Outcome& taken) {
    constexpr std::size_t kMost = TerminalKeyDecoder::kMostKeysHeld;
    const std::size_t arriving = taken.decided_at_pause;
    if (arriving <= kMost) return taken;
    Outcome held = taken;
    held.codes.assign(taken.codes.begin(), taken.codes.begin() + kMost);
    held.mouse.assign(taken.mouse.begin(), taken.mouse.begin() + kMost);
    std::size_t newest = kMost - 1;
    for (std::size_t i = kMost; i < arriving && !console::key::cancels(taken.codes[newest]); ++i) newest = i;
    held.codes.back() = taken.codes[newest];
    held.codes.insert(held.codes.end(), taken.codes.begin() + static_cast<std::ptrdiff_t>(arriving), taken.codes.end());
    held.decided_at_pause = kMost;
    return held;
}

// The mouse position after each of the first `mouse_compared` keys is compared: beyond the
// newest held, a held-back input hands out other mouse reports.
bool same_keys(const Outcome& a, const Outcome& b, std::size_t mouse_compared) {
    return a.codes == b.codes && a.decided_at_pause == b.decided_at_pause && a.reports == b.reports &&
           a.queries_left == b.queries_left &&
           std::equal(a.mouse.begin(),
                      a.mouse.begin() + static_cast<std::ptrdiff_t>(std::min(mouse_compared, a.mouse.size())),
                      b.mouse.begin());
}

TerminalKeyDecoder::HighBytes latin1() {
    TerminalKeyDecoder::HighBytes table{};
    for (unsigned byte = 0xA0; byte <= 0xFF; ++byte) table[byte - 0x80] = static_cast<char16_t>(byte);
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int queries = data[0] & 3;
    const std::optional<TerminalKeyDecoder::HighBytes> high_bytes =
        (data[0] & 4) ? std::optional<TerminalKeyDecoder::HighBytes>(latin1()) : std::nullopt;
    const std::size_t piece = data[1] % 8 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const Outcome whole = decode(bytes, queries, high_bytes, 0, Taking::at_the_end);
    // Cut into reads and taken only at the end: the same keys held, whatever the cut.
    if (whole != decode(bytes, queries, high_bytes, piece, Taking::at_the_end)) std::abort();
    // Taken read by read, nothing is held back; the whole input then lost only what the
    // limit drops, and never a cancel.
    const Outcome taken = decode(bytes, queries, high_bytes, piece, Taking::after_each_read);
    const bool anything_held_back = taken.decided_at_pause > TerminalKeyDecoder::kMostKeysHeld;
    const std::size_t mouse_compared = anything_held_back ? TerminalKeyDecoder::kMostKeysHeld - 1 : taken.mouse.size();
    if (!same_keys(whole, held_back(taken), mouse_compared)) std::abort();
    return 0;
}
