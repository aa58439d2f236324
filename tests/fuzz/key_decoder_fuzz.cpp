// The terminal key decoder, cursor reports included, on any bytes: besides the sanitizers'
// checks, the keys, mouse positions and reports must not depend on how the bytes are cut into
// reads, and every code handed out must be one of the known range.
//
// Input: one byte of settings (queries outstanding, a single-byte terminal or UTF-8), one byte
// that cuts the rest into reads, then the terminal's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

namespace {

using console::KeyDecoder;
using console::Point;

struct Outcome {
    std::vector<int> codes;
    std::vector<Point> mouse;  // the mouse position after each code
    std::vector<Point> reports;
    int queries_left = 0;
    bool operator==(const Outcome&) const = default;
};

void take(KeyDecoder& decoder, Outcome& outcome, KeyDecoder::Input input) {
    while (std::optional<int> code = decoder.next(input)) {
        // Function keys count down to -47; mouse codes end at 1015.
        if (*code < -47 || *code > 1015) std::abort();
        outcome.codes.push_back(*code);
        outcome.mouse.push_back(decoder.mouse_position());
    }
    if (std::optional<Point> report = decoder.take_cursor_report()) outcome.reports.push_back(*report);
}

Outcome decode(std::string_view bytes, int queries, const std::optional<KeyDecoder::HighBytes>& high_bytes,
               std::size_t piece) {
    KeyDecoder decoder(high_bytes);
    for (int i = 0; i < queries; ++i) decoder.query_sent();
    Outcome outcome;
    while (!bytes.empty()) {
        const std::size_t length = piece == 0 ? bytes.size() : std::min(piece, bytes.size());
        decoder.feed(bytes.substr(0, length));
        bytes.remove_prefix(length);
        take(decoder, outcome, KeyDecoder::Input::arriving);
    }
    take(decoder, outcome, KeyDecoder::Input::quiet);
    if (decoder.partial()) std::abort();  // a pause decides everything
    outcome.queries_left = decoder.queries_outstanding();
    return outcome;
}

KeyDecoder::HighBytes latin1() {
    KeyDecoder::HighBytes table{};
    for (unsigned byte = 0xA0; byte <= 0xFF; ++byte) table[byte - 0x80] = static_cast<char16_t>(byte);
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int queries = data[0] & 3;
    const std::optional<KeyDecoder::HighBytes> high_bytes =
        (data[0] & 4) ? std::optional<KeyDecoder::HighBytes>(latin1()) : std::nullopt;
    const std::size_t piece = data[1] % 8 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    if (decode(bytes, queries, high_bytes, 0) != decode(bytes, queries, high_bytes, piece)) std::abort();
    return 0;
}
