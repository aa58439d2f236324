// File error codes, in the numbering of the Windows error numbers on every platform. A rename
// on Windows passes on numbers outside this list unchanged.
#pragma once

namespace files {

enum FileError : int {
    kNoError = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kNotSameDevice = 17,
    kWriteProtected = 19,
    kGeneralFailure = 31,
    kSharingViolation = 32,
    kInvalidParameter = 87,
    kDiskFull = 112,
    kInvalidName = 123,
    kNameTooLong = 206,
};

}  // namespace files
