#include "console/terminal/vt.h"

namespace console::vt {

namespace {

void append_number(std::string& out, int number) { out += std::to_string(number); }

// ANSI colour number of a console colour: console bits are blue 1, green 2, red 4; ANSI's are
// red 1, green 2, blue 4. Intensity selects the bright range.
int ansi_colour(int console_colour, int normal_base, int bright_base) {
    const int rgb = ((console_colour & 1) << 2) | (console_colour & 2) | ((console_colour & 4) >> 2);
    return ((console_colour & 8) ? bright_base : normal_base) + rgb;
}

void step(std::string& out, int count, char direction) {
    out += "\x1b[";
    if (count != 1) append_number(out, count);
    out += direction;
}

}  // namespace

void cursor_position(std::string& out, int row, int col) {
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, col + 1);
    out += 'H';
}

void cursor_forward(std::string& out, int count) { step(out, count, 'C'); }
void cursor_back(std::string& out, int count) { step(out, count, 'D'); }

void colour(std::string& out, std::uint8_t attribute) {
    out += "\x1b[0;";
    append_number(out, ansi_colour(attribute & 0x0F, 30, 90));
    out += ';';
    append_number(out, ansi_colour(attribute >> 4, 40, 100));
    out += 'm';
}

}  // namespace console::vt
