/*
 * Prints values by turning each into text and passing it to the writer that frame::machine() holds
 * at that moment. With no writer there, the output is dropped silently.
 */
#include "console/print.h"

#include <cmath>
#include <cstdio>

#include "console/writer.h"
#include "frame/vm.h"

namespace console {

namespace {

frame::Text number_text(double number) {
    char buffer[64];
    // Whole numbers below 1e15 in size are written in full, at most 15 digits and a sign; others
    // get six significant digits: 1234567 stays "1234567", 1234567.5 becomes "1.23457e+06".
    // Infinity fails the size test and goes to %g.
    if (std::trunc(number) == number && std::fabs(number) < 1e15)
        std::snprintf(buffer, sizeof buffer, "%.0f", number);
    else
        std::snprintf(buffer, sizeof buffer, "%g", number);
    return buffer;
}

void console_write(std::string_view bytes) {
    if (console::Writer* writer = frame::machine().writer) writer->write(bytes);
}

}  // namespace

frame::Text text_of(const frame::Value& value) {
    struct {
        frame::Text operator()(const frame::Empty&) { return "NIL"; }
        frame::Text operator()(const frame::Text& text) { return text; }
        frame::Text operator()(bool logical) { return logical ? ".T." : ".F."; }
        frame::Text operator()(double number) { return number_text(number); }
        frame::Text operator()(const frame::List&) { return {}; }
    } visitor;
    return std::visit(visitor, static_cast<const frame::Value::variant&>(value));
}

void QOUT(std::initializer_list<frame::Value> values) {
    console_write("\r\n");
    QQOUT(values);
}

void QQOUT(std::initializer_list<frame::Value> values) {
    bool first = true;
    for (const frame::Value& value : values) {
        // The space depends on position, not on the text: "a", a list and "b" print as a, two
        // spaces, b.
        if (!first) console_write(" ");
        first = false;
        frame::Text text = text_of(value);
        if (!text.empty()) console_write(text);
    }
}

}  // namespace console
