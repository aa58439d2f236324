// A name or an argument as it can be shown on standard output or error: no byte of it can act
// as a control, whatever the terminal.
#pragma once

#include <string>
#include <string_view>

namespace app {

// Escaped as `ls -b` does: `\\` for a backslash, `\t`, `\n` and the like for the C escapes,
// three octal digits for any other control byte (`\033`). Valid UTF-8 beyond ASCII stays as it
// is where the output takes UTF-8, except the C1 controls (U+0080 to U+009F); every other byte
// from 0x80 on is escaped in octal.
std::string shown_name(std::string_view bytes);
std::string shown_name(std::string_view bytes, bool output_utf8);

// Whether what is shown goes out as UTF-8: the environment's locale on Linux, always on
// Windows, where no byte of standard output acts as a control. Implemented once per platform.
bool output_is_utf8();

}  // namespace app
