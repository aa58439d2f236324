// Random directories for the no-loss suite: names from every byte value, many of them giving
// the same new name, and every kind of entry a listing meets.
#pragma once

#include <filesystem>
#include <random>

namespace no_loss {

// Fills `dir` with up to `entries` entries: files with contents of their own, links to files
// (inside, in `outside`, dangling) and to directories, directories, named pipes, hidden files.
void fill_random_directory(const std::filesystem::path& dir, const std::filesystem::path& outside, int entries,
                           std::mt19937& random);

}  // namespace no_loss
