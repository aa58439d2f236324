// Names of numbered pictures, for tests that need many that each get a new name of their own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace e2e {

// FOTOS_nn_nnnnnn.JPG for 0 to count - 1, nn the number's last two digits: renamed to nnnnnnnn.JPG.
std::vector<std::string> fotos_pictures(int count);

// P_nnnnnn_Xnnnnnn.JPG for 0 to count - 1, with `padding` letters p before the extension where
// the test needs long names.
std::vector<std::string> numbered_pictures(int count, std::size_t padding = 0);

}  // namespace e2e
