#include "frame/crash/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/posix_write.h"
#include "frame/crash/report.h"

namespace frame {

FailureLogFile::FailureLogFile() {
    // O_NOFOLLOW refuses a link; O_NONBLOCK keeps a pipe of that name from holding the report up.
    const int fd =
        open(kFailureLogName, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return;
    struct stat st;
    // A second name (a hard link) may lie anywhere; only a file of this name alone is written.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        close(fd);
        return;
    }
    handle_ = fd;
}

FailureLogFile::~FailureLogFile() {
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

void FailureLogFile::write(std::string_view bytes) {
    if (handle_ >= 0) core::write_all(static_cast<int>(handle_), bytes);
}

}  // namespace frame
