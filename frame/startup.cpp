#include "frame/startup.h"

#include <memory>

#include "console/device.h"
#include "console/writer.h"
#include "frame/fatal.h"
#include "frame/faults.h"
#include "frame/vm.h"

namespace frame {

namespace {

void start_console_writer() {
    console::OpenError error = console::OpenError::none;
    std::unique_ptr<console::Device> device = console::open_console_device(error);
    switch (error) {
        case console::OpenError::no_console: unrecoverable_error(10001, "Can't allocate console");
        case console::OpenError::no_output: unrecoverable_error(10001, "Can't allocate console (output)");
        case console::OpenError::no_input: unrecoverable_error(10001, "Can't allocate console (input)");
        case console::OpenError::none: break;
    }
    machine().writer = new console::Writer(std::move(device));
}

// The frame's own routine between writer start and the start routine: the first code that
// counts operations, and where the failure handler is installed (today the faults module's
// handler is built in, so the step only marks its place on the call trace).
void run_start_up_step() {
    Activation step("STARTUP", kFrameModule);
    step.at(0);
}

void release_console_writer() {
    std::unique_ptr<console::Writer> writer(machine().writer);
    machine().writer = nullptr;
    if (writer) writer->release();
}

}  // namespace

int run_program(int argc, char** argv, StartRoutine start) {
    set_program_path(executable_path(argc > 0 ? argv[0] : ""));
    install_crash_handler();
    start_console_writer();

    List arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Text(argv[i]));
    try {
        run_start_up_step();
        start(arguments);
    } catch (const Quitting&) {
        // The quit request unwound the run; the normal exit sequence follows.
    }
    release_console_writer();
    return machine().exit_status;
}

}  // namespace frame
