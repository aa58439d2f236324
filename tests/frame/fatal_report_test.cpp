// The unrecoverable-error report as written to its two outputs, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/machine.h"
#include "frame/crash/report.h"

namespace {

// Both strings grow in the order of the writes, so a test compares the complete text however many
// pieces it came in.
struct RecordedOutput final : frame::ReportOutput {
    std::string error_stream, log;
    void to_error_stream(std::string_view bytes) override { error_stream += bytes; }
    void to_log(std::string_view bytes) override { log += bytes; }
};

constexpr frame::TimeStamp kNow{2024, 1, 2, 3, 4, 5};
const std::string kHyphens(72, '-');

class FatalReport : public testing::Test {
protected:
    void SetUp() override { frame::set_program_path("/opt/fotoren/fotoren"); }

    // The time is fixed, which makes the bytes repeatable. The call trace is no parameter: it
    // comes from the activations that the calling test holds alive during this call.
    RecordedOutput report(unsigned long code, const char* text, std::string_view first = {},
                          std::string_view second = {}) {
        RecordedOutput out;
        frame::write_crash_report(out, kNow, code, text, first, second);
        return out;
    }
};

TEST_F(FatalReport, WritesBothOutputsWithTheirOwnLineEnds) {
    core::Activation routine("MAIN", "fotoren");
    routine.at(59);
    // Declared last, this is the innermost call and is listed first. Without a call of at() its
    // statement reads 0, and its empty module leaves out the "in" part.
    core::Activation builtin("SUBSTR", "");

    RecordedOutput out = report(10001, "Can't allocate console");

    EXPECT_EQ(out.error_stream,
              "\r\nUnrecoverable error 10001: Can't allocate console\r\n"
              "Called from SUBSTR(0)\n"
              "Called from MAIN(59) in fotoren\n");
    EXPECT_EQ(out.log,
              "Application Internal Error - /opt/fotoren/fotoren\r\n"
              "Terminated at: 2024.01.02 03:04:05\r\n"
              "Unrecoverable error 10001: Can't allocate console\r\n"
              "Called from SUBSTR(0)\r\n"
              "Called from MAIN(59) in fotoren\r\n" +
                  kHyphens + "\r\n");
}

struct MessageCase {
    unsigned long code;
    const char* text;
    const char* first;
    const char* second;
    const char* message;
};

// GoogleTest shows a failing case by its code through this, instead of dumping the bytes of the
// struct.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.code; }

class FatalReportMessage : public FatalReport, public testing::WithParamInterface<MessageCase> {};

TEST_P(FatalReportMessage, FillsTheTextOrTheCodesOwn) {
    const MessageCase& c = GetParam();
    // No activation is alive here, so nothing may follow the message line. The two parameters
    // become string views and must not be null; only the text may be, which selects the code's
    // own.
    RecordedOutput out = report(c.code, c.text, c.first, c.second);
    EXPECT_EQ(out.error_stream, "\r\nUnrecoverable error " + std::to_string(c.code) + ": " + c.message + "\r\n");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, FatalReportMessage,
    testing::Values(MessageCase{9001, nullptr, "", "", "Error recovery failure"},
                    MessageCase{9002, nullptr, "", "", "No ERRORBLOCK() for error"},
                    MessageCase{9003, nullptr, "", "", "Too many recursive error handler calls"},
                    MessageCase{9012, nullptr, "MAIN", "", "Can't locate the starting procedure: 'MAIN'"},
                    MessageCase{9013, nullptr, "", "", "No starting procedure"},
                    MessageCase{9020, nullptr, "ignored", "", ""},  // a code without a text
                    MessageCase{6005, "Exception error: %s", "dump", "", "Exception error: dump"},
                    // Places beyond the two parameters stay empty; a lone % is kept.
                    MessageCase{9999, "%s+%s=%s 100%", "a", "b", "a+b= 100%"}),
    [](const auto& param_info) { return "Code" + std::to_string(param_info.param.code); });
// clang-format on

TEST_F(FatalReport, LogTurnsEveryLineFeedOfTheMessageIntoCrLf) {
    RecordedOutput out = report(6005, "Exception error: %s", "\n\n    Exception Code:0000000B\n");
    // The message's line feeds reach the error stream unchanged; the last one is followed by the
    // CR LF that ends the message line.
    EXPECT_EQ(out.error_stream, "\r\nUnrecoverable error 6005: Exception error: \n\n    Exception Code:0000000B\n\r\n");
    EXPECT_NE(out.log.find("Unrecoverable error 6005: Exception error: \r\n\r\n    Exception Code:0000000B\r\n\r\n"),
              std::string::npos);
}

TEST_F(FatalReport, CutsTheMessageAndTraceLinesToTheirBuffers) {
    const std::string long_name(300, 'N');
    core::Activation routine(long_name.c_str(), "fotoren");

    RecordedOutput out = report(6005, "%s", std::string(9000, 'x'));

    const std::string head = "\r\nUnrecoverable error 6005: ";
    // The limit counts the message alone: 8191 of the 9000 characters remain, with the head before
    // them and the CR LF still after them.
    const std::string message(8191, 'x');
    // "Called from " takes 12 of the 157 characters, so 145 of the 300 letters remain and the
    // statement and module are cut off. The line feed is added after the cut.
    const std::string trace_line = ("Called from " + long_name).substr(0, 157);
    EXPECT_EQ(out.error_stream, head + message + "\r\n" + trace_line + "\n");
}

}  // namespace
