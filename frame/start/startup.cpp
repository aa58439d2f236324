#include "frame/start/startup.h"

#include <new>

#include "core/machine.h"
#include "core/unrecoverable.h"
#include "frame/crash/exit.h"
#include "frame/crash/handler.h"
#include "frame/crash/report.h"
#include "frame/faults/faults.h"
#include "frame/keyboard/keyboard.h"
#include "frame/session/console_session.h"

namespace frame {

namespace {

// Memory that cannot be had ends the program with a report, the call trace still intact.
void on_allocation_failure() { core::unrecoverable_error(kOutOfMemory); }

constexpr std::size_t kMaxProgramPath = 259;

// The frame's own routine between writer start and the start routine: the first code that
// counts elementary operations (eight, the last of them the call that puts the failure handler
// in force), so the process's first key poll falls on its first operation.
void run_start_up_step() {
    core::Activation step("STARTUP", kFrameModule);
    core::operations(7);
    core::operations(1);
    ERRORSYS();
}

}  // namespace

int run_program(int argc, char** argv, StartRoutine start) {
    prepare_process();
    core::Text path = executable_path(argc > 0 ? argv[0] : "");
    if (path.size() > kMaxProgramPath) path.resize(kMaxProgramPath);
    set_program_path(path);
    install_crash_handler();
    install_crash_report();
    std::set_new_handler(on_allocation_failure);
    start_keyboard();
    start_console_writer();

    core::List arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(core::Text(argv[i]));
    try {
        run_start_up_step();
        start(arguments);
    } catch (const core::Quitting&) {
        // The quit request unwound the run; the normal exit sequence follows.
    }
    release_console_writer();
    stop_keyboard();
    return core::machine().exit_status;
}

}  // namespace frame
