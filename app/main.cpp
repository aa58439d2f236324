// Process entry: a request for help or the version is answered before anything else happens;
// otherwise the frame runs the renaming run once and ends with its exit status.
#include <cstdlib>

#include "app/command_line.h"
#include "app/run.h"
#include "frame/startup.h"

int main(int argc, char** argv) {
    const app::Request request = app::request_of(argc, argv);
    if (request != app::Request::run) std::exit(app::answer(request));
    std::exit(frame::run_program(argc, argv, app::MAIN));
}
