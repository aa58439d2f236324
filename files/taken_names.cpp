/*
 * Maps name keys to their holders, filled once from the directory and afterwards changed only in
 * memory.
 */
#include "files/taken_names.h"

namespace files {

TakenNames::TakenNames() {
    each_entry_key([&](std::string key) { names_.emplace(std::move(key), Holder::entry); });
}

TakenNames::Holder TakenNames::holder(const core::Text& name) const {
    const auto found = names_.find(name_key(name));
    return found == names_.end() ? Holder::none : found->second;
}

void TakenNames::rename(const core::Text& from, const core::Text& to) {
    // Erasing comes first, so a rename onto the same key leaves it taken.
    names_.erase(name_key(from));
    names_[name_key(to)] = Holder::rename;
}

}  // namespace files
