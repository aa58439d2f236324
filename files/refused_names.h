// Names that no rename may start from, as the listings of this process found them, each with
// the file error code a rename from it gives:
// - a text that decoding gave with a loss ("?" or a look-alike in place of what the name
//   character set lacks, or a name cut short) names no entry, or another one than the one
//   listed: 123, an invalid name;
// - an entry that the listing passes over (a directory, also through a link, a hidden or a
//   system entry) is not for renaming: 5, access denied.
// The listing knows both for free, so a rename needs no look at the disk of its own.
#pragma once

#include "core/value.h"

namespace files {

// Kept for the rest of the process; a name once refused stays so, whatever it names later.
void note_lossy_name(const core::Text& name);
void note_passed_over_name(const core::Text& name);

// The file error code of a rename from `name`, or 0 when nothing refuses it. A lossy text is
// refused as such even where it also names an entry that was passed over.
int refusal_of(const core::Text& name);

}  // namespace files
