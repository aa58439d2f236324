#include "files/listing.h"

#include "files/lossy_names.h"

namespace files {

bool passed_over(const EntryMarks& marks) { return marks.directory || marks.hidden || marks.system; }

std::vector<EntryRecord> DIRECTORY(const core::Text& mask) {
    core::Text search_mask = mask;
    if (search_mask.empty() || search_mask.back() == '\\' || search_mask.back() == ':') search_mask += "*.*";
    std::vector<EntryRecord> records;
    for (FoundEntry& entry : search_directory(search_mask)) {
        if (!entry.exact) note_lossy_name(entry.name);
        if (!passed_over(entry.marks)) records.push_back(EntryRecord{std::move(entry.name)});
    }
    return records;
}

int ADIR(const core::Value& mask, core::Value* names) {
    if (!mask.is_text()) return 0;
    std::vector<EntryRecord> records = DIRECTORY(mask.text());
    if (names && names->is_list()) {
        core::List& list = names->list();
        for (std::size_t i = 0; i < records.size() && i < list.size(); ++i) list[i] = records[i].name;
    }
    return static_cast<int>(records.size());
}

}  // namespace files
