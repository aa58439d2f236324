// This process's controlling terminal: a pseudo-terminal whose other side is read on a thread of
// its own into an Emulator, which answers queries back through it. For a process of its own:
// it starts a new session to take the terminal.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "writer_emulator/emulator.h"

namespace writer_emulator {

class EmulatedTerminal {
public:
    // `prefill` goes to the emulator before anything else: the screen before the program.
    EmulatedTerminal(int rows, int cols, std::string_view prefill);
    ~EmulatedTerminal();
    EmulatedTerminal(const EmulatedTerminal&) = delete;
    EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

    // Empty when the terminal could not be set up; otherwise what went wrong.
    const std::string& problem() const { return problem_; }

    // Waits until everything written to the terminal so far has reached the emulator; false when
    // it did not within a few seconds.
    bool settle();
    // Reads the emulator, with the reading thread held off.
    void inspect(const std::function<void(const Emulator&)>& look);

private:
    void pump();
    void take(std::string_view bytes);

    Emulator emulator_;
    int master_ = -1, slave_ = -1;
    std::string problem_;
    std::string held_;  // the start of what may be a settle mark or of a character
    int marks_sent_ = 0, marks_seen_ = 0;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable seen_;
    std::thread reader_;
};

}  // namespace writer_emulator
