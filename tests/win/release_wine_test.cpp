// The Windows release as a user gets it (make package-windows): the stripped exe, its version
// resource, the zip and the installer, whose round trip runs under Wine in a prefix of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "wine_session.h"

namespace fs = std::filesystem;
using wine_e2e::read_file;
using wine_e2e::windows_path;

namespace {

using wine_e2e::kWindowsBuild;
const fs::path kPackage = kWindowsBuild / "package";
const fs::path kExe = kPackage / "fotoren.exe";
const fs::path kZip = kPackage / "fotoren-" FOTOREN_VERSION "-win64.zip";
const fs::path kMsi = kPackage / "fotoren-" FOTOREN_VERSION "-win64.msi";
const fs::path kLauncher = kWindowsBuild / "tests/win/launcher.exe";
const fs::path kVersionProgram = kWindowsBuild / "tests/win/version_program.exe";
const fs::path kWork = WIN_RELEASE_WORK;
const fs::path kSource = FOTOREN_SOURCE;

// Standard output of a Linux command.
std::string output_of(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    for (int c; pipe && (c = std::fgetc(pipe.get())) != EOF;) text += static_cast<char>(c);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Each test in a fresh folder of its own, with the release built.
class Release : public testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& file : {kExe, kZip, kMsi})
            ASSERT_TRUE(fs::exists(file)) << file << " is missing: build it with `make package-windows`";
        folder_ = kWork / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    fs::path folder_;
};

// The tests that run Windows programs, in one Wine session.
class WineRelease : public Release {
protected:
    static void SetUpTestSuite() { session_ = std::make_unique<wine_e2e::WineSession>(wine_e2e::kTools, kWork); }
    static void TearDownTestSuite() { session_.reset(); }

    void SetUp() override {
        Release::SetUp();
        ASSERT_TRUE(wine_e2e::are_built({"tests/win/launcher.exe", "tests/win/version_program.exe"}));
        ASSERT_EQ(session_->problem(), "");
    }

    // A Windows program run under Wine: its exit code, and what it wrote in `output`.
    int run(const fs::path& program, const std::vector<std::string>& arguments, std::string& output) {
        const fs::path log = folder_ / "wine.log";
        int code = session_->run(program, arguments, log);
        output = read_file(log);
        return code;
    }

    static std::unique_ptr<wine_e2e::WineSession> session_;
};

std::unique_ptr<wine_e2e::WineSession> WineRelease::session_;

// A build that links the C++ runtime or threads dynamically needs DLLs no Windows has; one not
// stripped carries megabytes of debug information.
TEST_F(Release, ExeIsStrippedAndImportsOnlySystemDlls) {
    // shell32 splits the wide command line into arguments.
    const std::set<std::string> system_dlls = {"kernel32.dll", "user32.dll", "msvcrt.dll", "advapi32.dll",
                                               "shell32.dll"};
    const std::string headers = output_of("x86_64-w64-mingw32-objdump -p -h '" + kExe.string() + "'");
    std::set<std::string> imports;
    const std::regex dll_name(R"(DLL Name: (\S+))");
    for (std::sregex_iterator it(headers.begin(), headers.end(), dll_name), end; it != end; ++it) {
        std::string name = (*it)[1];
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        imports.insert(name);
    }
    EXPECT_TRUE(imports.count("kernel32.dll")) << headers;
    for (const std::string& dll : imports) EXPECT_TRUE(system_dlls.count(dll)) << dll << " is no system DLL";
    EXPECT_EQ(headers.find(".debug_"), std::string::npos) << "debug sections left in the release exe";
}

// What Explorer shows as the version is what --version prints.
TEST_F(WineRelease, VersionResourceIsTheVersionText) {
    std::string version_text, resource;
    ASSERT_EQ(run(kExe, {"--version"}, version_text), 0) << version_text;
    ASSERT_EQ(run(kVersionProgram, {windows_path(kExe)}, resource), 0) << "no version resource: " << resource;
    const std::vector<std::string> items = lines_of(resource);
    ASSERT_EQ(items.size(), 4u) << resource;
    EXPECT_EQ(version_text, "fotoren " + items[0] + "\r\n");
    EXPECT_EQ(items[1], items[0]) << "file version";
    EXPECT_EQ(items[2], items[0] + ".0") << "fixed file version";
    EXPECT_EQ(items[3], items[0] + ".0") << "fixed product version";
}

// The zip holds the release exe and the two texts with Windows line ends, nothing else.
TEST_F(Release, ZipHoldsTheProgramAndItsTextsWithCrlf) {
    ASSERT_EQ(
        std::system(("cd '" + folder_.string() + "' && '" CMAKE_COMMAND "' -E tar xf '" + kZip.string() + "'").c_str()),
        0);
    EXPECT_EQ(names_in(folder_), (std::set<std::string>{"fotoren.exe", "README.txt", "LICENSE.txt"}));
    EXPECT_TRUE(read_file(folder_ / "fotoren.exe") == read_file(kExe)) << "not the release exe";
    EXPECT_TRUE(read_file(folder_ / "LICENSE.txt") == with_crlf(read_file(kSource / "LICENSE")))
        << "not LICENSE with CRLF (make package-windows after a change)";
    // The byte order mark tells every Notepad that the text is UTF-8.
    EXPECT_TRUE(read_file(folder_ / "README.txt") == "\xEF\xBB\xBF" + with_crlf(read_file(kSource / "README.md")))
        << "not README.md with CRLF after a byte order mark (make package-windows after a change)";
}

const char* const kEnvironmentKey = R"(HKLM\System\CurrentControlSet\Control\Session Manager\Environment)";
const char* const kUninstallKey = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)";

// Installs, finds the program on PATH from a new command prompt and renames with it, uninstalls:
// no file, no Uninstall entry, PATH exactly as before (no ";" left behind).
TEST_F(WineRelease, MsiInstallsOnPathAndUninstallsWithoutTrace) {
    const fs::path installed = kWork / "wineprefix/drive_c/Program Files/fotoren";
    auto system_path = [&] {
        std::string out;
        EXPECT_EQ(run("reg", {"query", kEnvironmentKey, "/v", "PATH"}, out), 0) << out;
        std::smatch value;
        EXPECT_TRUE(std::regex_search(out, value, std::regex(R"(PATH\s+REG_\w+\s+([^\r\n]*))"))) << out;
        return value.size() > 1 ? value[1].str() : std::string();
    };
    auto registered = [&] {
        std::string out;
        run("reg", {"query", kUninstallKey, "/s"}, out);
        return std::regex_search(out, std::regex(R"(DisplayName\s+REG_SZ\s+fotoren\r?\n)"));
    };
    // A new command prompt, in a console without a window, runs `fotoren` from PATH in `dir`.
    const fs::path dir = folder_ / "dir";
    auto rename_from_path = [&] {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "FOTOS_12_345678.JPG") << "picture";
        std::string out;
        run(kLauncher, {"cmd", "/c", "cd /d " + windows_path(dir) + " && fotoren"}, out);
        return names_in(dir) == std::set<std::string>{"12345678.JPG"};
    };
    const std::string before = system_path();
    ASSERT_FALSE(registered()) << "left installed by an earlier run: remove " << kWork / "wineprefix";
    ASSERT_FALSE(rename_from_path()) << "fotoren on PATH before the installation";

    std::string out;
    ASSERT_EQ(run("msiexec", {"/i", windows_path(kMsi), "/qn"}, out), 0) << out;
    EXPECT_EQ(names_in(installed), (std::set<std::string>{"fotoren.exe", "README.txt", "LICENSE.txt"}));
    EXPECT_TRUE(read_file(installed / "fotoren.exe") == read_file(kExe)) << "not the release exe";
    EXPECT_EQ(system_path(), "C:\\Program Files\\fotoren\\;" + before);
    EXPECT_TRUE(registered());
    EXPECT_TRUE(rename_from_path());

    ASSERT_EQ(run("msiexec", {"/x", windows_path(kMsi), "/qn"}, out), 0) << out;
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_FALSE(registered());
    EXPECT_EQ(system_path(), before);
    EXPECT_FALSE(rename_from_path());
}

}  // namespace
