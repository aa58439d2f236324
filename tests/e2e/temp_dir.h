// A fresh directory per test, and small file helpers that take names as raw bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

class TempDir {
public:
    TempDir();   // /tmp/fotoren-e2e-XXXXXX (or under $TMPDIR)
    ~TempDir();  // removes it with everything in it
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const std::string& contents = "") const;
    void make_directory(const std::string& name) const;
    bool exists(const std::string& name) const;       // the entry itself, a dangling link too
    std::string read(const std::string& name) const;  // empty when missing
    std::vector<std::string> names() const;           // sorted, without "." and ".."
    std::vector<std::string> listing_order() const;   // as readdir yields them, without "." and ".."
    bool is_regular(const std::string& name) const;   // following a symbolic link

private:
    std::filesystem::path path_;
};

}  // namespace e2e
