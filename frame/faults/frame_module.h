// The module name the frame's own routines show in call traces.
#pragma once

namespace frame {

inline constexpr const char* kFrameModule = "frame";

}  // namespace frame
