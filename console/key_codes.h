// Key codes: one whole number per key press or mouse event, the same on every platform.
//
// The numbering follows the old PC keyboard conventions:
// - the navigation keys give the control codes of the classic editing "cursor diamond"
//   (Ctrl+E up, Ctrl+X down, Ctrl+S left, Ctrl+D right, ...), so they share their codes with
//   those Ctrl+letter keys on purpose;
// - Alt and Ctrl forms of other keys give 256 plus the keyboard's extended scan code for the
//   combination (Alt+letter: 256 plus the letter key's scan code, e.g. Alt+C 256 + 46 = 302);
// - F1 is 28, the other function keys count downwards from -1;
// - printable characters give their console byte, 32 to 255;
// - mouse events are numbered from 1001.
// Shift leaves the navigation keys, Enter, Esc, Backspace and the keypad operators unchanged.
// With more than one modifier held, Alt wins over Ctrl and Ctrl over Shift.
// A combination without a code here gives 0, which stands for "no key".
//
// The named keys are data: one line each below, and one row in each platform's table of what
// arrives for it (terminal/terminal_key_decoder.cpp for a terminal,
// windows/console_key_decoder.cpp for the Windows console).
#pragma once

namespace console::key {

// NOLINTBEGIN(readability-identifier-naming): key codes are named as the enumerators they stand beside

constexpr int none = 0;

// Ctrl+A .. Ctrl+Z are 1 .. 26 (some of them also stand for the named keys).
constexpr int ctrl(char upper_case_letter) { return upper_case_letter - 'A' + 1; }

// The codes of one named key by the modifier held.
struct Forms {
    int plain, shift, ctrl, alt;
};

enum class Modifier { plain, shift, ctrl, alt };

constexpr int form(const Forms& forms, Modifier modifier) {
    switch (modifier) {
        case Modifier::shift: return forms.shift;
        case Modifier::ctrl: return forms.ctrl;
        case Modifier::alt: return forms.alt;
        case Modifier::plain: break;
    }
    return forms.plain;
}

// The named keys.
namespace named {
// clang-format off
//                               plain  Shift  Ctrl  Alt
constexpr Forms up              {5,     5,     397,  408};
constexpr Forms down            {24,    24,    401,  416};
constexpr Forms left            {19,    19,    26,   411};
constexpr Forms right           {4,     4,     2,    413};
constexpr Forms home            {1,     1,     29,   407};
constexpr Forms end             {6,     6,     23,   415};
constexpr Forms page_up         {18,    18,    31,   409};
constexpr Forms page_down       {3,     3,     30,   417};
constexpr Forms insert          {22,    22,    402,  418};
constexpr Forms del             {7,     7,     403,  419};
constexpr Forms enter           {13,    13,    10,   284};
constexpr Forms tab             {9,     271,   404,  421};
constexpr Forms esc             {27,    27,    27,   257};
constexpr Forms backspace       {8,     8,     127,  270};
// The numeric keypad's operators; plain and with Shift they are their characters.
constexpr Forms pad_times       {42,    42,    406,  311};
constexpr Forms pad_plus        {43,    43,    400,  334};
constexpr Forms pad_minus       {45,    45,    398,  330};
constexpr Forms pad_divide      {47,    47,    405,  420};
constexpr Forms f1              {28,    -10,   -20,  -30};
constexpr Forms f2              {-1,    -11,   -21,  -31};
constexpr Forms f3              {-2,    -12,   -22,  -32};
constexpr Forms f4              {-3,    -13,   -23,  -33};
constexpr Forms f5              {-4,    -14,   -24,  -34};
constexpr Forms f6              {-5,    -15,   -25,  -35};
constexpr Forms f7              {-6,    -16,   -26,  -36};
constexpr Forms f8              {-7,    -17,   -27,  -37};
constexpr Forms f9              {-8,    -18,   -28,  -38};
constexpr Forms f10             {-9,    -19,   -29,  -39};
constexpr Forms f11             {-40,   -42,   -44,  -46};
constexpr Forms f12             {-41,   -43,   -45,  -47};
// clang-format on
}  // namespace named

// The codes the program acts on by name.
constexpr int enter = named::enter.plain, tab = named::tab.plain, shift_tab = named::tab.shift, esc = named::esc.plain,
              left = named::left.plain, right = named::right.plain;

// Scan codes of the letter keys A .. Z; Alt+letter is 256 plus the letter's scan code,
// the same with or without Shift: A 286, B 304, C 302, D 288, E 274, F 289, G 290, H 291,
// I 279, J 292, K 293, L 294, M 306, N 305, O 280, P 281, Q 272, R 275, S 287, T 276, U 278,
// V 303, W 273, X 301, Y 277, Z 300.
constexpr int letter_scan_code[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr int alt(char upper_case_letter) { return 256 + letter_scan_code[upper_case_letter - 'A']; }
constexpr int alt_c = alt('C');  // 302: cancels the run
constexpr int alt_d = alt('D');  // 288

// Ctrl+Break, reported through the break flag rather than as a key event.
constexpr int ctrl_break = 256;

// The keys that cancel the run wherever they are read: Ctrl+Break and Alt+C.
constexpr bool cancels(int code) { return code == ctrl_break || code == alt_c; }

// Mouse events. A button's codes by what it did.
struct ButtonForms {
    int pressed, released, double_click;
};
constexpr ButtonForms left_button{1002, 1003, 1006};
constexpr ButtonForms right_button{1004, 1005, 1007};
constexpr int mouse_moved = 1001;
constexpr int left_pressed = left_button.pressed;
constexpr int wheel_forward = 1014;
constexpr int wheel_back = 1015;

// NOLINTEND(readability-identifier-naming)

}  // namespace console::key
