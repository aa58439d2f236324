/*
 * Gives the disk name on Linux by way of encode_name().
 */
#include "files/disk_name.h"

#include "files/names_linux.h"

namespace files {

std::string disk_name(const core::Text& name) { return encode_name(name); }

}  // namespace files
