// fault_program.exe MODE: the frame around a run that meets a fault, for the failure box under
// Wine. The directory changes between two listings at exact elementary operations, through the
// key poll's place in the frame (keys still reach the box through its waiting key read):
//   gain   the run, with a file created after the first listing (bound fault at statement 46)
//   lose   the run, with a file removed after the first listing and another created after the
//          second (substring fault at statement 59)
//   missing-variable  a named value found only at the third look (Quit and Retry)
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/run.h"
#include "core/machine.h"
#include "frame/start/startup.h"
#include "programs/missing_variable.h"

namespace {

// Operations of the run before the marker of statement 36 (after the first listing), and
// between it and the marker of statement 37 (after the second).
constexpr std::int32_t kToSecondListing = 25, kToThirdListing = 6;

const char* mode = "";
int changes = 0;

void create(const char* name) { std::ofstream(name) << name; }

void change_directory() {
    ++changes;
    const bool gain = std::strcmp(mode, "gain") == 0;
    if (changes == 1) {
        if (gain)
            create("CCCCCC56X345678.JPG");
        else
            DeleteFileA("BBBBBB34X345678.JPG");
        core::machine().until_poll = kToThirdListing;
    } else if (changes == 2 && !gain) {
        create("DDDDDD78X345678.JPG");
    }
}

core::Value racing_run(const core::List& arguments) {
    core::machine().key_poll = change_directory;
    core::machine().until_poll = kToSecondListing;
    return app::MAIN(arguments);
}

core::Value missing_variable(const core::List&) { return test_programs::read_missing_variable("fault_program"); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    mode = argv[1];
    frame::StartRoutine start = std::strcmp(mode, "missing-variable") == 0 ? missing_variable : racing_run;
    std::exit(frame::run_program(argc, argv, start));
}
