/*
 * Prints values as text to the writer chosen with print_to, which is kept in one pointer for the
 * whole file. That writer is set to deferred, and send_printed tells it to send, so the order is
 * print_to, any number of QOUT and QQOUT calls, then send_printed. Without a writer they all do
 * nothing.
 */
#include "console/screen/print.h"

#include <cmath>
#include <cstdio>

#include "console/screen/writer.h"

namespace console {

namespace {

core::Text number_text(double number) {
    char buffer[64];
    // The bound sends very large numbers to the short form: 1e15 prints as "1e+15", while
    // 999999999999999 keeps all its digits.
    if (std::trunc(number) == number && std::fabs(number) < 1e15)
        std::snprintf(buffer, sizeof buffer, "%.0f", number);
    else
        std::snprintf(buffer, sizeof buffer, "%g", number);
    return buffer;
}

// Not owned: the writer must outlive its use here, or print_to(nullptr) must come first.
Writer* target = nullptr;

void console_write(std::string_view bytes, Writer::ControlBytes control) {
    if (target) target->write(bytes, control);
}

}  // namespace

void print_to(Writer* writer) {
    target = writer;
    if (target) target->set_deferred(true);
}

void send_printed() {
    if (target) target->send();
}

core::Text text_of(const core::Value& value) {
    struct {
        core::Text operator()(const core::Empty&) { return "NIL"; }
        core::Text operator()(const core::Text& text) { return text; }
        core::Text operator()(bool logical) { return logical ? ".T." : ".F."; }
        core::Text operator()(double number) { return number_text(number); }
        core::Text operator()(const core::List&) { return {}; }
    } visitor;
    return std::visit(visitor, static_cast<const core::Value::variant&>(value));
}

void QOUT(std::initializer_list<core::Value> values) {
    // The line break is a command to the console, so its bytes act, unlike those of the values
    // that follow.
    console_write("\r\n", Writer::ControlBytes::act);
    QQOUT(values);
}

void QQOUT(std::initializer_list<core::Value> values) {
    bool first = true;
    for (const core::Value& value : values) {
        if (!first) console_write(" ", Writer::ControlBytes::shown);
        first = false;
        // Text is printed as it is held, other values as their text.
        const core::Text converted = value.is_text() ? core::Text() : text_of(value);
        // The view points into the value or into `converted`, which is a named variable so that
        // the text lives until it is written.
        const std::string_view text = value.is_text() ? std::string_view(value.text()) : converted;
        // A value's control bytes are data, never commands: a name must not move the cursor.
        if (!text.empty()) console_write(text, Writer::ControlBytes::shown);
    }
}

}  // namespace console
