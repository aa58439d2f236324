/*
 * Makes a private directory on construction, resolves names against it in the helpers and deletes
 * the whole tree on destruction, so a test's files live as long as the object. Failing to create
 * the directory or write a file throws; the queries report failure as false or an empty result.
 */
#include "e2e/temp_dir.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace e2e {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset: both give /tmp/fotoren-e2e-XXXXXX.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fotoren-e2e-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so path_ can be taken from pattern only
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    path_ = pattern;
}

TempDir::~TempDir() {
    // Given an error code, remove_all reports file system errors there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& contents) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + name);
}

void TempDir::make_directory(const std::string& name) const { std::filesystem::create_directory(path_ / name); }

bool TempDir::exists(const std::string& name) const {
    struct stat st;
    return lstat((path_ / name).c_str(), &st) == 0;
}

bool TempDir::is_regular(const std::string& name) const {
    struct stat st;
    return stat((path_ / name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> TempDir::listing_order() const {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path_.c_str()), closedir);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> names = listing_order();
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace e2e
