/*
 * Copies memory that may be unmapped by sending it through a pipe, since the kernel answers a bad
 * address with a failed or short call where a direct load would fault. Each operation has to leave
 * the pipe empty, or leftover bytes would be taken for the next result.
 */
#include "frame/crash/memory_probe_linux.h"

#include <fcntl.h>
#include <unistd.h>

namespace frame {

MemoryProbe::MemoryProbe() {
    // With both ends at -1, read() and writable() return false and the destructor closes nothing.
    if (pipe2(pipe_, O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
}

MemoryProbe::~MemoryProbe() {
    if (pipe_[0] >= 0) close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
}

bool MemoryProbe::read(std::uint64_t address, void* out, std::size_t size) {
    if (pipe_[1] < 0) return false;
    ssize_t sent = ::write(pipe_[1], reinterpret_cast<const void*>(address), size);
    if (sent != static_cast<ssize_t>(size)) {
        // If 5 of 8 bytes went in before an unreadable page, those 5 are removed here.
        if (sent > 0) drain(static_cast<std::size_t>(sent));
        return false;
    }
    return ::read(pipe_[0], out, size) == static_cast<ssize_t>(size);
}

// The word goes through the pipe and back into its own place: the kernel refuses the copy
// back when the page cannot be written.
bool MemoryProbe::writable(std::uint64_t address) {
    std::uint64_t word;
    if (!read(address, &word, sizeof word)) return false;
    if (::write(pipe_[1], &word, sizeof word) != static_cast<ssize_t>(sizeof word)) return false;
    ssize_t back = ::read(pipe_[0], reinterpret_cast<void*>(address), sizeof word);
    if (back == static_cast<ssize_t>(sizeof word)) return true;
    drain(sizeof word - static_cast<std::size_t>(back > 0 ? back : 0));
    return false;
}

void MemoryProbe::drain(std::size_t size) {
    char scrap[64];
    while (size > 0) {
        ssize_t n = ::read(pipe_[0], scrap, size < sizeof scrap ? size : sizeof scrap);
        if (n <= 0) return;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace frame
