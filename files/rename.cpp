#include "files/rename.h"

#include "files/file_error.h"
#include "files/refused_names.h"

namespace files {

namespace {

int file_error_code = 0;

// The file error code of the rename, checked against what the listings found first.
int rename_listed(const core::Text& from, const core::Text& to) {
    const int refusal = refusal_of(from);
    return refusal != kNoError ? refusal : rename_entry(from, to);
}

}  // namespace

int FRENAME(const core::Value& from, const core::Value& to) {
    file_error_code = from.is_text() && to.is_text() ? rename_listed(from.text(), to.text()) : kFileNotFound;
    return file_error_code == kNoError ? 0 : -1;
}

int FERROR() { return file_error_code; }

}  // namespace files
