#include "files/refused_names.h"

#include <unordered_map>

#include "files/file_error.h"

namespace files {

namespace {

std::unordered_map<core::Text, int>& refused_names() {
    static std::unordered_map<core::Text, int> names;
    return names;
}

}  // namespace

void note_lossy_name(const core::Text& name) { refused_names()[name] = kInvalidName; }

void note_passed_over_name(const core::Text& name) { refused_names().try_emplace(name, kAccessDenied); }

int refusal_of(const core::Text& name) {
    const auto& names = refused_names();
    if (names.empty()) return kNoError;  // the usual case: the lookup would hash every name for nothing
    const auto found = names.find(name);
    return found == names.end() ? kNoError : found->second;
}

}  // namespace files
