// Rename on Linux: renameat2 with RENAME_NOREPLACE; where the file system refuses the flag,
// a hard link to the new name and then removal of the old one; where it refuses links too, the
// new name reserved by an empty placeholder made with O_CREAT|O_EXCL and a rename over that.
// None of them replaces an entry that was there before. The placeholder has no permissions at
// all, which tells it from an empty file of the user's should the process die before the rename
// over it.
#include "files/rename.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "files/file_error.h"
#include "files/names_linux.h"

namespace files {

namespace {

// errno -> file error code, in the numbering of the Windows error numbers.
int file_error_from_errno(int error) {
    switch (error) {
        case EEXIST:
        case ENOTEMPTY:
        case EACCES:
        case EPERM:
        case EISDIR: return kAccessDenied;
        case ENOENT: return kFileNotFound;
        case ENOTDIR:
        case ELOOP: return kPathNotFound;
        case EXDEV: return kNotSameDevice;
        case EROFS: return kWriteProtected;
        case EBUSY:
        case ETXTBSY: return kSharingViolation;
        case EINVAL: return kInvalidParameter;
        case ENOSPC:
        case EDQUOT: return kDiskFull;
        case ENAMETOOLONG: return kNameTooLong;
        default: return kGeneralFailure;
    }
}

// 0, or the errno of the failure; on failure both names are as they were.
int link_then_unlink(const char* from, const char* to) {
    if (link(from, to) != 0) return errno;
    if (unlink(from) != 0) {
        int error = errno;
        unlink(to);
        return error;
    }
    return 0;
}

// What a file system without hard links (or one that refuses them for this file) answers.
bool links_refused(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

// 0, or the errno of the failure. The only entry the rename may replace is the placeholder just
// made; if the rename fails, the placeholder goes again.
int rename_over_placeholder(const char* from, const char* to) {
    const int placeholder = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0);
    if (placeholder < 0) return errno;
    close(placeholder);
    if (rename(from, to) != 0) {
        int error = errno;
        unlink(to);
        return error;
    }
    return 0;
}

// The name of `text` as the file system takes it, up to its first zero byte: ASCII text is its
// own name, any other is encoded into `encoded`.
const char* file_name(const core::Text& text, std::string& encoded) {
    if (is_ascii(text)) return text.c_str();
    encoded = encode_name(text);
    return encoded.c_str();
}

}  // namespace

int rename_entry(const core::Text& from, const core::Text& to) {
    std::string encoded_from, encoded_to;
    const char* old_name = file_name(from, encoded_from);
    const char* new_name = file_name(to, encoded_to);
    if (renameat2(AT_FDCWD, old_name, AT_FDCWD, new_name, RENAME_NOREPLACE) == 0) return kNoError;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        error = link_then_unlink(old_name, new_name);
        if (links_refused(error)) error = rename_over_placeholder(old_name, new_name);
        if (error == 0) return kNoError;
    }
    return file_error_from_errno(error);
}

}  // namespace files
