#include "files/rename.h"

namespace files {

namespace {
int file_error_code = 0;
constexpr int kFileNotFound = 2;
}  // namespace

int FRENAME(const core::Value& from, const core::Value& to) {
    if (!from.is_text() || !to.is_text()) {
        file_error_code = kFileNotFound;
        return -1;
    }
    file_error_code = rename_entry(from.text(), to.text());
    return file_error_code == 0 ? 0 : -1;
}

int FERROR() { return file_error_code; }

}  // namespace files
