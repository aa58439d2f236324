/*
 * Keeps lossy texts in one process-wide set that only grows, so noting a text twice changes
 * nothing.
 */
#include "files/lossy_names.h"

#include <unordered_set>

namespace files {

namespace {

std::unordered_set<core::Text>& lossy_names() {
    static std::unordered_set<core::Text> names;
    return names;
}

}  // namespace

void note_lossy_name(const core::Text& name) { lossy_names().insert(name); }

bool is_lossy_name(const core::Text& name) { return lossy_names().contains(name); }

}  // namespace files
