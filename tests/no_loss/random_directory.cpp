/*
 * Fills a directory with entries whose names and kinds are drawn from one random engine. For each
 * entry random_name joins pieces from name_piece into a name, then a second draw picks what to
 * create under it. All helpers advance the same engine, so adding, removing or reordering a draw
 * changes the directory that a given seed produces. Names may repeat, and a repeated one creates
 * nothing, so there can be fewer entries than asked for.
 */
#include "no_loss/random_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace no_loss {

namespace {

// Linux's usual limit on a name, in bytes, not characters.
constexpr std::size_t kNameMax = 255;

// Gives 0 to below - 1; `below` must be at least 1, or the distribution's range is invalid.
int pick(std::mt19937& random, int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }

// `choices` must not be empty. The result refers into it, so with a temporary vector it has to be
// copied within the same expression, as random_name does.
template <typename T>
const T& one_of(std::mt19937& random, const std::vector<T>& choices) {
    return choices[static_cast<std::size_t>(pick(random, static_cast<int>(choices.size())))];
}

// One character's worth of name: plain ASCII, any byte but "/" and NUL (often invalid UTF-8),
// a character of Windows-1252 beyond ASCII, one outside it, a literal "?", a control byte.
std::string name_piece(std::mt19937& random) {
    static const std::vector<std::string> in_set = {"\xC3\xA9", "\xC3\xBC", "\xE2\x82\xAC", "\xC5\x92", "\xC2\x81"};
    static const std::vector<std::string> outside_set = {"\xE4\xB8\xAD", "\xE2\x98\xBA", "\xC2\x9B",
                                                         "\xF0\x9F\x98\x80"};
    switch (pick(random, 10)) {
        case 0: {
            const int byte = 1 + pick(random, 255);
            // A slash would turn the name into a path with a directory in it.
            return byte == '/' ? "_" : std::string(1, static_cast<char>(byte));
        }
        case 1: return one_of(random, in_set);
        case 2: return one_of(random, outside_set);
        case 3: return "?";
        case 4: return std::string(1, static_cast<char>(1 + pick(random, 31)));
        // Cases 5 to 9, half of the draws. The 65 must match the length of the string: 26 + 26 +
        // 10 + 3.
        default:
            return std::string(1,
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-."[pick(random, 65)]);
    }
}

// Mostly names of the run's shape, whose new names (characters 7-8, 10-19) collide often, and
// some that are the new names of others, short names and long ones.
std::string random_name(std::mt19937& random) {
    // Repeats are weights: three draws in eight give ".JPG", and five in eight end in some casing
    // of it.
    static const std::vector<std::string> extensions = {".JPG", ".JPG", ".JPG", ".jpg", ".Jpg", ".jpeg", ".txt", ""};
    std::string name;
    switch (pick(random, 6)) {
        case 0: name = one_of(random, std::vector<std::string>{"12345678", "01", "5678", ""}); break;  // new names
        case 1:
            for (int i = pick(random, 6); i > 0; --i) name += name_piece(random);
            break;
        case 2:
            for (int i = 100 + pick(random, 100); i > 0; --i) name += name_piece(random);
            break;
        // Cases 3 to 5, half of the names. Six filler pieces put "12" at characters 7-8 and, after
        // one separator, "345678" at 10-15. With ".JPG" that fills 10-19, so different fillers all
        // lead to "12345678.JPG".
        default:
            for (int i = 0; i < 6; ++i) name += name_piece(random);
            name += pick(random, 2) ? one_of(random, std::vector<std::string>{"12", "34", "1?"})
                                    : name_piece(random) + name_piece(random);
            name += name_piece(random);
            if (pick(random, 2)) {
                name += one_of(random, std::vector<std::string>{"345678", "999999"});
            } else {
                for (int i = 0; i < 6; ++i) name += name_piece(random);
            }
            break;
    }
    name += one_of(random, extensions);
    if (pick(random, 12) == 0) name.insert(0, ".");
    // The cut counts bytes, so it may split a character or take off the extension.
    if (name.size() > kNameMax) name.resize(kNameMax);
    // An empty name or "." would mean the directory itself, and ".." its parent.
    if (name.empty() || name == "." || name == "..") name = "x.JPG";
    return name;
}

bool make_file(const std::filesystem::path& path, const std::string& contents) {
    // O_EXCL makes a taken name fail, even a dangling link; without it, a write could go through a
    // link and change the file it points to.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    close(fd);
    return written;
}

}  // namespace

void fill_random_directory(const std::filesystem::path& dir, const std::filesystem::path& outside, int entries,
                           std::mt19937& random) {
    // These come first so that later links to them resolve; "nothing" is not created, which leaves
    // its links dangling.
    make_file(outside / "target", "outside target");
    std::filesystem::create_directory(outside / "folder");
    std::vector<std::string> files;
    for (int i = 0; i < entries; ++i) {
        const std::string name = random_name(random);
        const std::filesystem::path path = dir / name;
        const int kind = pick(random, 20);
        std::error_code ignored;  // a name already taken is simply skipped
        if (kind < 13) {
            // The index makes each file's contents unique, so a swap or loss shows up. Only files
            // really created are recorded as link targets.
            if (make_file(path, "contents of entry " + std::to_string(i))) files.push_back(name);
        } else if (kind == 13 && !files.empty()) {
            // The target is a bare name, which resolves within `dir`.
            std::filesystem::create_symlink(one_of(random, files), path, ignored);
        } else if (kind == 14) {
            std::filesystem::create_symlink(outside / "target", path, ignored);
        } else if (kind == 15) {
            std::filesystem::create_symlink(outside / "nothing", path, ignored);
        } else if (kind == 16) {
            std::filesystem::create_directory_symlink(outside / "folder", path, ignored);
        } else if (kind == 17) {
            std::filesystem::create_directory(path, ignored);
        } else {
            mkfifo(path.c_str(), 0644);
        }
    }
}

}  // namespace no_loss
