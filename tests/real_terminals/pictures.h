// Directories of pictures for the real-terminal tests.
#pragma once

#include "e2e/temp_dir.h"

namespace real_terminals {

// `count` empty files named FOTOS_NN_NNNNNN.JPG, whose new names are all different.
void make_pictures(const e2e::TempDir& directory, int count);
// How many of them carry a new name.
int renamed(const e2e::TempDir& directory);

}  // namespace real_terminals
