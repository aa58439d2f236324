// Identities on Linux: the inode of each entry as the directory listing gives it (d_ino), and
// the device and inode of the directory. A run takes them from its own last listing, which
// looked at every entry anyway. An entry's own inode: a link is told by its own. The
// birth time, where the file system keeps one, tells a file made after a run from one the run
// renamed when the inode number went from one to the other.
#include "files/journal_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/journal.h"
#include "files/journal_listing_linux.h"
#include "files/names_linux.h"

namespace files {

namespace {

// A name's place in the table: a 64-bit hash of it as it is on disk, so that the table holds no
// copy of the names (two names alike in all 64 bits are not to be expected).
std::uint64_t key_on_disk(std::string_view name) { return std::hash<std::string_view>()(name); }

// An ASCII name without a zero byte is the same on disk; any other one is encoded.
std::string on_disk(const core::Text& name) {
    return is_ascii(name) && name.find('\0') == core::Text::npos ? std::string(name) : encode_name(name);
}

// Entries kept by name: those of up to this many characters, as long as the longest new name a
// run makes (2 + 10). A longer name is looked up on disk: exact, but a call per name.
constexpr std::size_t kLongestKeptName = 12;

// A character takes one byte of its UTF-8 encoding that is not a continuation byte.
std::size_t characters_on_disk(std::string_view name) {
    return static_cast<std::size_t>(std::count_if(
        name.begin(), name.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// Tells one sequence of names from another, order included.
std::uint64_t next_digest(std::uint64_t digest, std::string_view name) {
    return (digest ^ std::hash<std::string_view>()(name)) * 0x100000001b3;
}

// What a pass over the current directory saw.
struct Pass {
    std::vector<ino_t> handed_on;                         // the listing's own entries, in its order
    std::uint64_t handed_on_digest = 0;                   // of their names
    std::vector<std::pair<std::uint64_t, ino_t>> by_key;  // sorted once the pass is over
    std::size_t longest_by_key = kLongestKeptName;        // in characters; names longer are looked up on disk
    long long ended_at = 0;                               // journal_time once the pass was over

    void add(std::string_view name_on_disk, ino_t inode) {
        if (name_on_disk != "." && name_on_disk != ".." && characters_on_disk(name_on_disk) <= longest_by_key)
            by_key.emplace_back(key_on_disk(name_on_disk), inode);
    }
};

Pass& last_listing() {
    static Pass pass;
    return pass;
}

}  // namespace

void start_listing_record() {
    // The listing before was most likely of the same directory: as many entries again.
    const std::size_t expected = last_listing().handed_on.size();
    last_listing() = Pass{};
    last_listing().handed_on.reserve(expected);
}

void record_listed(std::string_view name_on_disk, ino_t inode) { last_listing().add(name_on_disk, inode); }

void record_handed_on(std::string_view name, ino_t inode) {
    last_listing().handed_on.push_back(inode);
    last_listing().handed_on_digest = next_digest(last_listing().handed_on_digest, name);
}

void end_listing_record() { last_listing().ended_at = journal_time(); }

struct EntryIdentities::Entries {
    std::string directory;
    Pass pass;
    std::unordered_map<std::uint64_t, std::optional<ino_t>> changed;  // since the pass; nothing: gone

    std::optional<ino_t> inode_of(std::string_view name_on_disk) const {
        const std::uint64_t key = key_on_disk(name_on_disk);
        if (const auto change = changed.find(key); change != changed.end()) return change->second;
        if (characters_on_disk(name_on_disk) > pass.longest_by_key) {
            struct stat st;
            if (fstatat(AT_FDCWD, std::string(name_on_disk).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return std::nullopt;
            return st.st_ino;
        }
        const auto found = std::lower_bound(pass.by_key.begin(), pass.by_key.end(), std::make_pair(key, ino_t{0}));
        if (found == pass.by_key.end() || found->first != key) return std::nullopt;
        return found->second;
    }
};

namespace {

// Whether the last listing handed on exactly the names of `listed`, in that order.
bool handed_on(const core::List& listed) {
    const Pass& pass = last_listing();
    std::uint64_t digest = 0;
    std::size_t count = 0;
    for (; count < listed.size(); ++count) {
        const core::Value entry = listed[count];
        if (!entry.is_text()) break;
        digest = next_digest(digest, entry.text());
    }
    return count > 0 && count == pass.handed_on.size() && digest == pass.handed_on_digest;
}

}  // namespace

EntryIdentities::EntryIdentities(const core::List& listed) : entries_(std::make_unique<Entries>()) {
    struct stat st;
    if (stat(".", &st) != 0) return;
    if (handed_on(listed)) {
        entries_->pass = std::move(last_listing());
    } else {
        // Every entry by name.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
        if (!dir) return;
        entries_->pass.longest_by_key = SIZE_MAX;
        while (const dirent* entry = readdir(dir.get())) entries_->pass.add(entry->d_name, entry->d_ino);
        entries_->pass.ended_at = journal_time();
    }
    last_listing() = {};
    std::sort(entries_->pass.by_key.begin(), entries_->pass.by_key.end());
    entries_->directory = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

EntryIdentities::EntryIdentities() : EntryIdentities(core::List{}) {}

EntryIdentities::~EntryIdentities() = default;

const std::string& EntryIdentities::directory() const { return entries_->directory; }

long long EntryIdentities::taken_at() const { return entries_->pass.ended_at; }

std::string EntryIdentities::of(const core::Text& name) const {
    const std::optional<ino_t> inode = entries_->inode_of(on_disk(name));
    return inode ? std::to_string(*inode) : std::string();
}

std::string EntryIdentities::of_listed(std::size_t place, const core::Text& name) const {
    if (place >= entries_->pass.handed_on.size() || !entries_->changed.empty()) return of(name);
    return std::to_string(entries_->pass.handed_on[place]);
}

void EntryIdentities::renamed(const core::Text& from, const core::Text& to) {
    const std::string from_on_disk = on_disk(from);
    const std::optional<ino_t> inode = entries_->inode_of(from_on_disk);
    if (!inode) return;
    entries_->changed[key_on_disk(from_on_disk)] = std::nullopt;
    entries_->changed[key_on_disk(on_disk(to))] = inode;
}

void EntryIdentities::removed(const core::Text& name) { entries_->changed[key_on_disk(on_disk(name))] = std::nullopt; }

namespace {

long long nanoseconds(const timespec& time) { return time.tv_sec * 1000000000ll + time.tv_nsec; }

}  // namespace

long long journal_time() {
    timespec fine;
    clock_gettime(CLOCK_REALTIME, &fine);
    return nanoseconds(fine);
}

// A file system stamps a birth with the clock's coarse reading (or a finer one, never earlier),
// which lags behind the fine one by a tick or two: once the coarse reading has passed `time`,
// every file made from then on is stamped later. Looked at every 0.1 ms, so the wait ends soon
// after.
void await_later_births(long long time) {
    timespec coarse;
    while (clock_gettime(CLOCK_REALTIME_COARSE, &coarse) == 0 && nanoseconds(coarse) <= time) {
        const timespec step{0, 100000};
        nanosleep(&step, nullptr);
    }
}

bool made_after(const core::Text& name, long long time) {
    struct statx st;
    if (statx(AT_FDCWD, encode_name(name).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st) != 0 ||
        !(st.stx_mask & STATX_BTIME))
        return false;
    return nanoseconds(timespec{st.stx_btime.tv_sec, st.stx_btime.tv_nsec}) > time;
}

bool same_file(const core::Text& name, const core::Text& other) {
    struct stat one, two;
    return fstatat(AT_FDCWD, encode_name(name).c_str(), &one, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(AT_FDCWD, encode_name(other).c_str(), &two, AT_SYMLINK_NOFOLLOW) == 0 && one.st_dev == two.st_dev &&
           one.st_ino == two.st_ino;
}

bool is_placeholder(const core::Text& name) {
    struct stat st;
    return fstatat(AT_FDCWD, encode_name(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_size == 0 && (st.st_mode & 07777) == 0;
}

bool remove_entry(const core::Text& name) { return unlink(encode_name(name).c_str()) == 0; }

std::filesystem::path journal_folder() {
    const char* state = getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::filesystem::path(state) / "fotoren";
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return std::filesystem::path(home) / ".local" / "state" / "fotoren";
    return {};
}

}  // namespace files
