// Identities on Linux: the inode of each entry as the directory listing gives it (d_ino), and
// the device and inode of the directory. A run takes them from its own last listing, which
// looked at every entry anyway. An entry's own inode: a link is told by its own. The
// birth time, where the file system keeps one, tells a file made after a run from one the run
// renamed when the inode number went from one to the other.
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
#include "files/journal_identity.h"
#include "files/journal_listing_linux.h"
#include "files/names_linux.h"

namespace files {

namespace {

// A name's place in the table: a 64-bit hash of it as it is on disk, so that the table holds no
// copy of the names (two names alike in all 64 bits are not to be expected).
std::uint64_t key_on_disk(std::string_view name) { return std::hash<std::string_view>()(name); }
std::uint64_t key_of(const core::Text& name) {
    // An ASCII name is the same on disk; any other one is encoded first.
    for (char byte : name)
        if (static_cast<unsigned char>(byte) >= 0x80 || byte == '\0') return key_on_disk(encode_name(name));
    return key_on_disk(name);
}

}  // namespace

struct EntryIdentities::Entries {
    std::string directory;
    // As the pass found them, sorted by key: no more memory than the listing took.
    std::vector<std::pair<std::uint64_t, ino_t>> listed;
    std::unordered_map<std::uint64_t, std::optional<ino_t>> changed;  // since the pass; nothing: gone

    std::optional<ino_t> inode_of(std::uint64_t key) const {
        if (const auto change = changed.find(key); change != changed.end()) return change->second;
        const auto found = std::lower_bound(listed.begin(), listed.end(), std::make_pair(key, ino_t{0}));
        if (found == listed.end() || found->first != key) return std::nullopt;
        return found->second;
    }
};

namespace {

std::vector<std::pair<std::uint64_t, ino_t>>& last_listing() {
    static std::vector<std::pair<std::uint64_t, ino_t>> entries;
    return entries;
}

}  // namespace

void start_listing_record() { last_listing().clear(); }

void record_listed(std::string_view name_on_disk, ino_t inode) {
    if (name_on_disk != "." && name_on_disk != "..") last_listing().emplace_back(key_on_disk(name_on_disk), inode);
}

EntryIdentities::EntryIdentities(Source source) : entries_(std::make_unique<Entries>()) {
    struct stat st;
    if (stat(".", &st) != 0) return;
    if (source != Source::last_listing || last_listing().empty()) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
        if (!dir) return;
        start_listing_record();
        while (const dirent* entry = readdir(dir.get())) record_listed(entry->d_name, entry->d_ino);
    }
    entries_->listed = std::move(last_listing());
    last_listing() = {};
    std::sort(entries_->listed.begin(), entries_->listed.end());
    entries_->directory = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

EntryIdentities::~EntryIdentities() = default;

const std::string& EntryIdentities::directory() const { return entries_->directory; }

std::string EntryIdentities::of(const core::Text& name) const {
    const std::optional<ino_t> inode = entries_->inode_of(key_of(name));
    return inode ? std::to_string(*inode) : std::string();
}

void EntryIdentities::renamed(const core::Text& from, const core::Text& to) {
    const std::uint64_t key = key_of(from);
    const std::optional<ino_t> inode = entries_->inode_of(key);
    if (!inode) return;
    entries_->changed[key] = std::nullopt;
    entries_->changed[key_of(to)] = inode;
}

void EntryIdentities::removed(const core::Text& name) { entries_->changed[key_of(name)] = std::nullopt; }

namespace {

long long nanoseconds(const timespec& time) { return time.tv_sec * 1000000000ll + time.tv_nsec; }

}  // namespace

long long journal_time() {
    timespec fine;
    clock_gettime(CLOCK_REALTIME, &fine);
    return nanoseconds(fine);
}

// A file system stamps a birth with the clock's coarse reading (or a finer one, never earlier),
// which lags behind the fine one by up to a tick: once the coarse reading has passed `time`,
// every file made from then on is stamped later.
void await_later_births(long long time) {
    timespec coarse;
    while (clock_gettime(CLOCK_REALTIME_COARSE, &coarse) == 0 && nanoseconds(coarse) <= time) {
        const timespec millisecond{0, 1000000};
        nanosleep(&millisecond, nullptr);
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
