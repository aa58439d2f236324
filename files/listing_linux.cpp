// Directory search on Linux: the mask's last component is matched per character of the decoded
// name, ASCII letter case ignored, as the Windows search does; names starting with "." count as
// hidden; the order is the directory's own.
#include "files/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "files/journal_listing_linux.h"
#include "files/names_linux.h"
#include "text/utf8.h"

namespace files {

namespace {

char32_t fold(char32_t c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

char32_t character(char ascii) { return static_cast<unsigned char>(ascii); }
char32_t character(char32_t decoded) { return decoded; }

template <typename Characters>
bool same(char32_t wanted, const Characters& name, std::size_t n) {
    return wanted == U'?' || fold(wanted) == fold(character(name[n]));
}

// `*` matches any run of characters, `?` exactly one; iterative with one backtrack point.
// `name` holds characters: an ASCII name's bytes as they are, any other name decoded.
template <typename Characters>
bool matches(const std::u32string& pattern, const Characters& name) {
    if (pattern == U"*.*") return true;  // Windows' "every name", dots or not
    // What follows the last `*` can only match the name's end: checked there first, it settles
    // the usual "*.JPG" at once, and the rest of the pattern is matched against the rest.
    std::size_t pattern_end = pattern.size(), name_end = name.size();
    if (const std::size_t last_star = pattern.rfind(U'*'); last_star != std::u32string::npos) {
        const std::size_t tail = pattern.size() - last_star - 1;
        if (tail > name.size()) return false;
        pattern_end = last_star + 1;
        name_end = name.size() - tail;
        for (std::size_t i = 0; i < tail; ++i)
            if (!same(pattern[pattern_end + i], name, name_end + i)) return false;
    }
    std::size_t p = 0, n = 0, star = std::u32string::npos, resume = 0;
    while (n < name_end) {
        if (p < pattern_end && pattern[p] != U'*' && same(pattern[p], name, n)) {
            ++p, ++n;
        } else if (p < pattern_end && pattern[p] == U'*') {
            star = p++, resume = n;
            if (p == pattern_end) return true;  // a closing `*` takes whatever is left
        } else if (star != std::u32string::npos) {
            p = star + 1, n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern_end && pattern[p] == U'*') ++p;
    return p == pattern_end;
}

bool is_directory(int dir_fd, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat st;
    return fstatat(dir_fd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// An ASCII name is its own text; any other is decoded, and exact when it encodes back the same.
// `found` serves one entry after another, so its name keeps its storage.
void describe(FoundEntry& found, int dir_fd, const dirent& entry, bool ascii) {
    const std::string_view on_disk = entry.d_name;
    if (ascii)
        found.name.assign(on_disk.substr(0, kMaxNameText));
    else
        found.name = decode_name(on_disk);
    found.exact = ascii ? on_disk.size() <= kMaxNameText : encode_name(found.name) == on_disk;
    found.marks = EntryMarks{is_directory(dir_fd, entry), on_disk[0] == '.', false};
}

}  // namespace

void search_directory(const core::Text& mask, const std::function<void(FoundEntry&)>& each) {
    std::string encoded = encode_name(mask);
    std::size_t slash = encoded.rfind('/');
    std::string directory = slash == std::string::npos ? "." : encoded.substr(0, slash + 1);
    std::u32string pattern = text::decode_utf8(slash == std::string::npos ? encoded : encoded.substr(slash + 1));

    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    const bool recorded = directory == ".";
    if (recorded) start_listing_record();
    if (!dir) return;
    FoundEntry found;
    // readdir ends with nullptr both at the end and on an error; either way the listing stops.
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view on_disk = entry->d_name;
        if (recorded) record_listed(on_disk, entry->d_ino);
        const bool ascii = is_ascii(on_disk);
        if (!(ascii ? matches(pattern, on_disk) : matches(pattern, text::decode_utf8(on_disk)))) continue;
        describe(found, dirfd(dir.get()), *entry, ascii);
        if (recorded && !passed_over(found.marks)) record_handed_on(found.name, entry->d_ino);
        each(found);
    }
    if (recorded) end_listing_record();
}

}  // namespace files
