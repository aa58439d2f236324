/*
 * Wraps one libvterm instance that parses bytes synchronously inside feed(). During that call
 * libvterm reports query answers and bells through the static callbacks, which find their object
 * by the user pointer and store the results in it. Cells are read from libvterm's screen layer,
 * the cursor from its state layer.
 */
#include "writer_emulator/emulator.h"

#include <utility>

extern "C" {
#include <vterm.h>
}

namespace writer_emulator {

namespace {

int index_of(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;  // -2: a colour given as RGB
}

}  // namespace

Emulator::Emulator(int rows, int cols) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Emulator::on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    // The entries are positional, bell being the fifth. The table is static because libvterm keeps
    // the pointer, not a copy.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, nullptr, &Emulator::on_bell, nullptr, nullptr, nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() { vterm_free(vt_); }

void Emulator::feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

// Leaves answers_ empty, so no answer is sent back twice.
std::string Emulator::take_answers() { return std::exchange(answers_, std::string()); }

EmulatorCell Emulator::cell(int row, int col) const {
    VTermScreenCell vc;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &vc);
    // Only the first code point of a cell is kept; combining characters after it are not reported.
    return EmulatorCell{static_cast<char32_t>(vc.chars[0]), index_of(vc.fg), index_of(vc.bg)};
}

int Emulator::cursor_row() const {
    VTermPos cursor;
    vterm_state_get_cursorpos(state_, &cursor);
    return cursor.row;
}

int Emulator::cursor_col() const {
    VTermPos cursor;
    vterm_state_get_cursorpos(state_, &cursor);
    return cursor.col;
}

void Emulator::on_output(const char* bytes, size_t length, void* user) {
    static_cast<Emulator*>(user)->answers_.append(bytes, length);
}

int Emulator::on_bell(void* user) {
    ++static_cast<Emulator*>(user)->bells_;
    return 1;
}

}  // namespace writer_emulator
