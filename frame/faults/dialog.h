// The failure box: a message and buttons drawn over the middle of the screen model, answered by
// keys or a click, the screen put back afterwards. On a screen too small for a box, a line of
// text instead.
#pragma once

#include <vector>

#include "core/value.h"

namespace frame {

// The number of the chosen button (from 1), or 0 for Esc. ";" in the message starts a new line.
// Buttons that are empty are passed over; with none left there is one, "Ok". A quit request
// while it waits ends it with the current button.
int ALERT(const core::Text& message, const std::vector<core::Text>& buttons);

}  // namespace frame
