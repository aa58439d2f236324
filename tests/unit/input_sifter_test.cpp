// The input a hand-back finds: mouse reports of every encoding and the cursor reports still owed
// are taken out; keys, whatever they look like, are kept in order for the shell.
#include "console/terminal/input_sifter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SiftCase {
    const char* name;
    int answers_due;
    std::string input;
    std::string kept;
    int answers_left;
};

void PrintTo(const SiftCase& c, std::ostream* os) { *os << c.name; }

class InputSifterCases : public testing::TestWithParam<SiftCase> {};

// Whole, and one byte at a time: the input may come in any pieces.
TEST_P(InputSifterCases, DropsReportsAndKeepsKeys) {
    const SiftCase& c = GetParam();
    console::InputSifter whole(c.answers_due);
    whole.take(c.input);
    whole.end();
    EXPECT_EQ(whole.kept(), c.kept);
    EXPECT_EQ(whole.answers_due(), c.answers_left);

    console::InputSifter split(c.answers_due);
    for (char byte : c.input) split.take(std::string(1, byte));
    split.end();
    EXPECT_EQ(split.kept(), c.kept);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Input, InputSifterCases,
    testing::Values(SiftCase{"KeysOnly", 0, "ls -l\r", "ls -l\r", 0},
                    SiftCase{"SgrPressAndRelease", 0, "\x1b[<0;12;5M\x1b[<0;12;5m", "", 0},
                    SiftCase{"SgrAmongKeys", 0, "l\x1b[<2;1;1Ms\x1b[<64;80;24M\r", "ls\r", 0},
                    SiftCase{"RxvtReport", 0, "\x1b[32;10;5Mx", "x", 0},
                    // The older report's three bytes are raw: 'R' among them is no cursor report.
                    SiftCase{"OlderReportWithRawBytes", 1, "\x1b[M R!x", "x", 1},
                    SiftCase{"OwedAnswer", 1, "a\x1b[24;1Rb", "ab", 0},
                    // Ctrl+F3 in terminals that send it so, when no answer is owed.
                    SiftCase{"NothingOwedKeepsTheSameBytes", 0, "\x1b[1;5R", "\x1b[1;5R", 0},
                    SiftCase{"TwoAnswersOwedOneCame", 2, "\x1b[3;7R", "", 1},
                    SiftCase{"KeySequencesStayWhole", 0, "\x1b[A\x1b[2;5~\x1bOP\x1b" "c\x1b[1;5A",
                             "\x1b[A\x1b[2;5~\x1bOP\x1b" "c\x1b[1;5A", 0},
                    SiftCase{"EscapeThenReport", 0, "\x1b\x1b[<0;1;1M", "\x1b", 0},
                    SiftCase{"CutOffSequenceIsKept", 0, "\x1b[<0;1", "\x1b[<0;1", 0},
                    SiftCase{"OverlongParametersAreKept", 0, "\x1b[" + std::string(40, '1') + "M",
                             "\x1b[" + std::string(40, '1') + "M", 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST(InputSifter, KeepsABoundedAmount) {
    console::InputSifter sifter(0);
    sifter.take(std::string(console::InputSifter::kMostKept + 10, 'k'));
    sifter.end();
    EXPECT_EQ(sifter.kept().size(), console::InputSifter::kMostKept);
}

TEST(InputSifter, ReportCutOffIsWaitedFor) {
    console::InputSifter sifter(0);
    sifter.take("\x1b[<0;3");
    EXPECT_TRUE(sifter.inside_report());
    sifter.take(";4M");
    EXPECT_FALSE(sifter.inside_report());
    sifter.end();
    EXPECT_EQ(sifter.kept(), "");
}

}  // namespace
