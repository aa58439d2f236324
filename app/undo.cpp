#include "app/undo.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shown_name.h"
#include "files/disk_name.h"
#include "files/journal.h"
#include "files/journal_identity.h"
#include "files/rename.h"

namespace app {

namespace {

using files::EntryIdentities;
using files::JournalEntry;

bool journal_failed = false;

std::string shown(const core::Text& name) { return shown_name(files::disk_name(name)); }

std::string shown_path(const std::filesystem::path& path) {
    const std::u8string bytes = path.u8string();
    return shown_name(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void say(std::FILE* stream, const std::string& line) { std::fputs((line + "\n").c_str(), stream); }

enum class Outcome { undone, nothing_to_undo, left_alone };

// What undoing one rename did, or why it left it alone.
struct Step {
    Outcome outcome;
    std::string reason;
};

Step left_alone(std::string reason) { return Step{Outcome::left_alone, std::move(reason)}; }

Step moved_back(const JournalEntry& entry, EntryIdentities& identities) {
    const int error = files::rename_entry(entry.new_name, entry.old_name);
    if (error != 0) return left_alone("it cannot be renamed back (file error " + std::to_string(error) + ")");
    identities.renamed(entry.new_name, entry.old_name);
    return Step{Outcome::undone, {}};
}

// Only a file that provably is the one the run renamed is touched: the entry under the new
// name must still have the identity the file had under its old name.
Step undo_rename(const JournalEntry& entry, long long written, EntryIdentities& identities, bool preview) {
    const std::string at_new = identities.of(entry.new_name), at_old = identities.of(entry.old_name);
    if (at_new == entry.identity && files::made_after(entry.new_name, written))
        return left_alone("it is another file now");
    if (at_new == entry.identity) {
        if (at_old.empty()) return preview ? Step{Outcome::undone, {}} : moved_back(entry, identities);
        if (at_old == entry.identity) {
            // Both names hold the file: it had both before the run, or a rename through a hard
            // link was cut between the link and the removal of the old name. Where the identity
            // cannot prove it (two files alike on Windows), the rename never happened.
            if (entry.identity_at_new_name == entry.identity || !files::same_file(entry.new_name, entry.old_name))
                return Step{Outcome::nothing_to_undo, {}};
            if (preview) return Step{Outcome::undone, {}};
            if (!files::remove_entry(entry.new_name)) return left_alone("its second name cannot be removed");
            identities.removed(entry.new_name);
            return Step{Outcome::undone, {}};
        }
        // An earlier undo cut short may have left its placeholder on the old name.
        if (!files::is_placeholder(entry.old_name)) return left_alone(shown(entry.old_name) + " is another file now");
        if (preview) return Step{Outcome::undone, {}};
        if (!files::remove_entry(entry.old_name)) return left_alone(shown(entry.old_name) + " is another file now");
        identities.removed(entry.old_name);
        return moved_back(entry, identities);
    }
    if (at_old == entry.identity) {
        // The rename never happened. A rename cut short may have left its placeholder.
        if (!preview && !at_new.empty() && at_new != entry.identity_at_new_name &&
            files::is_placeholder(entry.new_name) && files::remove_entry(entry.new_name))
            identities.removed(entry.new_name);
        return Step{Outcome::nothing_to_undo, {}};
    }
    if (at_new.empty()) return left_alone("it is gone (deleted, or renamed again)");
    return left_alone("it is another file now");
}

// The run's new name, characters 7-8 and 10-19 of the old one, each part cut short where the
// name ends: what SUBSTR gives for these starts and lengths, without the operations the run
// counts for it, as the journal makes one for each name at once.
core::Text new_name_of(const core::Text& old_name) {
    core::Text name = old_name.size() > 6 ? old_name.substr(6, 2) : core::Text();
    if (old_name.size() > 9) name += old_name.substr(9, 10);
    return name;
}

}  // namespace

int undo(const Request& request) {
    const bool preview = request.action == Action::undo_preview;
    const std::filesystem::path directory = files::current_directory();
    const std::filesystem::path path = directory.empty() ? directory : files::journal_path(directory);
    const std::optional<std::string> text = path.empty() ? std::nullopt : files::read_journal_file(path);
    const std::optional<files::Journal> journal = text ? files::parse_journal(*text) : std::nullopt;
    const std::u8string directory_bytes = directory.u8string();
    const bool another_directory =
        journal && journal->directory != std::string(directory_bytes.begin(), directory_bytes.end());
    if (!text || another_directory) {
        say(stderr, "fotoren: no journal of a run in " + shown_path(directory) + ": nothing to undo");
        return 1;
    }
    if (!journal) {
        say(stderr, "fotoren: the journal " + shown_path(path) + " cannot be read: nothing undone");
        return 1;
    }
    EntryIdentities identities;
    if (identities.directory() != journal->directory_identity) {
        say(stderr,
            "fotoren: " + shown_path(directory) + " is not the directory the journal was written for: nothing undone");
        return 1;
    }

    std::vector<JournalEntry> left;
    for (auto entry = journal->entries.rbegin(); entry != journal->entries.rend(); ++entry) {
        const Step step = undo_rename(*entry, journal->written, identities, preview);
        const std::string rename = shown(entry->new_name) + " -> " + shown(entry->old_name);
        if (step.outcome == Outcome::undone) say(stdout, rename);
        if (step.outcome != Outcome::left_alone) continue;
        say(stderr, "fotoren: left alone: " + rename + ": " + step.reason);
        left.insert(left.begin(), *entry);
    }
    std::fflush(stdout);
    if (preview) return left.empty() ? 0 : 1;
    std::error_code ignored;
    if (left.empty()) return std::filesystem::remove(path, ignored), 0;
    files::Journal rest = *journal;
    rest.entries = std::move(left);
    if (!files::save_journal(path, rest))
        say(stderr, "fotoren: the journal " + shown_path(path) + " cannot be written: it still lists what was undone");
    return 1;
}

void journal_renames(const core::Value& names, const core::Value& count) {
    const std::size_t attempted = static_cast<std::size_t>(std::max(count.number(), 0.0));
    journal_failed = !files::journal_renames(names.list(), attempted, new_name_of);
}

void warn_if_not_undoable() {
    if (journal_failed) say(stderr, "fotoren: the journal could not be written: this run cannot be undone");
}

}  // namespace app
