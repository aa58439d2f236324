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
#pragma once

namespace console::key {

constexpr int none = 0;

// Ctrl+A .. Ctrl+Z are 1 .. 26 (some of them also stand for the keys below).
constexpr int ctrl(char upper_case_letter) { return upper_case_letter - 'A' + 1; }

//                            plain          Shift              Ctrl                 Alt
constexpr int up = 5,         shift_up = 5,         ctrl_up = 397,        alt_up = 408;
constexpr int down = 24,      shift_down = 24,      ctrl_down = 401,      alt_down = 416;
constexpr int left = 19,      shift_left = 19,      ctrl_left = 26,       alt_left = 411;
constexpr int right = 4,      shift_right = 4,      ctrl_right = 2,       alt_right = 413;
constexpr int home = 1,       shift_home = 1,       ctrl_home = 29,       alt_home = 407;
constexpr int end = 6,        shift_end = 6,        ctrl_end = 23,        alt_end = 415;
constexpr int page_up = 18,   shift_page_up = 18,   ctrl_page_up = 31,    alt_page_up = 409;
constexpr int page_down = 3,  shift_page_down = 3,  ctrl_page_down = 30,  alt_page_down = 417;
constexpr int insert = 22,    shift_insert = 22,    ctrl_insert = 402,    alt_insert = 418;
constexpr int del = 7,        shift_del = 7,        ctrl_del = 403,       alt_del = 419;
constexpr int enter = 13,     shift_enter = 13,     ctrl_enter = 10,      alt_enter = 284;
constexpr int tab = 9,        shift_tab = 271,      ctrl_tab = 404,       alt_tab = 421;
constexpr int esc = 27,       shift_esc = 27,       ctrl_esc = 27,        alt_esc = 257;
constexpr int backspace = 8,  shift_backspace = 8,  ctrl_backspace = 127, alt_backspace = 270;
// The numeric keypad's operators; plain and with Shift they are their characters.
constexpr int pad_times = 42, shift_pad_times = 42, ctrl_pad_times = 406, alt_pad_times = 311;
constexpr int pad_plus = 43,  shift_pad_plus = 43,  ctrl_pad_plus = 400,  alt_pad_plus = 334;
constexpr int pad_minus = 45, shift_pad_minus = 45, ctrl_pad_minus = 398, alt_pad_minus = 330;
constexpr int pad_divide = 47, shift_pad_divide = 47, ctrl_pad_divide = 405, alt_pad_divide = 420;

// Function keys F1 .. F12 (index 0 is F1).
constexpr int function[12] = {28, -1, -2, -3, -4, -5, -6, -7, -8, -9, -40, -41};
constexpr int shift_function[12] = {-10, -11, -12, -13, -14, -15, -16, -17, -18, -19, -42, -43};
constexpr int ctrl_function[12] = {-20, -21, -22, -23, -24, -25, -26, -27, -28, -29, -44, -45};
constexpr int alt_function[12] = {-30, -31, -32, -33, -34, -35, -36, -37, -38, -39, -46, -47};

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

// Mouse events.
constexpr int mouse_moved = 1001;
constexpr int left_pressed = 1002;
constexpr int left_released = 1003;
constexpr int right_pressed = 1004;
constexpr int right_released = 1005;
constexpr int left_double_click = 1006;
constexpr int right_double_click = 1007;
constexpr int wheel_forward = 1014;
constexpr int wheel_back = 1015;

// The forms of one key by the modifiers held.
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

constexpr Forms up_forms{up, shift_up, ctrl_up, alt_up};
constexpr Forms down_forms{down, shift_down, ctrl_down, alt_down};
constexpr Forms left_forms{left, shift_left, ctrl_left, alt_left};
constexpr Forms right_forms{right, shift_right, ctrl_right, alt_right};
constexpr Forms home_forms{home, shift_home, ctrl_home, alt_home};
constexpr Forms end_forms{end, shift_end, ctrl_end, alt_end};
constexpr Forms page_up_forms{page_up, shift_page_up, ctrl_page_up, alt_page_up};
constexpr Forms page_down_forms{page_down, shift_page_down, ctrl_page_down, alt_page_down};
constexpr Forms insert_forms{insert, shift_insert, ctrl_insert, alt_insert};
constexpr Forms del_forms{del, shift_del, ctrl_del, alt_del};
constexpr Forms enter_forms{enter, shift_enter, ctrl_enter, alt_enter};
constexpr Forms tab_forms{tab, shift_tab, ctrl_tab, alt_tab};
constexpr Forms esc_forms{esc, shift_esc, ctrl_esc, alt_esc};
constexpr Forms backspace_forms{backspace, shift_backspace, ctrl_backspace, alt_backspace};
constexpr Forms pad_times_forms{pad_times, shift_pad_times, ctrl_pad_times, alt_pad_times};
constexpr Forms pad_plus_forms{pad_plus, shift_pad_plus, ctrl_pad_plus, alt_pad_plus};
constexpr Forms pad_minus_forms{pad_minus, shift_pad_minus, ctrl_pad_minus, alt_pad_minus};
constexpr Forms pad_divide_forms{pad_divide, shift_pad_divide, ctrl_pad_divide, alt_pad_divide};

// Forms of F1 .. F12, `number` from 1.
constexpr Forms function_forms(int number) {
    int i = number - 1;
    return Forms{function[i], shift_function[i], ctrl_function[i], alt_function[i]};
}

}  // namespace console::key
