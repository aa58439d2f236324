#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/terminal/terminal_key_decoder.h"

namespace {

using namespace std::string_literals;
using console::KeyEvent;
using console::Point;
using console::TerminalKeyDecoder;
namespace key = console::key;
namespace named = console::key::named;

#define ESC "\x1b"

std::vector<int> drain(TerminalKeyDecoder& decoder,
                       TerminalKeyDecoder::Input input = TerminalKeyDecoder::Input::arriving) {
    std::vector<int> codes;
    while (std::optional<KeyEvent> key = decoder.next(input)) codes.push_back(key->code);
    return codes;
}

// The code of the next key; nothing when none is complete.
std::optional<int> next_code(TerminalKeyDecoder& decoder,
                             TerminalKeyDecoder::Input input = TerminalKeyDecoder::Input::arriving) {
    const std::optional<KeyEvent> key = decoder.next(input);
    return key ? std::optional<int>(key->code) : std::nullopt;
}

// Feeds the pieces one after another, taking the keys after each; with `quiet`, the input then
// goes quiet and the rest is taken too.
std::vector<int> decode_pieces(const std::vector<std::string>& pieces, bool quiet) {
    TerminalKeyDecoder decoder;
    std::vector<int> codes;
    for (const std::string& piece : pieces) {
        decoder.feed(piece);
        for (int code : drain(decoder)) codes.push_back(code);
    }
    if (quiet)
        for (int code : drain(decoder, TerminalKeyDecoder::Input::quiet)) codes.push_back(code);
    return codes;
}

struct Case {
    std::string bytes;
    std::vector<int> codes;
    bool quiet = false;  // the input goes quiet after the bytes
};

// clang-format off
const Case kCases[] = {
    // Plain bytes.
    {"aZ ~", {'a', 'Z', ' ', '~'}},
    {"\r\n\t\x7f\x08", {key::enter, key::enter, key::tab, named::backspace.plain, named::backspace.plain}},
    {"\x01\x03\x13\x1a", {1, 3, 19, 26}},
    {"\x00\x1d\x1f"s, {0, 0, 0}},  // no letter's control code
    {"\x1c", {key::ctrl_break}},     // Ctrl+\, the terminal's Ctrl+Break
    // UTF-8 characters -> console bytes.
    {"\xc3\xa9\xc3\xb1\xce\xa9", {0x82, 0xA4, 0xEA}},         // é ñ Ω
    {"\xe2\x94\x80\xc3\x80", {0xC4, 0xC0}},                   // ─ (box line), À (not in the set: own value)
    {"\xe4\xb8\xad\xf0\x9f\x98\x80", {'?', '?'}},             // 中, and a character above U+FFFF
    // Invalid UTF-8: 0 per byte, and what follows decodes normally.
    {"\xff\x80", {0, 0}},
    {"\xc0\xaf", {0, 0}},                                     // overlong
    {"\xed\xa0\x80", {0, 0, 0}},                              // surrogate
    {"\xf4\x90\x80\x80", {0, 0, 0, 0}},                       // beyond U+10FFFF
    {"\xc3" "A", {0, 'A'}},
    {"\xe2\x94", {}},                                         // cut off: waits
    {"\xe2\x94", {0, 0}, true},                               // ... until the input is quiet
    // ESC alone, ESC ESC, Alt+key.
    {ESC, {}},
    {ESC, {key::esc}, true},
    {ESC ESC, {key::esc}},
    {ESC ESC, {key::esc, key::esc}, true},
    {ESC ESC "[A", {key::esc, named::up.plain}},
    {ESC "c" ESC "C" ESC "d", {key::alt_c, key::alt_c, key::alt_d}},
    {ESC "\r" ESC "\t" ESC "\x7f", {named::enter.alt, named::tab.alt, named::backspace.alt}},
    {ESC "1" ESC "\xc3\xa9" "x", {0, 0, 'x'}},               // Alt forms without a code
    // Other sequences are taken whole and give 0.
    {ESC "[I" ESC "[200~x" ESC "[?1;2c" ESC "[16~", {0, 0, 'x', 0, 0}},
    {ESC "[1;2;3A" ESC "Ox" ESC "[[Z", {0, 0, 0}},
    {ESC "[1;9A" ESC "[1;0A" ESC "[5A", {0, 0, 0}},  // no such modifier; a cursor key has no number
    {ESC "[12\x01" ESC "[1" ESC "[A", {0, 1, 0, named::up.plain}},  // broken off by a control byte or ESC
    {ESC "[1;5", {}},
    {ESC "[1;5", {0}, true},
    {ESC "O", {0}, true},
    {ESC "[99999999999999999999~" ESC "[1;99999999999999999999A" ESC "[-5~", {0, 0, 0}},
    // Mouse reports of every encoding are never keys, whatever their bytes and wherever cut.
    {ESC "[<0;1;1M" ESC "[M !!" ESC "[32;1;1Mx", {key::left_pressed, key::left_pressed, key::left_pressed, 'x'}},
    {ESC "[M#\x1b\r" "a", {0, 'a'}},                          // X10, nothing held: bytes of any value
    {ESC "[M !", {}},
    {ESC "[M !", {0}, true},
    // The longest sequence decoded is 256 bytes; a longer one gives 0 and its rest is skipped,
    // its final byte included, up to a byte that breaks it off or a pause.
    {ESC "[" + std::string(252, '0') + "1A", {named::up.plain}},
    {ESC "[" + std::string(253, '0') + "1Ax", {0, 'x'}},
    {ESC "O" + std::string(300, ';') + "P" ESC "OP", {0, 28}},
    {ESC "[" + std::string(300, '5') + "\r5", {0, key::enter, '5'}},
    {ESC "[" + std::string(300, '5'), {0}},
    {ESC "[" + std::string(300, '5'), {0}, true},
};
// clang-format on

TEST(TerminalKeyDecoder, DecodesTerminalInput) {
    for (const Case& c : kCases)
        EXPECT_EQ(decode_pieces({c.bytes}, c.quiet), c.codes) << testing::PrintToString(c.bytes);
}

TEST(TerminalKeyDecoder, SameKeysWhereverTheInputIsSplitInTwo) {
    for (const Case& c : kCases)
        for (std::size_t at = 1; at < c.bytes.size(); ++at)
            EXPECT_EQ(decode_pieces({c.bytes.substr(0, at), c.bytes.substr(at)}, c.quiet), c.codes)
                << testing::PrintToString(c.bytes) << " split at " << at;
}

TEST(TerminalKeyDecoder, SameKeysFedByteByByte) {
    for (const Case& c : kCases) {
        std::vector<std::string> bytes;
        for (char b : c.bytes) bytes.emplace_back(1, b);
        EXPECT_EQ(decode_pieces(bytes, c.quiet), c.codes) << testing::PrintToString(c.bytes);
    }
}

// A sequence that never ends, fed as a terminal delivers it, costs time in proportion to its
// length; the key after it comes through.
TEST(TerminalKeyDecoder, EndlessSequenceIsSkippedInLinearTime) {
    const std::string parameters(256, ';');
    for (const std::size_t piece : {std::size_t{1}, std::size_t{256}}) {
        TerminalKeyDecoder decoder;
        const auto start = std::chrono::steady_clock::now();
        decoder.feed(ESC "[");
        for (std::size_t fed = 0; fed < (std::size_t{16} << 20); fed += piece)
            decoder.feed(std::string_view(parameters).substr(0, piece));
        decoder.feed("\r");
        EXPECT_EQ(drain(decoder), (std::vector<int>{0, key::enter})) << piece;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << piece;
    }
}

// After a pause the rest of an overlong sequence is over: the next parameter byte is a key.
TEST(TerminalKeyDecoder, PauseEndsTheSkippingOfAnOverlongSequence) {
    TerminalKeyDecoder decoder;
    decoder.feed(ESC "[" + std::string(300, '1'));
    EXPECT_TRUE(decoder.partial());
    EXPECT_EQ(drain(decoder, TerminalKeyDecoder::Input::quiet), (std::vector<int>{0}));
    EXPECT_FALSE(decoder.partial());
    decoder.feed("1");
    EXPECT_EQ(drain(decoder), (std::vector<int>{'1'}));
}

// Keys not taken are held up to a limit; beyond it each new key replaces the newest, unless
// that one cancels: a cancel is never lost, however many keys come before it.
struct FloodCase {
    const char* label;
    std::string after_flood;  // typed after more keys than are held
    int newest;               // the newest key held
};

TEST(TerminalKeyDecoder, HoldsABoundedNumberOfKeysAndNeverDropsACancel) {
    const FloodCase cases[] = {
        {"the latest key replaces the newest", "\r", key::enter},
        {"Alt+C with keys after it", ESC "c" + std::string(100, 'a'), key::alt_c},
        {"Ctrl+Break with keys after it", "\x1c" + std::string(100, 'a'), key::ctrl_break},
        {"the first of two cancels", "\x1c" ESC "ca", key::ctrl_break},
    };
    for (const FloodCase& c : cases) {
        TerminalKeyDecoder decoder;
        decoder.feed(std::string(TerminalKeyDecoder::kMostKeysHeld + 5000, 'a') + c.after_flood);
        std::vector<int> codes = drain(decoder);
        ASSERT_EQ(codes.size(), TerminalKeyDecoder::kMostKeysHeld) << c.label;
        EXPECT_EQ(codes.back(), c.newest) << c.label;
        EXPECT_EQ(codes[codes.size() - 2], 'a') << c.label;
    }
}

TEST(TerminalKeyDecoder, QuietDecidesOnlyWhenNoCompleteKeyIsWaiting) {
    TerminalKeyDecoder decoder;
    decoder.feed("a" ESC);
    EXPECT_EQ(next_code(decoder, TerminalKeyDecoder::Input::quiet), 'a');
    EXPECT_EQ(next_code(decoder), std::nullopt);
    EXPECT_EQ(next_code(decoder, TerminalKeyDecoder::Input::quiet), key::esc);
    // Once decided, the ESC is gone: what comes next starts afresh.
    decoder.feed("[A");
    EXPECT_EQ(drain(decoder), (std::vector<int>{'[', 'A'}));
}

struct MouseCase {
    std::string report;
    int code;
    Point position;
};

TEST(TerminalKeyDecoder, MouseReportsGiveMouseCodesAndPosition) {
    // clang-format off
    const MouseCase cases[] = {
        {ESC "[<0;10;5M", key::left_pressed, {4, 9}},
        {ESC "[<0;10;5m", key::left_button.released, {4, 9}},
        {ESC "[<2;1;1M", key::right_button.pressed, {0, 0}},
        {ESC "[<2;1;1m", key::right_button.released, {0, 0}},
        {ESC "[<32;3;4M", key::mouse_moved, {3, 2}},   // moved with the left button held
        {ESC "[<35;3;4M", key::mouse_moved, {3, 2}},   // moved with no button held
        {ESC "[<64;80;24M", key::wheel_forward, {23, 79}},
        {ESC "[<65;80;24M", key::wheel_back, {23, 79}},
        {ESC "[<16;2;2M", key::left_pressed, {1, 1}},  // with Ctrl
        {ESC "[<1;2;2M", 0, {1, 1}},                   // middle button
        {ESC "[<66;2;2M", 0, {1, 1}},                  // sideways wheel
        {ESC "[<128;2;2M", 0, {1, 1}},                 // extra button
        // X10: ESC [ M and the button, column and row, each plus 32, as bytes.
        {ESC "[M" " *%", key::left_pressed, {4, 9}},
        {ESC "[M" "\"!!", key::right_button.pressed, {0, 0}},
        {ESC "[M" "C#$", key::mouse_moved, {3, 2}},
        {ESC "[M" "`\xe8\x38", key::wheel_forward, {23, 199}},  // columns beyond 95 as bytes above 0x7F
        {ESC "[M" "a!!", key::wheel_back, {0, 0}},
        {ESC "[M" "0!!", key::left_pressed, {0, 0}},   // with Ctrl
        {ESC "[M" "!!!", 0, {0, 0}},                   // middle button
        // rxvt: the same numbers in decimal.
        {ESC "[32;10;5M", key::left_pressed, {4, 9}},
        {ESC "[34;1;1M", key::right_button.pressed, {0, 0}},
        {ESC "[67;3;4M", key::mouse_moved, {3, 2}},
        {ESC "[96;300;24M", key::wheel_forward, {23, 299}},
    };
    // clang-format on
    for (const MouseCase& c : cases) {
        TerminalKeyDecoder decoder;
        decoder.feed(c.report);
        EXPECT_EQ(decoder.next(), (KeyEvent{c.code, c.position})) << testing::PrintToString(c.report);
        EXPECT_EQ(next_code(decoder), std::nullopt);
    }
}

TEST(TerminalKeyDecoder, MalformedMouseReportGivesZeroWithoutAPosition) {
    // clang-format off
    const std::string reports[] = {
        ESC "[<0;0;5M", ESC "[<0;5M", ESC "[<;5;5M", ESC "[<-1;5;5M", ESC "[<0;99999999999;5M", ESC "[<0;5;5;5M",
        ESC "[M\x1f!!", ESC "[M  !", ESC "[M ! ", ESC "[31;5;5M", ESC "[32;0;5M", ESC "[32;5;M",
    };
    // clang-format on
    for (const std::string& report : reports) {
        TerminalKeyDecoder decoder;
        decoder.feed(ESC "[<35;7;8M" + report + "x");
        std::vector<KeyEvent> keys;
        while (std::optional<KeyEvent> key = decoder.next()) keys.push_back(*key);
        EXPECT_EQ(keys, (std::vector<KeyEvent>{{key::mouse_moved, Point{7, 6}}, {0}, {'x'}}))
            << testing::PrintToString(report);
    }
}

// The older encodings report a release without its button: it is the last one pressed.
TEST(TerminalKeyDecoder, OlderMouseReleaseIsThatOfTheButtonPressedLast) {
    TerminalKeyDecoder decoder;
    decoder.feed(ESC "[M !!" ESC "[M#!!" ESC "[34;1;1M" ESC "[35;1;1M" ESC "[M#!!" ESC "[<0;1;1M" ESC "[M#!!");
    EXPECT_EQ(drain(decoder),
              (std::vector<int>{key::left_pressed, key::left_button.released, key::right_button.pressed,
                                key::right_button.released, 0, key::left_pressed, key::left_button.released}));
}

TEST(TerminalKeyDecoder, EachMouseKeyCarriesItsOwnPosition) {
    TerminalKeyDecoder decoder;
    decoder.feed(ESC "[<0;3;2M" ESC "[<32;9;9Ma");
    EXPECT_EQ(decoder.next(), (KeyEvent{key::left_pressed, Point{1, 2}}));
    EXPECT_EQ(decoder.next(), (KeyEvent{key::mouse_moved, Point{8, 8}}));
    EXPECT_EQ(decoder.next(), (KeyEvent{'a'}));
}

TEST(TerminalKeyDecoder, CursorReportIsAKeyWhenNoQueryIsOutstanding) {
    TerminalKeyDecoder decoder;
    decoder.feed(ESC "[1;5R" ESC "[12;40R");
    EXPECT_EQ(drain(decoder), (std::vector<int>{named::f3.ctrl, 0}));
    EXPECT_EQ(decoder.take_cursor_report(), std::nullopt);
}

TEST(TerminalKeyDecoder, CursorReportAnswersTheQueryAndKeysAroundItKeepTheirOrder) {
    TerminalKeyDecoder decoder;
    decoder.feed("a");
    decoder.query_sent();
    decoder.feed("b" ESC "[1");
    decoder.feed("2;40");
    EXPECT_EQ(decoder.take_cursor_report(), std::nullopt);
    decoder.feed("Rc" ESC "[A");
    EXPECT_EQ(decoder.queries_outstanding(), 0);
    EXPECT_EQ(decoder.take_cursor_report(), (Point{11, 39}));
    EXPECT_EQ(decoder.take_cursor_report(), std::nullopt);  // handed out once
    EXPECT_EQ(drain(decoder), (std::vector<int>{'a', 'b', 'c', named::up.plain}));
    // Without a query outstanding the same bytes are a key again.
    decoder.feed(ESC "[1;5R");
    EXPECT_EQ(drain(decoder), (std::vector<int>{named::f3.ctrl}));
}

TEST(TerminalKeyDecoder, ReportOfAnAbandonedQueryIsDropped) {
    TerminalKeyDecoder decoder;
    decoder.query_sent();  // its caller gave up waiting
    decoder.query_sent();
    decoder.feed(ESC "[1;1R");
    EXPECT_EQ(decoder.queries_outstanding(), 1);
    EXPECT_EQ(decoder.take_cursor_report(), std::nullopt);
    decoder.feed(ESC "[5;6R");
    EXPECT_EQ(decoder.take_cursor_report(), (Point{4, 5}));
    EXPECT_EQ(next_code(decoder), std::nullopt);
}

TEST(TerminalKeyDecoder, CursorReportWithNumbersOutOfRangeIsNoReport) {
    const std::string reports[] = {
        ESC "[-2147483648;5R",
        ESC "[99999999999999999999;5R",
        ESC "[5;18446744073709551617R",
        ESC "[0;5R",
    };
    for (const std::string& report : reports) {
        TerminalKeyDecoder decoder;
        decoder.query_sent();
        decoder.feed(report + "x");
        EXPECT_EQ(drain(decoder), (std::vector<int>{0, 'x'})) << testing::PrintToString(report);
        EXPECT_EQ(decoder.take_cursor_report(), std::nullopt);
        EXPECT_EQ(decoder.queries_outstanding(), 1);
    }
}

}  // namespace

namespace {

// A single-byte terminal (a Latin-1 locale, say): each byte above 0x7F is one character of
// its set, turned into its console byte; one the set lacks gives 0.
TEST(KeyDecoderSingleByte, HighBytesAreCharactersOfTheTerminalsSet) {
    console::TerminalKeyDecoder::HighBytes latin1{};
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
        latin1[byte - 0x80] = byte >= 0xA0 ? static_cast<char16_t>(byte) : 0;
    console::TerminalKeyDecoder decoder(latin1);
    decoder.feed(
        "\xE9"
        "a\x85\x1b"
        "c");
    EXPECT_EQ(next_code(decoder), 0x82);  // é in the console set
    EXPECT_EQ(next_code(decoder), 'a');
    EXPECT_EQ(next_code(decoder), 0);    // no character of the set
    EXPECT_EQ(next_code(decoder), 302);  // Alt+C as ever
    EXPECT_EQ(next_code(decoder), std::nullopt);
}

}  // namespace
