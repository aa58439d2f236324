#include "frame/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "console/writer.h"
#include "frame/error_stream.h"
#include "frame/vm.h"

namespace frame {

namespace {

constexpr const char* kLogName = "vt_out.log";
constexpr const char* kLineEnd = "\r\n";

Text& path_storage() {
    static Text path;
    return path;
}

// `%s` places filled in order; a missing parameter counts as empty text.
Text fill_in(std::string_view format, std::string_view first, std::string_view second) {
    Text out;
    int used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format.substr(i, 2) == "%s") {
            out += used == 0 ? first : used == 1 ? second : std::string_view{};
            ++used;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

Text local_time_stamp() {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y.%m.%d %H:%M:%S", std::localtime(&now));
    return stamp;
}

}  // namespace

void set_program_path(const Text& path) { path_storage() = path; }
const Text& program_path() { return path_storage(); }

const char* unrecoverable_text(unsigned long code) {
    switch (code) {
        case 9000: return "Unrecoverable error %lu: ";
        case 9001: return "Error recovery failure";
        case 9002: return "No ERRORBLOCK() for error";
        case 9003: return "Too many recursive error handler calls";
        case 9012: return "Can't locate the starting procedure: '%s'";
        case 9013: return "No starting procedure";
        default: return nullptr;
    }
}

void unrecoverable_error(unsigned long code, const char* text, std::string_view first, std::string_view second) {
    // Binary mode with explicit CR LF, so the log is the same bytes on every platform.
    std::FILE* log = std::fopen(kLogName, "ab");
    auto to_log = [&](std::string_view bytes) {
        if (log) std::fwrite(bytes.data(), 1, bytes.size(), log);
    };
    to_log("Application Internal Error - " + program_path() + kLineEnd);
    to_log("Terminated at: " + local_time_stamp() + kLineEnd);

    const Text head = "Unrecoverable error " + std::to_string(code) + ": ";
    write_error_stream(kLineEnd + head);
    to_log(head);

    const char* format = text ? text : unrecoverable_text(code);
    const Text message = fill_in(format ? format : "", first, second);
    write_error_stream(message + kLineEnd);
    to_log(message + kLineEnd);

    for (int level = 0; const TraceEntry* entry = machine().trace.at(level); ++level) {
        Text line = Text("Called from ") + entry->name + "(" + std::to_string(entry->statement) + ")";
        if (*entry->module) line += Text(" in ") + entry->module;
        write_error_stream(line + "\n");
        to_log(line + kLineEnd);
    }
    if (log) {
        to_log(Text(72, '-') + kLineEnd);
        std::fclose(log);
    }
    if (console::Writer* writer = machine().writer) {
        machine().writer = nullptr;
        writer->release();
    }
    std::exit(1);
}

}  // namespace frame
