/*
 * Cuts a piece out of a text after checking the argument types; positions outside the text shorten
 * or empty the result and raise no fault.
 */
#include "app/substr.h"

#include <algorithm>
#include <cmath>

#include "core/fault.h"
#include "core/machine.h"

namespace app {

using core::Text;
using core::Value;

Value SUBSTR(const Value& text, const Value& start, const std::optional<Value>& length) {
    core::Activation routine("SUBSTR", "");
    if (!text.is_text() || !start.is_number() || (length && !length->is_number())) {
        core::List args{text, start};
        if (length) args.push_back(*length);
        core::Fault fault = core::Fault::argument_error(1110, "SUBSTR", std::move(args));
        return core::substitute_or_quit(core::raise(fault));
    }
    const Text& s = text.text();
    const double size = static_cast<double>(s.size());
    double first = std::trunc(start.number());
    if (first == 0) first = 1;
    // A negative start counts from the end: -3 in 10 bytes gives 8, the last three; -20 is held at
    // 1.
    if (first < 0) first = std::max(size + first + 1, 1.0);
    if (first > size) return Text();
    double count = size - first + 1;
    // Size 12, start 10 and length 10 leave 3 bytes.
    if (length) count = std::min(count, std::trunc(length->number()));
    // A zero or negative length must stop here, before the cast to an unsigned type.
    if (count <= 0) return Text();
    return s.substr(static_cast<std::size_t>(first) - 1, static_cast<std::size_t>(count));
}

}  // namespace app
