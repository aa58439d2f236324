/*
 * Runs Windows programs under Wine for end-to-end tests and turns the text dumps of their console
 * screens into values that tests can query. A session builds shell command lines that all pass
 * through one wrapper script, which gets the prefix as its first argument. Sessions on the same
 * prefix share one Wine server, and a file lock in that prefix tells which session ends last. The
 * suite must start its session before a test's set-up runs, because set-up fails when there is
 * none or when it reports a problem.
 */
#include "wine_session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "text/utf8.h"

namespace wine_e2e {

namespace {

// Single quotes switch off all shell expansion but cannot hold a quote themselves, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::u32string from_utf8(const std::string& s) { return text::decode_utf8(s); }

std::string to_utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) text::append_utf8(out, c);
    return out;
}

}  // namespace

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Columns count code points, not UTF-8 bytes. A row outside the screen gives an empty string and a
// count past the row's end is cut short, but a start beyond the end throws.
std::string ConsoleDump::cells(int r, int from, int count) const {
    if (r < 0 || r >= static_cast<int>(text.size())) return "";
    return to_utf8(
        text[static_cast<std::size_t>(r)].substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
}

std::string ConsoleDump::row(int r) const {
    std::u32string line = text.at(static_cast<std::size_t>(r));
    while (!line.empty() && line.back() == U' ') line.pop_back();
    return to_utf8(line);
}

// Each cell takes two hex digits, so column 3 is read from characters 6 and 7, and "1f" gives 31.
int ConsoleDump::attribute(int r, int c) const {
    return std::stoi(attributes.at(static_cast<std::size_t>(r)).substr(static_cast<std::size_t>(c) * 2, 2), nullptr,
                     16);
}

// Trailing spaces are already trimmed by row(), so coloured spaces show up only in the attributes;
// 7 is the console's default grey on black.
bool ConsoleDump::blank(int r) const {
    if (!row(r).empty()) return false;
    for (int c = 0; c < cols; ++c)
        if (attribute(r, c) != 7) return false;
    return true;
}

std::map<std::string, ConsoleDump> parse_dumps(const std::string& utf8) {
    std::map<std::string, ConsoleDump> dumps;
    std::istringstream in(utf8);
    std::string line, name;
    ConsoleDump current;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        // Screen rows are matched by prefix before any keyword, and keep their leading spaces.
        if (line.rfind("T|", 0) == 0) {
            current.text.push_back(from_utf8(line.substr(2)));
        } else if (line.rfind("A|", 0) == 0) {
            current.attributes.push_back(line.substr(2));
        } else if (word == "case") {
            current = ConsoleDump{};
            name = line.substr(5);
        } else if (word == "exit") {
            words >> current.exit_code;
        } else if (word == "time") {
            words >> current.milliseconds;
        } else if (word == "size") {
            words >> current.cols >> current.rows;
        } else if (word == "window") {
            words >> current.window_left >> current.window_top >> current.window_right >> current.window_bottom;
        } else if (word == "cursor") {
            words >> current.cursor_row >> current.cursor_col >> current.cursor_visible >> current.cursor_size;
        } else if (word == "inputmode") {
            words >> current.input_mode_before >> current.input_mode_after;
        } else if (word == "end") {
            // A case is stored only here, so one cut off before its end line is left out, and a
            // repeated name keeps the later dump.
            dumps[name] = current;
        }
    }
    return dumps;
}

// Wine maps drive Z: to the Unix root by default, so /tmp/a/../b becomes Z:\tmp\b.
std::string windows_path(const std::filesystem::path& path) {
    std::string out = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

WineSession::WineSession(std::filesystem::path tools, std::filesystem::path work)
    : tools_(std::move(tools)), prefix_(std::move(work) / "wineprefix") {
    if (std::system("command -v wine >/dev/null 2>&1") != 0) {
        problem_ = "wine is not installed (make deps-windows)";
        return;
    }
    if (wine_env("") != 0) {
        problem_ = "the Wine prefix " + prefix_.string() + " could not be made";
        return;
    }
    // The lock file lives inside the prefix, so the prefix has to be made first. Close-on-exec
    // keeps started programs from inheriting the descriptor, which would hold the lock after this
    // session has gone.
    users_lock_ = open((prefix_ / ".sessions").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (users_lock_ >= 0) flock(users_lock_, LOCK_SH);
    // One server for the whole session saves its start-up on every program run.
    wine_env("wineserver -p");
}

// Stopping the server ends every program of the prefix, so only the last session to end stops
// it. Trying again after letting go makes sure one of two sessions ending at once does.
WineSession::~WineSession() {
    if (users_lock_ < 0) return;
    // The exclusive lock is granted only when no other session still holds its shared one.
    bool last = flock(users_lock_, LOCK_EX | LOCK_NB) == 0;
    if (!last) {
        flock(users_lock_, LOCK_UN);
        last = flock(users_lock_, LOCK_EX | LOCK_NB) == 0;
    }
    // The lock is still held here, so a session starting now waits for its shared lock until the
    // old server has been told to stop.
    if (last) wine_env("wineserver -k");
    close(users_lock_);
}

// The command goes in unquoted so that it can carry redirections; callers quote its words
// themselves. Gives the exit status, or -1 if the shell did not exit normally.
int WineSession::wine_env(const std::string& command) {
    std::string line =
        shell_quoted((tools_ / "wine-env").string()) + " " + shell_quoted(prefix_.string()) + " " + command;
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int WineSession::run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& log) {
    std::string command = "wine " + shell_quoted(program.string());
    for (const std::string& argument : arguments) command += " " + shell_quoted(argument);
    return wine_env(command + " >" + shell_quoted(log.string()) + " 2>&1");
}

int WineSession::run_without_console(const std::filesystem::path& program, const std::filesystem::path& directory,
                                     const std::filesystem::path& out, const std::filesystem::path& err) {
    // Paths are quoted for the inner shell, then the whole line again for the outer one.
    // Redirections take effect after the cd, so relative output paths start from that directory.
    std::string inner = "cd " + shell_quoted(directory.string()) + " && exec wine " + shell_quoted(program.string()) +
                        " </dev/null >" + shell_quoted(out.string()) + " 2>" + shell_quoted(err.string());
    // A new session has no controlling terminal, and -w makes setsid wait and pass on the
    // program's exit status.
    return wine_env("setsid -w sh -c " + shell_quoted(inner));
}

testing::AssertionResult are_built(std::initializer_list<const char*> programs) {
    for (const char* program : programs)
        if (!std::filesystem::exists(kWindowsBuild / program))
            return testing::AssertionFailure()
                   << (kWindowsBuild / program) << " is missing: build it with `make windows`";
    return testing::AssertionSuccess();
}

void WineSuite::start_session(const std::filesystem::path& work, std::initializer_list<const char*> programs) {
    // A failed assertion returns from this function at once, so no session is made and SetUp then
    // fails each test.
    ASSERT_TRUE(are_built(programs));
    session_ = std::make_unique<WineSession>(kTools, work);
}

void WineSuite::SetUp() {
    ASSERT_NE(session_, nullptr);
    ASSERT_EQ(session_->problem(), "");
}

}  // namespace wine_e2e
