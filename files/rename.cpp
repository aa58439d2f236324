/*
 * Takes a rename through two stages: the names are checked against what earlier listings noted,
 * and only a pair that passes reaches rename_entry. The outcome stays in one process-wide code,
 * which FERROR reads until the next FRENAME overwrites it.
 */
#include "files/rename.h"

#include "files/file_error.h"
#include "files/refused_names.h"

namespace files {

namespace {

int file_error_code = 0;

int file_error_of(Refusal refusal) {
    switch (refusal) {
        case Refusal::inexact_name: return kInvalidName;
        case Refusal::passed_over: return kAccessDenied;
        case Refusal::empty_name: return kFileNotFound;
        case Refusal::none: break;
    }
    return kNoError;
}

// The file error code of the rename, checked against what the listings found first.
int rename_listed(const core::Text& from, const core::Text& to) {
    const Refusal refusal = refusal_of_rename(from, to);
    return refusal != Refusal::none ? file_error_of(refusal) : rename_entry(from, to);
}

}  // namespace

Refusal refusal_of_rename(const core::Text& from, const core::Text& to) {
    // The old name is judged first, so a lossy old name with an empty new one gives inexact_name,
    // not empty_name.
    switch (refusal_of(from)) {
        case kInvalidName: return Refusal::inexact_name;
        case kAccessDenied: return Refusal::passed_over;
        default: break;
    }
    return to.empty() ? Refusal::empty_name : Refusal::none;
}

int FRENAME(const core::Value& from, const core::Value& to) {
    // Success stores kNoError, which clears the code of an earlier failure.
    file_error_code = from.is_text() && to.is_text() ? rename_listed(from.text(), to.text()) : kFileNotFound;
    return file_error_code == kNoError ? 0 : -1;
}

int FERROR() { return file_error_code; }

}  // namespace files
