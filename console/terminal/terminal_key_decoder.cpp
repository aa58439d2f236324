#include "console/terminal/terminal_key_decoder.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "console/key_codes.h"
#include "text/charset.h"

namespace console {

namespace {

constexpr char kEsc = '\x1b';

// Numbers in sequences are terminal rows, columns, key numbers and button bits; anything
// larger is garbage and makes the sequence meaningless.
constexpr int kLargestNumber = 65535;

bool is_parameter_byte(char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool is_final_byte(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// What one key's worth of bytes at the start of the buffer is.
struct Unit {
    // `overlong`: a sequence that reached the longest length kept without ending; its first
    // bytes are taken and the rest is skipped as it comes.
    enum class Kind { incomplete, key, mouse, cursor_report, overlong };
    Kind kind = Kind::incomplete;
    std::size_t length = 0;  // bytes taken
    int code = key::none;
    Point position;                // of a mouse or cursor report, 0-based
    bool open_sequence = false;    // incomplete: a sequence whose bytes so far are all parameters
    bool release_of_held = false;  // mouse: a release that does not say of which button
};

constexpr Unit incomplete() { return Unit{}; }
constexpr Unit open_sequence() { return Unit{Unit::Kind::incomplete, 0, key::none, {}, true}; }
constexpr Unit key_unit(std::size_t length, int code) { return Unit{Unit::Kind::key, length, code, {}}; }

// The numeric parameters of a sequence: "1;5" -> 1, 5. An empty one is `kOmitted`.
constexpr int kOmitted = -1;
struct Parameters {
    int count = 0;
    int value[3] = {kOmitted, kOmitted, kOmitted};
};

std::optional<int> parse_number(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > kLargestNumber) return std::nullopt;
    }
    return value;
}

// Nothing when the text is not up to three numbers separated by ";".
std::optional<Parameters> parse_parameters(std::string_view text) {
    Parameters parameters;
    if (text.empty()) return parameters;
    for (;;) {
        if (parameters.count == 3) return std::nullopt;
        std::size_t separator = text.find(';');
        std::string_view field = text.substr(0, separator);
        if (!field.empty()) {
            std::optional<int> number = parse_number(field);
            if (!number) return std::nullopt;
            parameters.value[parameters.count] = *number;
        }
        ++parameters.count;
        if (separator == std::string_view::npos) return parameters;
        text.remove_prefix(separator + 1);
    }
}

// The modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl), omitted meaning none.
std::optional<key::Modifier> modifier_of(int parameter) {
    if (parameter == kOmitted) return key::Modifier::plain;
    if (parameter < 1 || parameter > 8) return std::nullopt;
    int held = parameter - 1;
    if (held & 2) return key::Modifier::alt;
    if (held & 4) return key::Modifier::ctrl;
    if (held & 1) return key::Modifier::shift;
    return key::Modifier::plain;
}

int code_with_modifier(const key::Forms& forms, int modifier_parameter) {
    std::optional<key::Modifier> modifier = modifier_of(modifier_parameter);
    return modifier ? key::form(forms, *modifier) : key::none;
}

// What a terminal sends for the named keys, by the form it comes in. A key is one row.
namespace named = key::named;

// The final byte of a CSI or SS3 sequence: ESC [ A, ESC O A, ESC [ 1 ; 5 A.
// clang-format off
constexpr std::pair<char, key::Forms> kByFinalByte[] = {
    {'A', named::up},   {'B', named::down}, {'C', named::right}, {'D', named::left}, {'H', named::home},
    {'F', named::end},  {'P', named::f1},   {'Q', named::f2},    {'R', named::f3},   {'S', named::f4},
};

// The number of ESC [ n ~, or of ESC [ n ; modifier ~.
constexpr std::pair<int, key::Forms> kByNumber[] = {
    {1, named::home},    {2, named::insert},    {3, named::del},  {4, named::end},
    {5, named::page_up}, {6, named::page_down}, {7, named::home}, {8, named::end},
    {11, named::f1},     {12, named::f2},       {13, named::f3},  {14, named::f4},  {15, named::f5},
    {17, named::f6},     {18, named::f7},       {19, named::f8},  {20, named::f9},  {21, named::f10},
    {23, named::f11},    {24, named::f12},
};

// The last byte of the linux console's ESC [ [ A .. ESC [ [ E, which has no modifier forms.
constexpr std::pair<char, key::Forms> kByConsoleLetter[] = {
    {'A', named::f1}, {'B', named::f2}, {'C', named::f3}, {'D', named::f4}, {'E', named::f5},
};

// A control byte; after ESC it is the key's Alt form.
constexpr std::pair<char, key::Forms> kByControlByte[] = {
    {'\r', named::enter}, {'\n', named::enter}, {'\t', named::tab}, {'\x7f', named::backspace},
    {'\x08', named::backspace},
};
// clang-format on

// The buttons of a mouse report by its low two bits, and the wheel's turn by the same bits of
// a report with 64 set.
constexpr std::pair<int, key::ButtonForms> kByButtonBits[] = {{0, key::left_button}, {2, key::right_button}};
constexpr std::pair<int, int> kByWheelBits[] = {{0, key::wheel_forward}, {1, key::wheel_back}};

template <typename Arrival, typename Meaning, std::size_t Rows>
std::optional<Meaning> look_up(const std::pair<Arrival, Meaning> (&table)[Rows], Arrival arrival) {
    for (const auto& [what, meaning] : table)
        if (what == arrival) return meaning;
    return std::nullopt;
}

int letter_key_code(char final_byte, const Parameters& parameters) {
    std::optional<key::Forms> forms = look_up(kByFinalByte, final_byte);
    if (!forms || parameters.count > 2) return key::none;
    if (parameters.value[0] != kOmitted && parameters.value[0] != 1) return key::none;
    return code_with_modifier(*forms, parameters.value[1]);
}

int numbered_key_code(const Parameters& parameters) {
    if (parameters.count == 0 || parameters.count > 2) return key::none;
    std::optional<key::Forms> forms = look_up(kByNumber, parameters.value[0]);
    return forms ? code_with_modifier(*forms, parameters.value[1]) : key::none;
}

// SGR mouse button bits: 0 left, 1 middle, 2 right, 3 none; +32 motion; 64 and 65 the wheel;
// 4, 8 and 16 are modifiers, which no mouse code tells apart.
int mouse_code(int buttons, bool released) {
    if (buttons >= 128) return key::none;  // the extra buttons
    if (buttons & 64) {
        if (released) return key::none;
        return look_up(kByWheelBits, buttons & 3).value_or(key::none);  // none: sideways
    }
    if (buttons & 32) return key::mouse_moved;
    const std::optional<key::ButtonForms> button = look_up(kByButtonBits, buttons & 3);
    if (!button) return key::none;
    return released ? button->released : button->pressed;
}

// ESC [ < buttons ; column ; row M (pressed or moved) or m (released), 1-based.
Unit mouse_report(std::string_view parameter_text, char final_byte, std::size_t length) {
    std::optional<Parameters> parameters = parse_parameters(parameter_text);
    if (!parameters || parameters->count != 3) return key_unit(length, key::none);
    int buttons = parameters->value[0], column = parameters->value[1], row = parameters->value[2];
    if (buttons == kOmitted || column < 1 || row < 1) return key_unit(length, key::none);
    return Unit{Unit::Kind::mouse, length, mouse_code(buttons, final_byte == 'm'), Point{row - 1, column - 1}};
}

// The older mouse encodings, X10 (ESC [ M and three bytes) and rxvt's (ESC [ b ; x ; y M):
// the button bits with 32 added, 1-based column and row. Low bits 3 are a release, and do not
// say of which button.
Unit older_mouse_report(int encoded_buttons, int column, int row, std::size_t length) {
    if (encoded_buttons < 32 || column < 1 || row < 1) return key_unit(length, key::none);
    const int buttons = encoded_buttons - 32;
    const bool release = (buttons & (3 | 32 | 64)) == 3;
    Unit unit{Unit::Kind::mouse, length, release ? key::none : mouse_code(buttons, false), Point{row - 1, column - 1}};
    unit.release_of_held = release;
    return unit;
}

// X10: ESC [ M and three bytes of any value, each a number with 32 added.
Unit x10_mouse_report(std::string_view bytes, bool at_end) {
    constexpr std::size_t kLength = 6;
    if (bytes.size() < kLength) return at_end ? key_unit(bytes.size(), key::none) : incomplete();
    auto number = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]) - 32; };
    return older_mouse_report(static_cast<unsigned char>(bytes[3]), number(4), number(5), kLength);
}

// The meaning of a whole CSI sequence: ESC [ `body` `final_byte`.
Unit csi_meaning(std::string_view body, char final_byte, std::size_t length, bool reports_expected) {
    if (body.starts_with('<') && (final_byte == 'M' || final_byte == 'm'))
        return mouse_report(body.substr(1), final_byte, length);
    std::optional<Parameters> parameters = parse_parameters(body);
    if (!parameters) return key_unit(length, key::none);
    const int first = parameters->value[0], second = parameters->value[1];
    if (final_byte == 'M' && parameters->count == 3)
        return older_mouse_report(first, second, parameters->value[2], length);
    if (final_byte == 'R' && reports_expected && parameters->count == 2 && first >= 1 && second >= 1)
        return Unit{Unit::Kind::cursor_report, length, key::none, Point{first - 1, second - 1}};
    if (final_byte == '~') return key_unit(length, numbered_key_code(*parameters));
    if (final_byte == 'Z') return key_unit(length, parameters->count == 0 ? key::shift_tab : key::none);
    return key_unit(length, letter_key_code(final_byte, *parameters));
}

// Where a sequence's final byte is: after parameter and intermediate bytes (0x20..0x3F) comes
// one byte 0x40..0x7E. Any other byte breaks the sequence off before it. A sequence that has
// not ended within TerminalKeyDecoder::kLongestSequence bytes is overlong.
struct SequenceEnd {
    enum class How { cut_off, final_byte, broken, overlong } how;
    std::size_t at;
};

SequenceEnd find_final_byte(std::string_view bytes, std::size_t from) {
    const std::size_t limit = std::min(bytes.size(), TerminalKeyDecoder::kLongestSequence);
    std::size_t at = from;
    while (at < limit && is_parameter_byte(bytes[at])) ++at;
    if (at == TerminalKeyDecoder::kLongestSequence) return {SequenceEnd::How::overlong, at};
    if (at == bytes.size()) return {SequenceEnd::How::cut_off, at};
    if (is_final_byte(bytes[at])) return {SequenceEnd::How::final_byte, at};
    return {SequenceEnd::How::broken, at};
}

// What a sequence comes to when it has no final byte (yet).
Unit unended(SequenceEnd end, std::size_t length, bool at_end) {
    switch (end.how) {
        case SequenceEnd::How::overlong: return Unit{Unit::Kind::overlong, end.at, key::none, {}, false};
        case SequenceEnd::How::broken: return key_unit(end.at, key::none);
        case SequenceEnd::How::cut_off:
        case SequenceEnd::How::final_byte: break;
    }
    return at_end ? key_unit(length, key::none) : open_sequence();
}

// The linux console's F1..F5: ESC [ [ A .. ESC [ [ E; one more byte 0x40..0x7E ends it.
Unit console_function_key(std::string_view bytes, bool at_end) {
    if (bytes.size() == 3) return at_end ? key_unit(3, key::none) : incomplete();
    const char last = bytes[3];
    if (std::optional<key::Forms> forms = look_up(kByConsoleLetter, last)) return key_unit(4, forms->plain);
    if (last >= 0x40 && last <= 0x7E) return key_unit(4, key::none);
    return key_unit(3, key::none);
}

Unit decode_csi(std::string_view bytes, bool at_end, bool reports_expected) {
    if (bytes.size() > 2 && bytes[2] == '[') return console_function_key(bytes, at_end);
    if (bytes.size() > 2 && bytes[2] == 'M') return x10_mouse_report(bytes, at_end);
    SequenceEnd end = find_final_byte(bytes, 2);
    if (end.how != SequenceEnd::How::final_byte) return unended(end, bytes.size(), at_end);
    return csi_meaning(bytes.substr(2, end.at - 2), bytes[end.at], end.at + 1, reports_expected);
}

Unit decode_ss3(std::string_view bytes, bool at_end) {
    SequenceEnd end = find_final_byte(bytes, 2);
    if (end.how != SequenceEnd::How::final_byte) return unended(end, bytes.size(), at_end);
    std::optional<Parameters> parameters = parse_parameters(bytes.substr(2, end.at - 2));
    return key_unit(end.at + 1, parameters ? letter_key_code(bytes[end.at], *parameters) : key::none);
}

int ascii_code(unsigned char byte) {
    if (std::optional<key::Forms> forms = look_up(kByControlByte, static_cast<char>(byte))) return forms->plain;
    if (byte == 0x1C) return key::ctrl_break;  // Ctrl+\, the terminal's Ctrl+Break
    if (byte >= key::ctrl('A') && byte <= key::ctrl('Z')) return byte;
    if (byte < 0x20) return key::none;  // NUL, GS, RS, US: no letter's control code
    return byte;
}

// A UTF-8 character -> its console byte. Each byte that cannot start or continue a character
// (overlong forms, surrogates, beyond U+10FFFF included) gives 0 on its own.
Unit decode_utf8(std::string_view bytes, bool at_end) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length;
    char32_t character;
    unsigned char lowest = 0x80, highest = 0xBF;  // allowed range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        if (lead == 0xE0) lowest = 0xA0;
        if (lead == 0xED) highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        if (lead == 0xF0) lowest = 0x90;
        if (lead == 0xF4) highest = 0x8F;
    } else {
        return key_unit(1, key::none);
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return at_end ? key_unit(1, key::none) : incomplete();
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (next < lowest || next > highest) return key_unit(1, key::none);
        lowest = 0x80;
        highest = 0xBF;
        character = (character << 6) | (next & 0x3F);
    }
    return key_unit(length, character > 0xFFFF ? '?' : text::byte_from_cell(static_cast<char16_t>(character)));
}

// The Alt form of a letter that came as ESC + that letter.
int alt_letter_code(int code) {
    if (code >= 'a' && code <= 'z') return key::alt(static_cast<char>(code - 'a' + 'A'));
    if (code >= 'A' && code <= 'Z') return key::alt(static_cast<char>(code));
    return key::none;
}

Unit decode_unit(std::string_view bytes, bool at_end, bool reports_expected);

Unit decode_escape(std::string_view bytes, bool at_end, bool reports_expected) {
    if (bytes.size() == 1) return at_end ? key_unit(1, key::esc) : incomplete();
    switch (bytes[1]) {
        case '[': return decode_csi(bytes, at_end, reports_expected);
        case 'O': return decode_ss3(bytes, at_end);
        case kEsc: return key_unit(1, key::esc);
    }
    if (std::optional<key::Forms> forms = look_up(kByControlByte, bytes[1])) return key_unit(2, forms->alt);
    Unit after = decode_unit(bytes.substr(1), at_end, reports_expected);
    if (after.kind == Unit::Kind::incomplete) return after;
    return key_unit(1 + after.length, alt_letter_code(after.code));
}

// The key at the start of `bytes` (not empty). With `at_end` the bytes are all there will be,
// so the result is never incomplete.
Unit decode_unit(std::string_view bytes, bool at_end, bool reports_expected) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == kEsc) return decode_escape(bytes, at_end, reports_expected);
    if (first < 0x80) return key_unit(1, ascii_code(first));
    return decode_utf8(bytes, at_end);
}

// The code of a mouse report; a release that does not say of which button is that of the
// button pressed last (`button_held`, a press code or none).
int mouse_code(const Unit& unit, int& button_held) {
    if (!unit.release_of_held) {
        for (const auto& [bits, button] : kByButtonBits)
            if (unit.code == button.pressed) button_held = unit.code;
        return unit.code;
    }
    const int held = std::exchange(button_held, key::none);
    for (const auto& [bits, button] : kByButtonBits)
        if (held == button.pressed) return button.released;
    return key::none;
}

}  // namespace

void TerminalKeyDecoder::feed(std::string_view bytes) {
    // More parameter bytes of a sequence still open are only added: the sequence is decoded
    // when a byte ends it, so a long one is not scanned again at every read.
    if (open_sequence_) {
        std::size_t parameters = 0;
        while (parameters < bytes.size() && is_parameter_byte(bytes[parameters])) ++parameters;
        if (parameters == bytes.size() && pending_.size() + parameters < kLongestSequence) {
            pending_.append(bytes);
            return;
        }
    }
    pending_.append(bytes);
    decode(false);
}

std::optional<KeyEvent> TerminalKeyDecoder::next(Input input) {
    if (keys_.empty() && input == Input::quiet) decode(true);
    if (keys_.empty()) return std::nullopt;
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<Point> TerminalKeyDecoder::take_cursor_report() {
    std::optional<Point> report = cursor_report_;
    cursor_report_.reset();
    return report;
}

void TerminalKeyDecoder::add(KeyEvent key) {
    if (keys_.size() < kMostKeysHeld)
        keys_.push_back(key);
    else if (!key::cancels(keys_.back().code))
        keys_.back() = key;
}

void TerminalKeyDecoder::decode(bool at_end) {
    const std::string_view bytes = pending_;
    std::size_t taken = 0;
    open_sequence_ = false;
    while (taken < bytes.size()) {
        if (skipping_) {
            // The rest of an overlong sequence: its parameter bytes and its final byte. Any
            // other byte ends it and is decoded afresh.
            while (taken < bytes.size() && is_parameter_byte(bytes[taken])) ++taken;
            if (taken == bytes.size()) break;
            skipping_ = false;
            if (is_final_byte(bytes[taken])) ++taken;
            continue;
        }
        const auto first = static_cast<unsigned char>(bytes[taken]);
        if (high_bytes_ && first >= 0x80) {
            // A single-byte terminal: the byte is a whole character of its set.
            const char16_t character = (*high_bytes_)[first - 0x80];
            add(KeyEvent{character ? text::byte_from_cell(character) : key::none, std::nullopt});
            ++taken;
            continue;
        }
        Unit unit = decode_unit(bytes.substr(taken), at_end, queries_ > 0);
        if (unit.kind == Unit::Kind::incomplete) {
            open_sequence_ = unit.open_sequence;
            break;
        }
        taken += unit.length;
        switch (unit.kind) {
            case Unit::Kind::key: add(KeyEvent{unit.code, std::nullopt}); break;
            case Unit::Kind::mouse: add(KeyEvent{mouse_code(unit, button_held_), unit.position}); break;
            case Unit::Kind::cursor_report:
                if (--queries_ == 0) cursor_report_ = unit.position;
                break;
            case Unit::Kind::overlong:
                add(KeyEvent{key::none, std::nullopt});
                skipping_ = true;
                break;
            case Unit::Kind::incomplete: break;
        }
    }
    pending_.erase(0, taken);
    if (at_end) skipping_ = false;  // a pause ends the overlong sequence too
}

}  // namespace console
