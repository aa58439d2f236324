#include "frame/keyboard/type_ahead.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/key_codes.h"

namespace {

using frame::TypeAhead;
constexpr int kMove = console::key::mouse_moved;

std::vector<int> take_all(TypeAhead& keys) {
    std::vector<int> codes;
    while (std::optional<console::KeyEvent> key = keys.take()) codes.push_back(key->code);
    return codes;
}

std::vector<int> range(int first, int last) {
    std::vector<int> codes;
    for (int code = first; code <= last; ++code) codes.push_back(code);
    return codes;
}

TEST(TypeAhead, HandsOutKeysInTheOrderStored) {
    TypeAhead keys;
    EXPECT_EQ(keys.take(), std::nullopt);
    keys.store({13});
    keys.store({-1});
    keys.store({302});
    EXPECT_EQ(take_all(keys), (std::vector<int>{13, -1, 302}));
}

TEST(TypeAhead, KeepsOrderAcrossTheEndOfTheRing) {
    TypeAhead keys;
    std::vector<int> taken;
    for (int code = 1; code <= 3 * static_cast<int>(TypeAhead::kSlots); ++code) {
        keys.store({code});
        if (code % 3 == 0)
            for (int key : take_all(keys)) taken.push_back(key);
    }
    EXPECT_EQ(taken, range(1, 3 * TypeAhead::kSlots));
}

TEST(TypeAhead, FullRingKeepsFortyNineKeysAndLastOneReplacesTheOneBeforeIt) {
    TypeAhead keys;
    for (int code = 1; code <= 49; ++code) keys.store({code});
    keys.store({50});  // into the one slot that cannot be read while 49 are unread
    keys.store({51});  // replaces 50
    EXPECT_EQ(keys.take(), (console::KeyEvent{1}));
    keys.store({52});  // replaces 51, and now there is room to read it
    keys.store({53});  // full again: not readable
    std::vector<int> expected = range(2, 49);
    expected.push_back(52);
    EXPECT_EQ(take_all(keys), expected);
}

TEST(TypeAhead, MouseMovesInARowAreStoredOnceWhileUnread) {
    TypeAhead keys;
    keys.store({kMove});
    keys.store({kMove});
    keys.store({'a'});
    keys.store({kMove});
    keys.store({kMove});
    EXPECT_EQ(take_all(keys), (std::vector<int>{kMove, 'a', kMove}));
    // Once read, a move is stored again even though the last one stored was a move.
    keys.store({kMove});
    EXPECT_EQ(take_all(keys), (std::vector<int>{kMove}));
}

// A click waiting behind later mouse moves is handed out where it was made.
TEST(TypeAhead, KeysKeepTheirMousePositions) {
    TypeAhead keys;
    keys.store({console::key::left_pressed, console::Point{2, 3}});
    keys.store({kMove, console::Point{5, 5}});
    keys.store({'a'});
    EXPECT_EQ(keys.take(), (console::KeyEvent{console::key::left_pressed, console::Point{2, 3}}));
    EXPECT_EQ(keys.take(), (console::KeyEvent{kMove, console::Point{5, 5}}));
    EXPECT_EQ(keys.take(), (console::KeyEvent{'a'}));
}

}  // namespace
