// Texts that name decoding gave with a loss ("?" or a look-alike in place of what the name
// character set lacks, or a name cut short). Such a text names no entry, or another one than
// the one listed, so no rename may start from it.
#pragma once

#include "core/value.h"

namespace files {

// Kept for the rest of the process; a text once lossy stays so, whatever else it also names.
void note_lossy_name(const core::Text& name);
bool is_lossy_name(const core::Text& name);

}  // namespace files
