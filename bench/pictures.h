// Directories of pictures to rename, and what the run prints for them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Makes `dir` afresh with `count` empty pictures named FOTOS_nn_nnnnnn.JPG; returns the names in
// the order made.
std::vector<std::string> make_pictures(const std::filesystem::path& dir, int count);

// Bytes of text the run prints for names of 19 characters, line breaks (CR LF) included.
std::size_t printed_bytes(int count);

}  // namespace bench
