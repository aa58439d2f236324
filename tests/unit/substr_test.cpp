/*
 * Checks cutting text by byte position, first on its own and then as two cuts joined into a new
 * file name. Positions count from 1, and a cut that reaches past the end gives what is there, or
 * an empty text. The last test passes a value that is not text and follows the fault through the
 * error handler to its report and the request to quit. That one changes state shared by the whole
 * process, so it puts back what it found.
 */
#include "app/substr.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/machine.h"
#include "frame/faults/faults.h"

namespace {

using app::SUBSTR;
using core::Value;

struct SubstrCase {
    std::string text;
    double start;
    // Nothing here means the argument is left out, which takes the rest of the text; 0 or a
    // negative number gives an empty text.
    std::optional<double> length;
    std::string expected;
};

TEST(Substr, CutsByBytePositions) {
    // clang-format off
    const SubstrCase cases[] = {
        {"FOTOS_12_345678.JPG", 7, 2, "12"},
        {"FOTOS_12_345678.JPG", 10, 10, "345678.JPG"},
        {"IMG_0001.JPG", 7, 2, "01"},
        {"IMG_0001.JPG", 10, 10, "JPG"},
        {"A.JPG", 7, 2, ""},                // start beyond the end
        {"abcdef", 0, 2, "ab"},              // start 0 counts as 1
        {"abcdef", -2, std::nullopt, "ef"},  // negative start counts from the end
        {"abcdef", -10, 2, "ab"},            // ...and is at least 1
        {"abcdef", 3, std::nullopt, "cdef"},
        {"abcdef", 3, 0, ""},
        {"abcdef", 3, -1, ""},
        {"abcdef", 6, 5, "f"},
        {"abcdef", 7, 1, ""},
        {std::string("a\0b", 3), 2, 2, std::string("\0b", 2)},
        {"FOTOS\xE9" "12X345678.JPG", 7, 2, "12"},  // é is one byte
    };
    // clang-format on
    for (const auto& c : cases) {
        std::optional<Value> length;
        if (c.length) length = Value(*c.length);
        EXPECT_EQ(SUBSTR(c.text, c.start, length).text(), c.expected) << c.text << " " << c.start;
    }
}

TEST(Substr, NewNamesOfTheRun) {
    // The character at position 9 falls between the two cuts and is lost: IMG_0001.JPG gives 01
    // and JPG, without the dot.
    const std::pair<std::string, std::string> cases[] = {
        {"FOTOS_12_345678.JPG", "12345678.JPG"},
        {"IMG_0001.JPG", "01JPG"},
        {"ABCDEFG.JPG", "G.PG"},
        {"A.JPG", ""},
    };
    for (const auto& [old_name, new_name] : cases)
        EXPECT_EQ(core::join(SUBSTR(old_name, 7.0, 2.0), SUBSTR(old_name, 10.0, 10.0)).text(), new_name);
}

TEST(Substr, ArgumentThatIsNotTextRaisesTheArgumentFault) {
    core::Machine& m = core::machine();
    const core::ErrorBlock previous = core::ERRORBLOCK();
    frame::ERRORSYS();
    testing::internal::CaptureStderr();
    {
        // The block ends the caller's activation before the trace depth is compared with 0.
        core::Activation caller("MAIN", "fotoren");
        caller.at(59);
        EXPECT_THROW(SUBSTR(core::Empty{}, 7.0, 2.0), core::Quitting);
    }
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report,
              "\r\nError BASE/1110  Argument error: SUBSTR\r\nCalled from SUBSTR(0)  \r\nCalled from MAIN(59)  ");
    EXPECT_EQ(m.exit_status, 1);
    EXPECT_TRUE(m.quit_requested);
    EXPECT_EQ(m.trace.depth(), 0);
    // The machine outlives this test, so a status left set would be seen by later ones.
    m.exit_status = 0;
    m.quit_requested = false;
    core::ERRORBLOCK(previous);
}

}  // namespace
