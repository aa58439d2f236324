// Process entry: the command line is read first. A text asked for is printed, a command line
// that is not understood or a directory that cannot be entered is refused, and the preview and
// the undo run without the frame, before anything else happens; otherwise the frame runs the
// renaming run once and ends with its exit status.
#include <cstdlib>

#include "app/arguments.h"
#include "app/command_line.h"
#include "app/directory.h"
#include "app/preview.h"
#include "app/run.h"
#include "app/undo.h"
#include "frame/start/startup.h"

int main(int argc, char** argv) {
    // Whatever comes next, a closed standard stream is not taken by a file opened later, and a
    // message to a broken pipe is a failed write, not the end of the process.
    frame::prepare_process();
    const app::ParsedCommandLine parsed = app::parse_command_line(app::command_line_arguments(argc, argv));
    if (!parsed.request) std::exit(app::refuse_command_line(parsed.complaint));
    const app::Request& request = *parsed.request;
    if (request.action == app::Action::help || request.action == app::Action::version)
        std::exit(app::answer(request.action));
    if (request.directory) {
        const std::string reason = app::enter_directory(*request.directory);
        if (!reason.empty()) std::exit(app::refuse_directory(*request.directory, reason));
    }
    switch (request.action) {
        case app::Action::preview: std::exit(app::preview());
        case app::Action::undo:
        case app::Action::undo_preview: std::exit(app::undo(request));
        default: {
            const int status = frame::run_program(argc, argv, app::MAIN);
            app::warn_if_not_undoable();
            std::exit(status);
        }
    }
}
