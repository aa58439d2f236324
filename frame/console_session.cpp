/*
 * Opens the console device, wraps it in the single writer held here and hands that writer to
 * print_to. Release goes in the opposite order, withdrawing the writer from print_to before it is
 * released.
 */
#include "frame/console_session.h"

#include <memory>

#include "console/screen/print.h"
#include "core/unrecoverable.h"

namespace frame {

namespace {
std::unique_ptr<console::Writer> writer;
}  // namespace

void start_console_writer() {
    console::OpenError error = console::OpenError::none;
    std::unique_ptr<console::Device> device = console::open_console_device(error);
    switch (error) {
        case console::OpenError::no_console: core::unrecoverable_error(10001, "Can't allocate console");
        case console::OpenError::no_output: core::unrecoverable_error(10001, "Can't allocate console (output)");
        case console::OpenError::no_input: core::unrecoverable_error(10001, "Can't allocate console (input)");
        case console::OpenError::none: break;
    }
    writer = std::make_unique<console::Writer>(std::move(device));
    console::print_to(writer.get());
}

void release_console_writer() {
    console::print_to(nullptr);
    // Emptying the global before release() runs makes active_writer() return null from here on,
    // and a second call finds nothing to release.
    std::unique_ptr<console::Writer> released = std::move(writer);
    if (released) released->release();
}

console::Writer* active_writer() { return writer.get(); }

}  // namespace frame
