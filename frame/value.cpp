/*
 * Builds lists, reads their elements by 1-based position and joins texts, raising a fault on a bad
 * operand.
 */
#include "frame/value.h"

#include "frame/faults.h"

namespace frame {

List new_list(std::size_t count) { return List(count); }

const Value& element(const List& list, double position) {
    // Negated so that NaN fails too. A fraction is cut off: 2.9 in a list of three gives index 1.
    if (!(position >= 1 && position <= static_cast<double>(list.size())))
        raise(Fault::bound_error("array access", {Value(list), Value(position)}));
    return list[static_cast<std::size_t>(position) - 1];
}

}  // namespace frame

namespace frame {
Value join(const Value& left, const Value& right) {
    if (!left.is_text() || !right.is_text()) raise(Fault::argument_error(1081, "+", {left, right}));
    return left.text() + right.text();
}
}  // namespace frame
