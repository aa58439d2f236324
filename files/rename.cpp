#include "files/rename.h"

#include "files/listing.h"
#include "files/lossy_names.h"

namespace files {

namespace {

int file_error_code = 0;
constexpr int kFileNotFound = 2;
constexpr int kAccessDenied = 5;
constexpr int kInvalidName = 123;

// The file error code of the rename, checked against what the listing knows first: a text from
// a lossy decoding would reach another entry than the listed one, or none, and an entry that
// the listing passes over is not for renaming.
int rename_listed(const core::Text& from, const core::Text& to) {
    if (is_lossy_name(from)) return kInvalidName;
    std::optional<EntryMarks> marks = marks_of(from);
    if (marks && passed_over(*marks)) return kAccessDenied;
    return rename_entry(from, to);
}

}  // namespace

int FRENAME(const core::Value& from, const core::Value& to) {
    file_error_code = from.is_text() && to.is_text() ? rename_listed(from.text(), to.text()) : kFileNotFound;
    return file_error_code == 0 ? 0 : -1;
}

int FERROR() { return file_error_code; }

}  // namespace files
