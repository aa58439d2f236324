#include "app/preview.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/new_name.h"
#include "app/shown_name.h"
#include "files/disk_name.h"
#include "files/listing.h"
#include "files/rename.h"
#include "files/taken_names.h"

namespace app {

namespace {

using files::Refusal;
using files::TakenNames;

// Why the run would not carry out the rename from `from` to `to`, or nothing; the names the
// run would have made so far are in `taken`.
const char* reason_kept(const core::Text& from, const core::Text& to, const TakenNames& taken) {
    switch (files::refusal_of_rename(from, to)) {
        case Refusal::inexact_name: return "the name does not convert exactly";
        case Refusal::passed_over: return "the listing passes over this entry";
        case Refusal::empty_name: return "the new name is empty";
        case Refusal::none: break;
    }
    switch (taken.holder(to)) {
        case TakenNames::Holder::entry: return "the new name is taken by an existing entry";
        case TakenNames::Holder::rename: return "the new name is taken by an earlier rename";
        case TakenNames::Holder::none: break;
    }
    return nullptr;
}

std::string summary(std::size_t renamed, std::size_t kept) {
    return std::to_string(renamed) + " would be renamed, " + std::to_string(kept) +
           (kept == 1 ? " would keep its name\n" : " would keep their names\n");
}

}  // namespace

// The run's own listing and new names, and its refusals; the file system's refusal of a taken
// name is followed through the renames the run would have made before.
int preview() {
    std::vector<core::Text> names;
    files::DIRECTORY(kPictureMask, [&](files::EntryRecord& record) { names.push_back(std::move(record.name)); });
    TakenNames taken;
    std::size_t renamed = 0;
    for (const core::Text& from : names) {
        const core::Text to = new_name(from).text();
        std::string line = shown_name(files::disk_name(from)) + " -> " + shown_name(files::disk_name(to));
        if (const char* reason = reason_kept(from, to, taken)) {
            line += "  (keeps its name: ";
            line += reason;
            line += ")";
        } else {
            taken.rename(from, to);
            ++renamed;
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    const std::string last = summary(renamed, names.size() - renamed);
    std::fwrite(last.data(), 1, last.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace app
