// Directory search on POSIX: the mask's last component is matched per character of the decoded
// name, ASCII letter case ignored, as the Windows search does; names starting with "." count as
// hidden; the order is the directory's own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "files/listing.h"
#include "files/names_posix.h"
#include "text/utf8.h"

namespace files {

namespace {

char32_t fold(char32_t c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

char32_t character(char ascii) { return static_cast<unsigned char>(ascii); }
char32_t character(char32_t decoded) { return decoded; }

bool is_ascii(std::string_view bytes) {
    for (char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80) return false;
    return true;
}

// `*` matches any run of characters, `?` exactly one; iterative with one backtrack point.
// `name` holds characters: an ASCII name's bytes as they are, any other name decoded.
template <typename Characters>
bool matches(const std::u32string& pattern, const Characters& name) {
    if (pattern == U"*.*") return true;  // Windows' "every name", dots or not
    std::size_t p = 0, n = 0, star = std::u32string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || fold(pattern[p]) == fold(character(name[n])))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            star = p++, resume = n;
        } else if (star != std::u32string::npos) {
            p = star + 1, n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

bool is_directory(int dir_fd, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat st;
    return fstatat(dir_fd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// An ASCII name is its own text; any other is decoded, and exact when it encodes back the same.
FoundEntry found_entry(int dir_fd, const dirent& entry, bool ascii) {
    const std::string_view on_disk = entry.d_name;
    core::Text name = ascii ? core::Text(on_disk.substr(0, kMaxNameText)) : decode_name(on_disk);
    const bool exact = ascii ? on_disk.size() <= kMaxNameText : encode_name(name) == on_disk;
    return FoundEntry{std::move(name), exact, EntryMarks{is_directory(dir_fd, entry), on_disk[0] == '.', false}};
}

}  // namespace

void search_directory(const core::Text& mask, const std::function<void(FoundEntry&)>& each) {
    std::string encoded = encode_name(mask);
    std::size_t slash = encoded.rfind('/');
    std::string directory = slash == std::string::npos ? "." : encoded.substr(0, slash + 1);
    std::u32string pattern = text::decode_utf8(slash == std::string::npos ? encoded : encoded.substr(slash + 1));

    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir) return;
    // readdir ends with nullptr both at the end and on an error; either way the listing stops.
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view on_disk = entry->d_name;
        const bool ascii = is_ascii(on_disk);
        if (!(ascii ? matches(pattern, on_disk) : matches(pattern, text::decode_utf8(on_disk)))) continue;
        FoundEntry found = found_entry(dirfd(dir.get()), *entry, ascii);
        each(found);
    }
}

}  // namespace files
