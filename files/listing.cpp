/*
 * Narrows what the platform search yields to the entries a listing may show, and notes the others
 * as refused for later renames.
 */
#include "files/listing.h"

#include "files/refused_names.h"

namespace files {

bool passed_over(const EntryMarks& marks) { return marks.directory || marks.hidden || marks.system; }

void DIRECTORY(const core::Text& mask, const std::function<void(EntryRecord&)>& each) {
    core::Text search_mask = mask;
    // A mask that is only a directory part asks for every name: "C:\" becomes "C:\*.*".
    if (search_mask.empty() || search_mask.back() == '\\' || search_mask.back() == ':') search_mask += "*.*";
    search_directory(search_mask, [&](FoundEntry& entry) {
        // Noted ahead of the filter, since an entry can be both lossy and passed over.
        if (!entry.exact) note_lossy_name(entry.name);
        if (passed_over(entry.marks)) {
            note_passed_over_name(entry.name);
            return;
        }
        EntryRecord record{entry.name};
        each(record);
    });
}

int ADIR(const core::Value& mask, core::Value* names) {
    if (!mask.is_text()) return 0;
    core::List* list = names && names->is_list() ? &names->list() : nullptr;
    std::size_t count = 0;
    DIRECTORY(mask.text(), [&](EntryRecord& record) {
        // Matches beyond the list's size are still counted: 5 matches and a list of 3 store 3
        // names and return 5.
        if (list && count < list->size()) list->set_text(count, record.name);
        ++count;
    });
    return static_cast<int>(count);
}

}  // namespace files
