#include "frame/start/startup.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "files/names_linux.h"
#include "frame/keyboard/signals_linux.h"

namespace frame {

// A write to a closed pipe fails with EPIPE instead of ending the process, so a report to a
// standard error nobody reads is a failed write; an inherited ignore stays. Descriptors 0 to 2
// are opened on /dev/null where closed, so no file opened later can stand in for a standard
// stream (the failure log taking descriptor 2 would get the report twice).
void prepare_process() {
    ignore_broken_pipe();
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDWR);  // the lowest free descriptor: this one
        if (null > fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

core::Text executable_path(const char* argv0) {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return files::decode_name(n > 0 ? std::string_view(buffer, static_cast<std::size_t>(n)) : argv0);
}

}  // namespace frame
