/*
 * Both writers loop over write(), dropping from the view what each call took; the second also
 * polls for room until a deadline.
 */
#include "core/posix_write.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace core {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

long long now_ms() {
    // The monotonic clock keeps the deadline from shifting when the system time is set.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

bool write_all_within(int fd, std::string_view bytes, int patience_ms) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const long long deadline = now_ms() + patience_ms;
    bool written = true;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Worked out afresh each round: with 500 ms allowed and 300 gone, poll() waits at most
        // 200.
        const long long left = deadline - now_ms();
        pollfd pfd{fd, POLLOUT, 0};
        if ((n < 0 && errno != EAGAIN) || left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            written = false;
            break;
        }
    }
    // The flags belong to the open file description, which other processes may share, so success
    // and failure both pass through here.
    fcntl(fd, F_SETFL, flags);
    return written;
}

}  // namespace core
