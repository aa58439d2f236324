/*
 * Sets up each way vt_out.log can already be occupied and turns a directory into text that can be
 * compared before and after a run. The table's lambdas capture nothing, so they convert to the
 * plain function pointer in TakenLogName. They expect both directories to exist and the log name
 * to be free, since creating an entry over an existing one fails. Such a failure throws, so a test
 * does not carry on without its entry.
 */
#include "taken_log_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace frame_test {

namespace {

namespace fs = std::filesystem;

std::string log_in(const std::string& dir) { return dir + "/vt_out.log"; }

void write_precious(const std::string& path) { std::ofstream(path) << "precious"; }

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("taking the log name: ") + what);
}

std::string contents_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

const std::vector<TakenLogName>& taken_log_names() {
    // clang-format off
    static const std::vector<TakenLogName> table = {
        {"LinkToAFile",
         [](const std::string& dir, const std::string& outside) {
             write_precious(outside + "/target");
             fs::create_symlink(outside + "/target", log_in(dir));
         }},
        {"DanglingLink",
         [](const std::string& dir, const std::string& outside) {
             // Nothing creates this target, so a run that creates a file through the link adds
             // "created" to the listing of `outside`.
             fs::create_symlink(outside + "/created", log_in(dir));
         }},
        {"LinkToADirectory",
         [](const std::string& dir, const std::string& outside) {
             fs::create_directory_symlink(outside, log_in(dir));
         }},
        {"HardLinkToAFile",
         [](const std::string& dir, const std::string& outside) {
             write_precious(outside + "/target");
             // Both names share one file, so a write through either shows in both listings; the
             // directories must be on one filesystem.
             fs::create_hard_link(outside + "/target", log_in(dir));
         }},
        {"Directory", [](const std::string& dir, const std::string&) { fs::create_directory(log_in(dir)); }},
        {"NamedPipe",
         [](const std::string& dir, const std::string&) { check(mkfifo(log_in(dir).c_str(), 0666) == 0, "mkfifo"); }},
    };
    // clang-format on
    return table;
}

std::string describe_entries(const std::string& dir) {
    std::vector<std::string> lines;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::string line = entry.path().filename().string() + ": ";
        // Does not follow links: otherwise a link would be described as its target, and a dangling
        // one as "other".
        const fs::file_status status = entry.symlink_status();
        switch (status.type()) {
            case fs::file_type::symlink: line += "link to " + fs::read_symlink(entry.path()).string(); break;
            case fs::file_type::regular: line += "file \"" + contents_of(entry.path()) + "\""; break;
            case fs::file_type::directory: line += "directory"; break;
            // Named by kind only, because opening a pipe that has no writer for reading would
            // block.
            case fs::file_type::fifo: line += "pipe"; break;
            default: line += "other"; break;
        }
        lines.push_back(line);
    }
    // Directory iteration order is unspecified, so unsorted listings of an unchanged directory
    // could differ.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace frame_test
