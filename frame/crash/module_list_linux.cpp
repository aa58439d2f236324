/*
 * Turns the kernel's text list of this process's mappings into one line for each run of mappings
 * of the same file. The reading loop cuts the list at line feeds and hands complete lines to a
 * collector, which widens the open module while the path stays the same and writes it out when
 * another path begins. The last module is written only by the finish() after the loop. The working
 * buffers have fixed sizes and live on the stack.
 */
#include "frame/crash/module_list_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

#include "frame/crash/dump.h"

namespace frame {

namespace {

constexpr std::size_t kPathCapacity = 4096;

// Takes the digits off the front of the caller's view and stops at the first other character:
// "1f-20" gives 31 and leaves "-20". Without a digit the result is 0 and the view is unchanged.
std::uint64_t parse_hex(std::string_view& text) {
    std::uint64_t value = 0;
    while (!text.empty()) {
        char c = text.front();
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        text.remove_prefix(1);
    }
    return value;
}

void skip_field(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.front() != ' ') text.remove_prefix(1);
}

// Consecutive mappings of one file make one module.
class ModuleCollector {
public:
    explicit ModuleCollector(TextBuffer& out) : out_(out) {}

    // One line of the maps file: "start-end perms offset dev inode   path".
    void take(std::string_view line) {
        std::uint64_t start = parse_hex(line);
        if (line.empty() || line.front() != '-') return;
        line.remove_prefix(1);
        std::uint64_t end = parse_hex(line);
        // Passes over perms, offset, dev and inode; the padding before the path is left for the
        // next loop.
        for (int field = 0; field < 4; ++field) skip_field(line);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.empty() || line.front() != '/') return;  // anonymous memory, stack, heap, vdso
        if (line == current()) {
            // The start stays, so gaps count as part of the module: 1000-2000 and 3000-5000 (hex)
            // of one file give start 1000 and size 4000.
            end_ = end;
            return;
        }
        finish();
        path_size_ = line.size() < kPathCapacity ? line.size() : kPathCapacity;
        // The path is copied because the line points into the read buffer, which the next read
        // overwrites.
        for (std::size_t i = 0; i < path_size_; ++i) path_[i] = line[i];
        start_ = start;
        end_ = end;
    }

    void finish() {
        // An empty path means that no module is open, as before the first file or when none was
        // found.
        if (path_size_ == 0) return;
        append_module(out_, start_, end_ - start_, current());
        path_size_ = 0;
    }

private:
    std::string_view current() const { return std::string_view(path_, path_size_); }

    TextBuffer& out_;
    char path_[kPathCapacity];
    std::size_t path_size_ = 0;
    std::uint64_t start_ = 0, end_ = 0;
};

}  // namespace

void append_module_list(TextBuffer& out) {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ModuleCollector modules(out);
    char buffer[kPathCapacity + 256];
    std::size_t held = 0;
    bool skipping = false;  // inside a line too long for the buffer
    for (;;) {
        // There is room for at least one byte here, since a full buffer without a line feed is
        // emptied below; a read of size 0 would look like the end of the file.
        ssize_t n = read(fd, buffer + held, sizeof buffer - held);
        if (n <= 0) break;
        held += static_cast<std::size_t>(n);
        std::size_t begin = 0;
        for (std::size_t i = 0; i < held; ++i) {
            if (buffer[i] != '\n') continue;
            if (!skipping) modules.take(std::string_view(buffer + begin, i - begin));
            skipping = false;
            begin = i + 1;
        }
        // A full buffer without a line feed is dropped, and so is the rest of that line up to its
        // line feed.
        if (begin == 0 && held == sizeof buffer) {
            skipping = true;
            held = 0;
            continue;
        }
        // The unfinished line moves to the front; copying upwards is right for the overlap, as the
        // target lies below the source.
        for (std::size_t i = begin; i < held; ++i) buffer[i - begin] = buffer[i];
        held -= begin;
    }
    close(fd);
    modules.finish();
}

}  // namespace frame
