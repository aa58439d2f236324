/*
 * Builds lists and holds the two operations that raise a fault when their operands do not fit.
 */
#include "core/value.h"

#include "core/fault.h"
#include "core/machine.h"

namespace core {

List new_list(std::size_t count) { return List(count); }

Value element(const List& list, double position) {
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(position >= 1 && position <= static_cast<double>(list.size()))) {
        Fault fault = Fault::bound_error("array access", {Value(list), Value(position)});
        // Nothing is permitted, so only a quit request can come back.
        raise(fault);
        throw Quitting{};
    }
    // The fraction is cut off: position 2.7 reads index 1.
    return list[static_cast<std::size_t>(position) - 1];
}

Value join(const Value& left, const Value& right) {
    if (!left.is_text() || !right.is_text()) {
        Fault fault = Fault::argument_error(1081, "+", {left, right});
        return substitute_or_quit(raise(fault));
    }
    return left.text() + right.text();
}

}  // namespace core
