// Raising faults to the failure handler: the answers it gives without a box, the failure
// message, and the unrecoverable errors of a handler that cannot be used.
#include "frame/faults/faults.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/fault.h"
#include "core/machine.h"
#include "core/unrecoverable.h"

namespace {

// The failure handler in force for a test, and the state it touches put back afterwards.
class Handler : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = core::ERRORBLOCK();
        frame::ERRORSYS();
    }
    void TearDown() override {
        core::ERRORBLOCK(previous_);
        core::machine().exit_status = 0;
        core::machine().quit_requested = false;
    }
    core::ErrorBlock previous_;
};

core::Fault fault_of(int gencode, int oscode, bool retry, bool substitute, bool use_default) {
    core::Fault f;
    f.gencode = gencode;
    f.oscode = oscode;
    f.can_retry = retry;
    f.can_substitute = substitute;
    f.can_default = use_default;
    return f;
}

TEST_F(Handler, SilentCasesAnswerWithoutABox) {
    struct Case {
        const char* what;
        core::Fault fault;
        core::Decision::Kind kind;
        core::Value value;
    };
    // clang-format off
    const Case cases[] = {
        {"zero divisor with substitution: 0", fault_of(5, 0, false, true, false), core::Decision::substitute, 0.0},
        {"lock failure with retry: retry", fault_of(41, 0, true, false, false), core::Decision::retry, {}},
        {"open error, sharing violation, default: default", fault_of(21, 32, false, false, true),
         core::Decision::use_default, {}},
        {"append lock failed with default: default", fault_of(40, 0, false, false, true), core::Decision::use_default,
         {}},
    };
    // clang-format on
    for (Case c : cases) {
        const core::Decision d = core::raise(c.fault);
        EXPECT_EQ(d.kind, c.kind) << c.what;
        EXPECT_EQ(d.value, c.value) << c.what;
    }
    EXPECT_TRUE(frame::NETERR());
    EXPECT_FALSE(core::machine().quit_requested);
    EXPECT_EQ(core::machine().trace.depth(), 0);
}

// Without a console nobody can answer the box: Quit, with the report and exit status 1.
TEST_F(Handler, QuitWritesTheReportWithAnOsPart) {
    core::Fault f = core::Fault::bound_error("array access", {});
    f.oscode = 5;
    testing::internal::CaptureStderr();
    const core::Decision d = core::raise(f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\r\nError BASE/1132  Bound error: array access (DOS Error 5)");
    EXPECT_EQ(d.kind, core::Decision::quit);
    EXPECT_EQ(core::machine().exit_status, 1);
}

TEST(FailureMessage, FileNameOrOperation) {
    core::Fault f = core::Fault::argument_error(1081, "+", {});
    EXPECT_EQ(core::ERRORMESSAGE(f), "Error BASE/1081  Argument error: +");
    f.filename = " \t\r\n";  // blank: the operation is shown
    EXPECT_EQ(core::ERRORMESSAGE(f), "Error BASE/1081  Argument error: +");
    f.filename = "A.JPG";
    EXPECT_EQ(core::ERRORMESSAGE(f), "Error BASE/1081  Argument error: A.JPG");
    EXPECT_EQ(core::ERRORMESSAGE(core::Fault::missing_variable("NOME")),
              "Error BASE/1003  Variable does not exist: NOME");
}

// Handlers that cannot be used end the process with an unrecoverable error (status 1).
core::Value answers_a_number(core::Fault&) { return 1.0; }
[[noreturn]] void report_code(unsigned long code, const char*, std::string_view, std::string_view) {
    std::fprintf(stderr, "unrecoverable %lu", code);
    std::exit(1);
}

core::Value raises_again(core::Fault& fault) {
    core::raise(fault);
    return false;
}

struct UnusableHandler {
    core::ErrorBlock block;
    const char* report;
    const char* why;
};

TEST(UnrecoverableFaults, HandlersThatCannotBeUsed) {
    core::Fault f = core::Fault::bound_error("array access", {});
    const UnusableHandler cases[] = {
        {core::ErrorBlock{}, "unrecoverable 9002", "9002: no handler block"},
        {core::ErrorBlock{"(b)TEST", "", answers_a_number}, "unrecoverable 9001",
         "9001: an answer the raise cannot use"},
        {core::ErrorBlock{"(b)TEST", "", raises_again}, "unrecoverable 9003", "9003: handlers nested too deep"},
    };
    for (const UnusableHandler& c : cases) {
        EXPECT_EXIT(
            {
                core::set_unrecoverable_handler(report_code);
                core::ERRORBLOCK(c.block);
                core::raise(f);
            },
            testing::ExitedWithCode(1), c.report)
            << c.why;
    }
}

}  // namespace
