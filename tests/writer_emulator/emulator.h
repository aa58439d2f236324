// A terminal emulator (libvterm) in this process: fed bytes, it keeps a screen and answers
// queries as a terminal would.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace writer_emulator {

struct EmulatorCell {
    char32_t code_point = 0;  // 0 for a cell nothing was ever written to (or erased)
    int fg = -1, bg = -1;     // palette index; -1 for the terminal's default colour
};

class Emulator {
public:
    Emulator(int rows, int cols);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes);
    // What the terminal has answered since the last call (cursor reports and the like).
    std::string take_answers();

    EmulatorCell cell(int row, int col) const;
    int cursor_row() const;
    int cursor_col() const;
    int bells() const { return bells_; }

private:
    static void on_output(const char* bytes, size_t length, void* user);
    static int on_bell(void* user);

    VTerm* vt_;
    VTermScreen* screen_;
    VTermState* state_;
    std::string answers_;
    int bells_ = 0;
};

}  // namespace writer_emulator
