#include "files/listing.h"

#include <cctype>

namespace files {

namespace {

struct Filter {
    bool directory = false, hidden = false, system = false;
};

Filter filter_for(const frame::Text& attributes) {
    Filter filter;
    for (char letter : attributes) {
        switch (std::toupper(static_cast<unsigned char>(letter))) {
            case 'H': filter.hidden = true; break;
            case 'S': filter.system = true; break;
            case 'D': filter.directory = true; break;
        }
    }
    return filter;
}

bool admitted(const FoundEntry& entry, const Filter& filter) {
    return (!entry.directory || filter.directory) && (!entry.hidden || filter.hidden) &&
           (!entry.system || filter.system);
}

}  // namespace

std::vector<EntryRecord> DIRECTORY(const frame::Text& mask, const frame::Text& attributes) {
    frame::Text search_mask = mask;
    if (search_mask.empty() || search_mask.back() == '\\' || search_mask.back() == ':') search_mask += "*.*";
    Filter filter = filter_for(attributes);
    std::vector<EntryRecord> records;
    for (FoundEntry& entry : search_directory(search_mask))
        if (admitted(entry, filter)) records.push_back(EntryRecord{std::move(entry.name)});
    return records;
}

int ADIR(const frame::Value& mask, frame::Value* names) {
    if (!mask.is_text()) return 0;
    std::vector<EntryRecord> records = DIRECTORY(mask.text());
    if (names && names->is_list()) {
        frame::List& list = names->list();
        for (std::size_t i = 0; i < records.size() && i < list.size(); ++i) list[i] = records[i].name;
    }
    return static_cast<int>(records.size());
}

}  // namespace files
