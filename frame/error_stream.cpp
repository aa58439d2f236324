/*
 * Sends bytes to standard error inside the active console writer's stream bracket, or directly
 * when there is no writer; empty input leaves both untouched.
 */
#include "frame/error_stream.h"

#include "console/screen/device.h"
#include "frame/console_session.h"

namespace frame {

void write_error_stream(std::string_view bytes) {
    if (bytes.empty()) return;
    console::Writer* writer = active_writer();
    if (writer) writer->begin_stream();
    console::write_standard_error(bytes);
    if (writer) writer->end_stream();
}

}  // namespace frame
