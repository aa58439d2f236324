// The compact list: every kind of entry comes back as it was stored, wherever it sits.
#include "core/list.h"

#include <gtest/gtest.h>

#include <string>

#include "core/value.h"

namespace {

using core::List;
using core::Value;

std::string every_byte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

struct EntryCase {
    const char* name;
    Value value;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class ListEntries : public testing::TestWithParam<EntryCase> {};

// Each value between two texts, so that a slot that reads past its own bytes or at the wrong
// place shows.
TEST_P(ListEntries, ComeBackAsStored) {
    List list(3);
    list.set(0, "FOTOS_12_345678.JPG");
    list.set(1, GetParam().value);
    list.set(2, "IMG_0001.JPG");
    EXPECT_EQ(list[0], Value("FOTOS_12_345678.JPG"));
    EXPECT_EQ(list[1], GetParam().value);
    EXPECT_EQ(list[2], Value("IMG_0001.JPG"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, ListEntries,
    testing::Values(EntryCase{"Empty", core::Empty{}}, EntryCase{"EmptyText", Value(core::Text())},
                    EntryCase{"EveryByte", Value(every_byte())},
                    EntryCase{"LongestText", Value(std::string(0xFFFF, 'x'))},
                    EntryCase{"LongerText", Value(std::string(0x10000, 'y'))},
                    EntryCase{"Number", Value(-2.5)}, EntryCase{"Logical", Value(true)},
                    EntryCase{"NestedList", Value(List{"a", 1.0, core::Empty{}})}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST(List, NewListHoldsEmptyEntriesAndAnEmptyTextIsNotOne) {
    List list(2);
    ASSERT_EQ(list.size(), 2u);
    list.set(1, core::Text());
    EXPECT_EQ(list[0], Value(core::Empty{}));
    EXPECT_TRUE(list[1].is_text());
}

TEST(List, EntryStoredOverGivesTheNewValue) {
    List list{"first", 3.0};
    list.set(0, "second, longer than the first");
    list.set(1, "now a text");
    list.set(0, core::Empty{});
    EXPECT_EQ(list, (List{core::Empty{}, "now a text"}));
}

TEST(List, CopiesAreIndependent) {
    List original{"a", "b"};
    List copy = original;
    copy.set(0, "changed");
    copy.push_back("more");
    EXPECT_EQ(original, (List{"a", "b"}));
    EXPECT_EQ(copy, (List{"changed", "b", "more"}));
}

TEST(List, EqualityComparesEntriesNotWhereTheyAreKept) {
    List stored_over{"x", "y"};
    stored_over.set(0, "x");  // the same text, kept at another place
    EXPECT_EQ(stored_over, (List{"x", "y"}));
    EXPECT_NE(stored_over, (List{"x", "y", "z"}));
    EXPECT_NE(stored_over, (List{"x", "Y"}));
}

}  // namespace
