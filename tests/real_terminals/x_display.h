// An X server without a screen (Xvfb) on a display number it picks itself, terminal windows on
// it, and keys typed through the XTEST extension (xdotool), as a keyboard types them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "real_terminals/process.h"

namespace real_terminals {

class XDisplay {
public:
    XDisplay();                                        // starts Xvfb; throws when it does not come up
    const std::string& name() const { return name_; }  // ":N"

    // Types keys by xdotool's names (alt+c, ctrl+backslash) into the window under the pointer.
    void type_keys(const std::string& keys) const;
    void move_pointer(int x, int y) const;
    // Whether a window of the program with this process id is mapped.
    bool has_window_of(pid_t pid) const;

private:
    std::string name_;
    std::unique_ptr<Program> server_;
};

// A terminal program (xterm, urxvt) with its default settings at the top left corner of the
// display, running `command` (argv) with the inherited environment changed by `environment`;
// closed when the object goes.
class XTerminal {
public:
    XTerminal(const XDisplay& display, const std::string& program, const std::vector<std::string>& command,
              const Environment& environment);
    // Whether its window came up within the time (the very first start may build the font
    // cache), false at once when the program ended; the pointer is then moved onto it, so that
    // typed keys go to it.
    bool wait_for_window(std::chrono::milliseconds limit = 30s);

private:
    const XDisplay& display_;
    Program terminal_;
};

}  // namespace real_terminals
