// Runs the Windows test driver under Wine, with a private prefix, and reads back its dumps.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wine_e2e {

// The cross build holding fotoren.exe and the Windows test programs, and the folder of wine-env.
inline const std::filesystem::path kWindowsBuild = FOTOREN_WINDOWS_BUILD;
inline const std::filesystem::path kTools = FOTOREN_TOOLS;

// What the console held after one case: rows as UTF-8, attributes as two hex digits a cell.
struct ConsoleDump {
    int exit_code = -1;
    double milliseconds = 0;
    int cols = 0, rows = 0;
    int window_left = 0, window_top = 0, window_right = 0, window_bottom = 0;
    int cursor_row = 0, cursor_col = 0;
    bool cursor_visible = false;
    int cursor_size = 0;
    unsigned long input_mode_before = 0, input_mode_after = 0;  // of the console input
    std::vector<std::u32string> text;
    std::vector<std::string> attributes;

    std::string row(int r) const;                         // UTF-8, trailing spaces removed
    std::string cells(int r, int from, int count) const;  // UTF-8 of those cells of the row
    int attribute(int r, int c) const;                    // the cell's colour byte
    bool blank(int r) const;                              // spaces only, all in colour 7
};

// Dumps by case name, parsed from the driver's output.
std::map<std::string, ConsoleDump> parse_dumps(const std::string& utf8);

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A Windows path on Wine's drive Z: for a Linux path.
std::string windows_path(const std::filesystem::path& path);

class WineSession {
public:
    // `tools` holds wine-env; the prefix is made under `work` once and kept.
    WineSession(std::filesystem::path tools, std::filesystem::path work);
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    // Empty when Wine is ready, otherwise why not.
    const std::string& problem() const { return problem_; }

    // Runs a Windows program with arguments; its exit code, or -1 when it could not be run.
    int run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::filesystem::path& log);

    // Runs a Windows program in `directory` with no terminal and no console, its input empty
    // and its output streams going to files; its exit code.
    int run_without_console(const std::filesystem::path& program, const std::filesystem::path& directory,
                            const std::filesystem::path& out, const std::filesystem::path& err);

private:
    int wine_env(const std::string& command);

    std::filesystem::path tools_, prefix_;
    std::string problem_;
    int users_lock_ = -1;  // shared by every session on the prefix while it lasts
};

// Passes when each of `programs`, paths in the cross build, is there.
testing::AssertionResult are_built(std::initializer_list<const char*> programs);

// A suite whose tests share one Wine session, on a prefix of the suite's own.
class WineSuite : public testing::Test {
protected:
    // For SetUpTestSuite: the session on the prefix under `work`, once `programs` are built.
    static void start_session(const std::filesystem::path& work, std::initializer_list<const char*> programs);
    static void TearDownTestSuite() { session_.reset(); }
    void SetUp() override;

    static inline std::unique_ptr<WineSession> session_;
};

}  // namespace wine_e2e
