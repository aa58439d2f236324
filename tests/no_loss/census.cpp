/*
 * Records a directory as a map from inode to entry and compares two such records taken around a
 * run. take_census makes one record; losses builds an Oracle from the earlier one, then pairs each
 * old entry with whatever holds its inode now and checks its names, kind and contents. A first
 * pass over the old entries also gathers the names under which a killed run may have left an empty
 * file, and a second pass over the new entries depends on that set being complete.
 */
#include "no_loss/census.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "e2e/pty_session.h"
#include "files/names_linux.h"

namespace no_loss {

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

char kind_of(mode_t mode) {
    if (S_ISREG(mode)) return 'f';
    if (S_ISLNK(mode)) return 'l';
    if (S_ISDIR(mode)) return 'd';
    if (S_ISFIFO(mode)) return 'p';
    return 'o';
}

// The length test comes first because size() - 4 would wrap around for a shorter name and substr
// would throw.
bool ends_in_jpg(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
    return tail == ".JPG";
}

// What the run's listing and rename make of the directory's names.
class Oracle {
public:
    // All names are read before the first new_name call, since one name that does not survive
    // decoding and encoding bars every other name with the same decoded text, wherever it stands
    // in the census.
    explicit Oracle(const Census& before) {
        for (const auto& [inode, item] : before)
            for (const std::string& name : item.names)
                if (ends_in_jpg(name) && files::encode_name(files::decode_name(name)) != name)
                    lossy_texts_.insert(files::decode_name(name));
    }

    // The name the run would rename this entry to, or "" when it must keep its old one.
    std::string new_name(const std::string& old, const Item& item) const {
        // The suffix test also guarantees four bytes, so old[0] exists.
        if (!ends_in_jpg(old) || old[0] == '.' || item.directory) return "";
        const std::string text = files::decode_name(old);
        if (files::encode_name(text) != old || lossy_texts_.contains(text)) return "";
        // "FOTOS_12_345678.JPG" gives "12" from index 6 and "345678.JPG" from index 9, so
        // "12345678.JPG"; "IMG_0001.JPG" gives "01" and "JPG", so "01JPG". Index 8 is dropped, and
        // the size tests keep substr within the text.
        std::string cut = text.size() > 6 ? text.substr(6, 2) : "";
        if (text.size() > 9) cut += text.substr(9, 10);
        return cut.empty() ? "" : files::encode_name(cut);
    }

private:
    std::set<std::string> lossy_texts_;
};

}  // namespace

// A directory that cannot be opened gives an empty census.
Census take_census(const std::filesystem::path& dir) {
    Census census;
    std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(dir.c_str()), closedir);
    while (const dirent* entry = stream ? readdir(stream.get()) : nullptr) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::filesystem::path path = dir / name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        // Hard links share an inode, so a second name joins the same Item instead of making
        // another.
        Item& item = census[st.st_ino];
        item.names.insert(name);
        item.kind = kind_of(st.st_mode);
        item.directory = std::filesystem::is_directory(path);  // through a link too
        // Only regular files are opened: opening a named pipe for reading would block until a
        // writer came.
        if (item.kind == 'f') item.contents = read_file(path);
        if (item.kind == 'l') item.contents = std::filesystem::read_symlink(path).string();
    }
    return census;
}

std::vector<std::string> losses(const Census& before, const Census& after, const RunConditions& conditions) {
    std::vector<std::string> found;
    const Oracle oracle(before);
    std::set<std::string> placeholders_allowed;
    for (const auto& [inode, was] : before) {
        const std::string& old = *was.names.begin();
        const std::string renamed = oracle.new_name(old, was);
        const std::string what = "entry " + e2e::printable(old);
        auto now = after.find(inode);
        if (now == after.end()) {
            found.push_back(what + " is gone");
            continue;
        }
        const Item& is = now->second;
        // Finding the inode is not enough, because a file system may give a freed number to a new
        // entry.
        if (is.kind != was.kind || is.contents != was.contents) found.push_back(what + " changed its kind or contents");
        std::set<std::string> allowed = {old};
        if (!renamed.empty()) allowed.insert(renamed);
        const bool both_allowed = conditions.killed && conditions.link_fallback;
        // std::includes needs both ranges sorted alike, which the two sets are. Two names pass
        // only for a run killed between making the link and removing the old name.
        if (!std::includes(allowed.begin(), allowed.end(), is.names.begin(), is.names.end()) ||
            (is.names.size() > 1 && !both_allowed)) {
            std::string names;
            for (const std::string& name : is.names) names += " " + e2e::printable(name);
            found.push_back(what + " is now named" + names);
        }
        if (!renamed.empty() && conditions.killed && conditions.placeholder_fallback)
            placeholders_allowed.insert(renamed);
    }
    std::multiset<std::string> contents_before, contents_after;
    // The kind letter in front keeps a link to "x" ("lx") apart from a file holding "x" ("fx").
    for (const auto& [inode, was] : before) contents_before.insert(was.kind + was.contents);
    for (const auto& [inode, is] : after) {
        // A placeholder is left out of the contents too, or its lone "f" would make the multisets
        // differ.
        const bool placeholder = !before.contains(inode) && is.kind == 'f' && is.contents.empty() &&
                                 is.names.size() == 1 && placeholders_allowed.contains(*is.names.begin());
        if (!placeholder) contents_after.insert(is.kind + is.contents);
        if (!before.contains(inode) && !placeholder) found.push_back("new entry " + e2e::printable(*is.names.begin()));
    }
    if (contents_before != contents_after) found.push_back("the multiset of contents changed");
    return found;
}

}  // namespace no_loss
