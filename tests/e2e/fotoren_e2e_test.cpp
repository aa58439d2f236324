// The real fotoren in a pseudo-terminal under libvterm, each case in a fresh directory of its
// own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/handed_back.h"
#include "e2e/pty_session.h"
#include "e2e/temp_dir.h"

namespace {

using e2e::Colour;
using e2e::Options;
using e2e::Position;
using e2e::Result;
using e2e::Screen;
using e2e::Stream;
using e2e::TempDir;

const Colour kGrey = Colour::indexed(7), kBlack = Colour::indexed(0);

// ---- expected output --------------------------------------------------------------------

std::u32string decode(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        out += c;
        i += length;
    }
    return out;
}

std::string rtrim(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool is_listed_name(const std::string& name) {
    if (name.size() < 4 || name[0] == '.') return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
    return tail == ".JPG";
}

// The names fotoren lists: regular, not hidden, matching *.JPG in any letter case, in the
// directory's own order.
std::vector<std::string> listed(const TempDir& dir) {
    std::vector<std::string> names;
    for (const std::string& name : dir.listing_order())
        if (dir.is_regular(name) && is_listed_name(name)) names.push_back(name);
    return names;
}

// Characters 7-8 and 10-19, for names whose characters are single bytes.
std::string new_name(const std::string& name) {
    std::string out = name.size() > 6 ? name.substr(6, 2) : "";
    if (name.size() > 9) out += name.substr(9, 10);
    return out;
}

struct Shown {
    std::string name, new_name;  // as the screen shows them (UTF-8)
};

// The lines of a run, each printed after a line break.
std::vector<std::string> run_lines(const std::vector<Shown>& names) {
    std::vector<std::string> lines = {" ", "Carregando o programa ... ", "INICIO ========================="};
    for (const Shown& n : names) lines.push_back("-----> " + n.name);
    lines.insert(lines.end(), {"============================= FIM", " ", " "});
    for (const Shown& n : names) lines.push_back(n.name + " -> " + n.new_name);
    return lines;
}

std::vector<std::string> run_lines(const std::vector<std::string>& ascii_names) {
    std::vector<Shown> shown;
    for (const std::string& name : ascii_names) shown.push_back({name, new_name(name)});
    return run_lines(shown);
}

// Every row the terminal has shown, top to bottom (scrollback included), and the final cursor.
struct Transcript {
    std::vector<std::string> rows;
    Position cursor;
};

// `before`: the rows above the start, the last one the row the cursor starts on. Each line
// begins a new row and wraps at `cols`; a line ending in the last column leaves the cursor at
// the start of the next row.
Transcript lay_out(int cols, const std::vector<std::string>& lines, std::vector<std::string> before = {""}) {
    Transcript t{std::move(before), {}};
    t.cursor = Position{static_cast<int>(t.rows.size()) - 1, static_cast<int>(decode(t.rows.back()).size())};
    for (const std::string& line : lines) {
        std::u32string text = decode(line);
        if (text.empty()) t.rows.push_back("");
        for (std::size_t i = 0; i < text.size(); i += static_cast<std::size_t>(cols))
            t.rows.push_back(e2e::utf8(text.substr(i, static_cast<std::size_t>(cols))));
        std::size_t rest = text.size() % static_cast<std::size_t>(cols);
        if (!text.empty() && rest == 0) t.rows.push_back("");
        t.cursor = Position{static_cast<int>(t.rows.size()) - 1, static_cast<int>(rest)};
    }
    return t;
}

// Screen, scrollback and cursor are the transcript's, its top rows scrolled off.
void expect_transcript(const Result& result, const Transcript& t) {
    const Screen& s = result.screen;
    const int total = static_cast<int>(t.rows.size());
    const int pushed = std::max(0, total - s.rows);
    std::vector<std::string> screen_rows, scrollback;
    for (int r = 0; r < total; ++r)
        (r < pushed ? scrollback : screen_rows).push_back(rtrim(t.rows[static_cast<std::size_t>(r)]));
    screen_rows.resize(static_cast<std::size_t>(s.rows));
    EXPECT_EQ(s.rows_text(), screen_rows);
    // libvterm keeps no scrollback for a one-row screen: its line feed there erases the row.
    if (s.rows > 1) {
        EXPECT_EQ(s.scrollback_text(), scrollback);
    }
    EXPECT_EQ(s.cursor, (Position{t.cursor.row - pushed, t.cursor.col}));
}

// ---- what the program sends ----------------------------------------------------------

// Everything fotoren writes is UTF-8 text, CR, LF, BEL, and these sequences of its own.
const std::regex kOwnSequences(
    "\x1b\\[(\\d+;\\d+H"                    // cursor position
    "|\\d*[CD]"                             // cursor right / left along the row
    "|0;(3[0-7]|9[0-7]);(4[0-7]|10[0-7])m"  // colours
    "|0m"                                   // reset at the end
    "|6n"                                   // cursor position query
    "|\\?25[hl]"                            // cursor visibility
    "|\\?100[06][hl]"                       // mouse reporting
    "|\\?1036[shr])");                      // Alt as ESC: saved, set, restored

void expect_only_own_sequences(const Result& result) {
    int index = 0;
    for (const e2e::OutputPiece& piece : e2e::split_output(result.output)) {
        using Kind = e2e::OutputPiece::Kind;
        const std::string shown = e2e::printable(piece.bytes);
        switch (piece.kind) {
            case Kind::text: break;
            case Kind::control:
                EXPECT_TRUE(piece.bytes == "\r" || piece.bytes == "\n" || piece.bytes == "\a")
                    << "control byte " << shown << " at piece " << index;
                break;
            case Kind::csi:
                EXPECT_TRUE(std::regex_match(piece.bytes, kOwnSequences))
                    << "sequence " << shown << " at piece " << index;
                break;
            default: ADD_FAILURE() << "unexpected " << shown << " at piece " << index;
        }
        ++index;
    }
}

// Cells the program wrote (non-empty cells from `first_row` on) are light grey on black.
void expect_run_colours(const Screen& s, int first_row) {
    for (int r = first_row; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c) {
            const e2e::Cell& cell = s.cell(r, c);
            if (cell.empty()) continue;
            EXPECT_EQ(cell.fg, kGrey) << "row " << r << " col " << c;
            EXPECT_EQ(cell.bg, kBlack) << "row " << r << " col " << c;
            EXPECT_FALSE(cell.bold || cell.reverse || cell.underline) << "row " << r << " col " << c;
        }
}

// The end every run shares: status 0, terminal handed back, nothing foreign sent.
void expect_clean_end(const Result& result) {
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(e2e::handed_back_as_found(result));
    expect_only_own_sequences(result);
}

class Fotoren : public ::testing::Test {
protected:
    Options options(int rows = 24, int cols = 80) const {
        Options o;
        o.argv = {FOTOREN_BINARY};
        o.working_directory = dir.path();
        o.rows = rows;
        o.cols = cols;
        o.timeout = std::chrono::seconds(10);
        return o;
    }

    TempDir dir;
};

// ---- the two-file run ----------------------------------------------------------------

TEST_F(Fotoren, TwoFileExampleShowsTheRunAndRenamesBoth) {
    dir.write("FOTOS_12_345678.JPG", "first picture");
    dir.write("IMG_0001.JPG", "second picture");
    const std::vector<std::string> order = listed(dir);
    ASSERT_EQ(order.size(), 2u);
    const std::string& a = order[0];
    const std::string& b = order[1];
    auto renamed = [](const std::string& name) { return name == "IMG_0001.JPG" ? "01JPG" : "12345678.JPG"; };

    Result result = e2e::run(options());

    expect_clean_end(result);
    const std::vector<std::string> want = {
        "",
        "",  // " "
        "Carregando o programa ...",
        "INICIO =========================",
        "-----> " + a,
        "-----> " + b,
        "============================= FIM",
        "",  // " "
        "",  // " "
        a + " -> " + renamed(a),
        b + " -> " + renamed(b),
    };
    std::vector<std::string> rows = result.screen.rows_text();
    rows.resize(want.size());
    EXPECT_EQ(rows, want);
    for (int r = static_cast<int>(want.size()); r < result.screen.rows; ++r) EXPECT_EQ(result.screen.row(r), "");
    // The rows of " " hold a space the program wrote, and "Carregando ..." ends in one.
    for (int r : {1, 7, 8}) EXPECT_EQ(result.screen.cell(r, 0).chars, U" ") << "row " << r;
    EXPECT_EQ(result.screen.cell(2, 25).chars, U" ");
    // The cursor stands right behind the last new name (after "01JPG" when IMG_0001.JPG comes last).
    EXPECT_EQ(result.screen.cursor, (Position{10, static_cast<int>((b + " -> " + renamed(b)).size())}));

    EXPECT_EQ(dir.names(), (std::vector<std::string>{"01JPG", "12345678.JPG"}));
    EXPECT_EQ(dir.read("12345678.JPG"), "first picture");
    EXPECT_EQ(dir.read("01JPG"), "second picture");
}

// ---- which names are listed -------------------------------------------------------------

struct ListingCase {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> directories;
    std::vector<std::string> listed;  // in any order
};
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.label; }

class Listing : public Fotoren, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(Listing, ListsWhatMatchesAndNothingElse) {
    const ListingCase& c = GetParam();
    for (const std::string& name : c.files) dir.write(name, "contents of " + name);
    for (const std::string& name : c.directories) dir.make_directory(name);
    const std::vector<std::string> order = listed(dir);
    std::vector<std::string> sorted_order = order, want = c.listed;
    std::sort(sorted_order.begin(), sorted_order.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(sorted_order, want) << "the test's own idea of the listing";
    const std::vector<std::string> before = dir.names();

    Result result = e2e::run(options());

    expect_clean_end(result);
    expect_transcript(result, lay_out(80, run_lines(order)));
    if (c.listed.empty()) {
        EXPECT_EQ(dir.names(), before) << "nothing renamed";
        EXPECT_EQ(result.screen.cursor, (Position{6, 1})) << "right behind the last \" \"";
    }
    for (const std::string& name : c.files) {
        bool renamed_away =
            std::find(c.listed.begin(), c.listed.end(), name) != c.listed.end() && !new_name(name).empty();
        EXPECT_EQ(dir.exists(name), !renamed_away) << name;
        if (renamed_away) {
            EXPECT_EQ(dir.read(new_name(name)), "contents of " + name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    E2e, Listing,
    ::testing::Values(
        ListingCase{"NoFileAtAll", {}, {}, {}},
        ListingCase{"NoMatchingFile", {"notes.txt", "photo.png", "JPG", "x.jpeg", "x.JPG.bak", "x.JP"}, {}, {}},
        ListingCase{
            "HiddenFilesAndDirectoriesAreNotListed", {".hidden_12_345678.JPG", ".JPG"}, {"ALBUM_12_345678.JPG"}, {}},
        ListingCase{"LetterCaseIsIgnored", {"photo_12_345678.jpg", "notes.txt"}, {}, {"photo_12_345678.jpg"}},
        ListingCase{"MixedCaseExtension", {"Photo_12_345678.Jpg"}, {}, {"Photo_12_345678.Jpg"}},
        ListingCase{"ShortNameGivesEmptyNewNameAndStays", {"A.JPG"}, {}, {"A.JPG"}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// ---- wrapping at the right edge -----------------------------------------------------------

struct WrapCase {
    const char* label;
    int cols;
    std::string name;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.label; }

class Wrapping : public Fotoren, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(Wrapping, LongLinesContinueOnTheNextRow) {
    const WrapCase& c = GetParam();
    dir.write(c.name, "picture");

    Result result = e2e::run(options(40, c.cols));

    expect_clean_end(result);
    expect_transcript(result, lay_out(c.cols, run_lines(std::vector<std::string>{c.name})));
    EXPECT_EQ(dir.read(new_name(c.name)), "picture");
    EXPECT_FALSE(dir.exists(c.name));
}

std::string name_of_length(std::size_t length) {
    std::string name = "FOTOS_12_345678";
    while (name.size() + 4 < length) name += static_cast<char>('A' + name.size() % 26);
    name.resize(length - 4);
    return name + ".JPG";
}

INSTANTIATE_TEST_SUITE_P(
    E2e, Wrapping,
    ::testing::Values(WrapCase{"NameWrapsOnce", 40, name_of_length(50)},             // "-----> " + 50 = 57
                      WrapCase{"NameEndsInLastColumn", 40, name_of_length(33)},      // "-----> " + 33 = 40
                      WrapCase{"LastLineEndsInLastColumn", 40, name_of_length(24)},  // 24 + " -> " + 12 = 40
                      WrapCase{"NarrowTerminalWrapsManyTimes", 20, name_of_length(61)},
                      WrapCase{"HeaderWiderThanTerminal", 30, name_of_length(19)}),  // the header is 32 wide
    [](const auto& param_info) { return std::string(param_info.param.label); });

// Spelled out once, without the layout helper: a text ending in the last column leaves an
// empty row before the next line.
TEST_F(Fotoren, TextEndingInTheLastColumnLeavesAnEmptyRow) {
    const std::string name = "FOTOS_12_345678ABCDEFGHIJKLMN.JPG";  // 33: "-----> " + name fills 40 columns
    ASSERT_EQ(name.size(), 33u);
    dir.write(name);

    Result result = e2e::run(options(24, 40));

    expect_clean_end(result);
    EXPECT_EQ(result.screen.row(4), "-----> " + name);
    EXPECT_EQ(result.screen.row(5), "");
    EXPECT_EQ(result.screen.row(6), "============================= FIM");
    EXPECT_EQ(result.screen.row(9), name + " -> 123");
    EXPECT_EQ(result.screen.row(10), "45678ABCD");
    EXPECT_EQ(result.screen.cursor, (Position{10, 9}));
}

// ---- scrolling ------------------------------------------------------------------------------

struct ScrollCase {
    const char* label;
    int rows, cols, files;
    std::string tail;  // makes names longer than the standard 19 characters
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.label; }

class Scrolling : public Fotoren, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(Scrolling, EarlierLinesGoToTheScrollbackByLineFeeds) {
    const ScrollCase& c = GetParam();
    for (int i = 0; i < c.files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "FOTOS_%02d_%06d%s.JPG", i % 100, i, c.tail.c_str());
        dir.write(name, name);
    }
    const std::vector<std::string> order = listed(dir);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(c.files));
    const std::vector<std::string> lines = run_lines(order);

    Options o = options(c.rows, c.cols);
    o.prefill = "\x1b[33;45mearlier\x1b[0m\r\n";
    Result result = e2e::run(o);

    expect_clean_end(result);
    std::vector<std::string> before = lay_out(c.cols, {"earlier"}).rows;  // wrapped like the run's text
    before.erase(before.begin());
    if (before.back().size() == static_cast<std::size_t>(c.cols)) before.pop_back();  // already on a new row
    before.push_back("");
    const Transcript t = lay_out(c.cols, lines, before);
    ASSERT_GT(t.rows.size(), static_cast<std::size_t>(c.rows));
    expect_transcript(result, t);
    // The earlier output went into the scrollback as the terminal showed it, never redrawn.
    if (c.rows > 1) {
        ASSERT_FALSE(result.screen.scrollback.empty());
        EXPECT_EQ(result.screen.scrollback_text().front(), before.front());
        EXPECT_EQ(result.screen.scrollback.front()[0].fg, Colour::indexed(3));
        EXPECT_EQ(result.screen.scrollback.front()[0].bg, Colour::indexed(5));
    }
    EXPECT_EQ(result.output.find("earl"), std::string::npos);

    // Each row costs its text and a few bytes of movement; a repaint of the window per line
    // would cost rows x cols bytes each time.
    std::size_t text_bytes = 0;
    for (const std::string& line : lines) text_bytes += line.size();
    const std::size_t allowance = text_bytes + 16 * t.rows.size() + 64;
    EXPECT_LE(result.output.size(), allowance) << e2e::printable(result.output);

    // Rows scrolled in are blank on black; the run's text is grey on black.
    expect_run_colours(result.screen, 0);
    for (int col = t.cursor.col; col < c.cols; ++col)
        EXPECT_EQ(result.screen.cell(c.rows - 1, col).bg, kBlack) << "bottom row, col " << col;

    for (const std::string& name : order) EXPECT_EQ(dir.read(new_name(name)), name);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(E2e, Scrolling,
                         ::testing::Values(ScrollCase{"SmallWindow", 8, 40, 9, ""},
                                           ScrollCase{"ManyFiles", 24, 80, 300, ""},
                                           ScrollCase{"WrapsAndScrolls", 6, 20, 10, "_AND_A_LONGER_TAIL"},
                                           ScrollCase{"LinesEndAtTheEdgeOfTheBottomRow", 6, 20, 4, "_ENDS_AT_EDGE_"},
                                           ScrollCase{"OneRow", 1, 40, 3, ""},
                                           ScrollCase{"TinyWindow", 3, 5, 3, ""}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });
// clang-format on

// ---- the screen before the start --------------------------------------------------------

struct PrefillCase {
    const char* label;
    std::string prefill;
    std::vector<std::string> before;  // rows it leaves, the last one the cursor's
};
void PrintTo(const PrefillCase& c, std::ostream* os) { *os << c.label; }

class EarlierScreen : public Fotoren, public ::testing::WithParamInterface<PrefillCase> {};

TEST_P(EarlierScreen, StaysUntouched) {
    const PrefillCase& c = GetParam();
    dir.write("FOTOS_12_345678.JPG");
    Options o = options(24, 60);
    o.prefill = c.prefill;
    Result result = e2e::run(o);

    expect_clean_end(result);
    expect_transcript(result, lay_out(60, run_lines(std::vector<std::string>{"FOTOS_12_345678.JPG"}), c.before));
    // Its colours too: red on blue, as the prefill drew it, on the screen or in the scrollback.
    const Screen& s = result.screen;
    const int pushed = static_cast<int>(s.scrollback.size());
    auto cell = [&](int row, int col) -> const e2e::Cell& {
        return row < pushed ? s.scrollback.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col))
                            : s.cell(row - pushed, col);
    };
    for (int r = 0; r + 1 < static_cast<int>(c.before.size()); ++r)
        for (int col = 0; col < static_cast<int>(c.before[static_cast<std::size_t>(r)].size()); ++col) {
            EXPECT_EQ(cell(r, col).fg, Colour::indexed(1)) << r << "," << col;
            EXPECT_EQ(cell(r, col).bg, Colour::indexed(4)) << r << "," << col;
        }
    expect_run_colours(s, std::max(0, static_cast<int>(c.before.size()) - pushed));
    EXPECT_EQ(result.output.find("hello"), std::string::npos) << "earlier text is never redrawn";
}

std::string numbered_lines(int count) {
    std::string text = "\x1b[31;44m";
    for (int i = 1; i <= count; ++i) text += "hello " + std::to_string(i) + "\r\n";
    return text + "\x1b[0m";
}

std::vector<std::string> numbered_rows(int count) {
    std::vector<std::string> rows;
    for (int i = 1; i <= count; ++i) rows.push_back("hello " + std::to_string(i));
    rows.push_back("");
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    E2e, EarlierScreen,
    ::testing::Values(
        PrefillCase{"CursorAtStartOfEmptyRow", "\x1b[31;44mhello\r\nworld\x1b[0m\r\n", {"hello", "world", ""}},
        PrefillCase{"CursorBehindAPrompt", "\x1b[31;44mhello\r\n$ fotoren\x1b[0m", {"hello", "$ fotoren"}},
        PrefillCase{"CursorLowerDown", "\x1b[31;44mhello\x1b[0m\r\n\r\n\r\n\r\n", {"hello", "", "", "", ""}},
        PrefillCase{"CursorOnTheBottomRow", numbered_lines(23), numbered_rows(23)},
        PrefillCase{"PromptOnTheBottomRow", numbered_lines(23) + "$ fotoren",
                    [] {
                        std::vector<std::string> rows = numbered_rows(23);
                        rows.back() = "$ fotoren";
                        return rows;
                    }()},
        PrefillCase{"ScreenAndScrollbackFull", numbered_lines(40), numbered_rows(40)}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// ---- standard streams ------------------------------------------------------------------------

struct StreamsCase {
    const char* label;
    Stream in, out, err;
};
void PrintTo(const StreamsCase& c, std::ostream* os) { *os << c.label; }

class StandardStreams : public Fotoren, public ::testing::WithParamInterface<StreamsCase> {};

TEST_P(StandardStreams, OutputGoesToTheTerminalNotToStandardOutput) {
    const StreamsCase& c = GetParam();
    dir.write("FOTOS_12_345678.JPG");
    Options o = options();
    o.stdin_to = c.in;
    o.stdout_to = c.out;
    o.stderr_to = c.err;
    Result result = e2e::run(o);

    expect_clean_end(result);
    expect_transcript(result, lay_out(80, run_lines(std::vector<std::string>{"FOTOS_12_345678.JPG"})));
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_EQ(result.stderr_bytes, "");
    EXPECT_TRUE(dir.exists("12345678.JPG"));
}

INSTANTIATE_TEST_SUITE_P(
    E2e, StandardStreams,
    ::testing::Values(StreamsCase{"AllOnTheTerminal", Stream::pty, Stream::pty, Stream::pty},
                      StreamsCase{"StdoutToFile", Stream::pty, Stream::file, Stream::pty},
                      StreamsCase{"StdoutAndStderrToFiles", Stream::pty, Stream::file, Stream::file},
                      StreamsCase{"StdinFromDevNull", Stream::null, Stream::file, Stream::pty},
                      StreamsCase{"NoStandardStreamOnTheTerminal", Stream::null, Stream::null, Stream::file}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// ---- names that are not plain ASCII ---------------------------------------------------------

struct NameCase {
    const char* label;
    std::string on_disk;     // the name's bytes in the file system
    std::string shown;       // how the screen shows it
    std::string shown_new;   // how the screen shows the new name
    std::string renamed_to;  // the file's name afterwards (on_disk when the rename cannot reach it)
    int bells = 0;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class OddNames : public Fotoren, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OddNames, ShowAsGlyphsAndNeverAsControls) {
    const NameCase& c = GetParam();
    dir.write(c.on_disk, "picture");
    Options o = options(24, 80);
    o.prefill = "\x1b[32mstill here\x1b[0m\r\n";
    Result result = e2e::run(o);

    expect_clean_end(result);
    expect_transcript(result, lay_out(80, run_lines(std::vector<Shown>{{c.shown, c.shown_new}}), {"still here", ""}));
    EXPECT_EQ(result.screen.cell(0, 0).fg, Colour::indexed(2)) << "the screen was not cleared or recoloured";
    expect_run_colours(result.screen, 1);
    EXPECT_EQ(result.screen.bells, c.bells);
    EXPECT_EQ(dir.names(), std::vector<std::string>{c.renamed_to});
    EXPECT_EQ(dir.read(c.renamed_to), "picture");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    E2e, OddNames,
    ::testing::Values(
        // ESC shows as ←; the CSI that follows is plain text.
        NameCase{"EraseDisplaySequence", "X\x1b[2JY.JPG", "X←[2JY.JPG", ".JG", ".JG"},
        NameCase{"ColourSequence", "\x1b[31mRED\x1b[0m.JPG", "←[31mRED←[0m.JPG", "ED[0m.JPG", "ED[0m.JPG"},
        NameCase{"TitleSequence", "\x1b]0;owned\x07X.JPG", "←]0;owned•X.JPG", "ne•X.JPG", "ne\x07X.JPG"},
        // Bytes 01-1F other than the ones the console acts on, per the control glyph table.
        NameCase{"ControlBytes",
                 "C\x01\x02\x03\x04\x05\x06\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1c\x1d\x1e\x1f\t.JPG",
                 "C☺☻♥♦♣♠♂♀♫☼►◄↕‼¶§▬↨↑↓→∟↔▲▼○.JPG", "♠♂♫☼►◄↕‼¶§▬↨",
                 "\x06\x0b\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17"},
        // DEL would be nothing on a terminal; it shows as the code page's ⌂.
        NameCase{"Delete", "ABCDE\x7f" "12X345678.JPG", "ABCDE⌂12X345678.JPG", "12345678.JPG", "12345678.JPG"},
        // Bell, backspace, carriage return and line feed in a name are data: they show as their
        // glyphs, ring nothing and move nothing, so a name cannot wipe or forge a line.
        NameCase{"Bell", "BELL\x07NAME.JPG", "BELL•NAME.JPG", "AM.JPG", "AM.JPG"},
        NameCase{"Backspace", "AB\x08" "CD.JPG", "AB◘CD.JPG", "JP", "JP"},
        NameCase{"ForgedLine", "AB\r\n-----> X\rY.JPG", "AB♪◙-----> X♪Y.JPG", "--> X♪Y.JPG", "--> X\rY.JPG"},
        // A lone C1 byte is not UTF-8, and U+009B is not in Windows-1252: both become "?", and
        // the rename from that text cannot reach the file.
        NameCase{"RawCsiByte", "FOTOS\x9b" "12X345678.JPG", "FOTOS?12X345678.JPG", "12345678.JPG", "FOTOS\x9b" "12X345678.JPG"},
        NameCase{"EncodedCsiCharacter", "FOTOS\xc2\x9b" "12X345678.JPG", "FOTOS?12X345678.JPG", "12345678.JPG",
                 "FOTOS\xc2\x9b" "12X345678.JPG"},
        NameCase{"CharacterOutsideWindows1252", "FOTOS中12X345678.JPG", "FOTOS?12X345678.JPG", "12345678.JPG",
                 "FOTOS中12X345678.JPG"},
        // é is the byte E9, shown through code page 437 as Θ; positions count it once.
        NameCase{"EAcuteCountsOnce", "FOTOSé12X345678.JPG", "FOTOSΘ12X345678.JPG", "12345678.JPG", "12345678.JPG"},
        // € is 80 (Ç), ü is FC (ⁿ); the undefined 81 stands for U+0081 and shows as ü.
        NameCase{"Windows1252Letters", "€uro_ü_café.JPG", "Çuro_ⁿ_cafΘ.JPG", "_cfΘ.JPG", "_cfé.JPG"},
        NameCase{"UndefinedWindows1252Byte", "FOTOS\xc2\x81" "12X345678.JPG", "FOTOSü12X345678.JPG", "12345678.JPG",
                 "12345678.JPG"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });
// clang-format on

TEST_F(Fotoren, EAcuteNameIsRenamedByCharacterPositions) {
    dir.write("FOTOSé12X345678.JPG", "the picture");
    Result result = e2e::run(options());
    expect_clean_end(result);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"12345678.JPG"});
    EXPECT_EQ(dir.read("12345678.JPG"), "the picture");
    EXPECT_TRUE(result.screen.contains("FOTOSΘ12X345678.JPG -> 12345678.JPG"));
}

// ---- renames that cannot happen ---------------------------------------------------------------

// The name decodes with "?" for its Chinese character; a link to a system directory bears that
// converted name. The rename from the converted text must reach neither.
TEST_F(Fotoren, LossyNameReachesNeitherItsFileNorTheEntryOfTheConvertedName) {
    dir.write("FOTOS中12X345678.JPG", "picture");
    std::filesystem::create_directory_symlink("/usr", dir.path() / "FOTOS?12X345678.JPG");
    Result result = e2e::run(options());

    expect_clean_end(result);
    expect_transcript(result, lay_out(80, run_lines(std::vector<Shown>{{"FOTOS?12X345678.JPG", "12345678.JPG"}})));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"FOTOS?12X345678.JPG", "FOTOS中12X345678.JPG"}));
    EXPECT_EQ(std::filesystem::read_symlink(dir.path() / "FOTOS?12X345678.JPG"), "/usr");
}

TEST_F(Fotoren, SecondNameGivingTheSameNewNameStays) {
    dir.write("AAAAAA12X345678.JPG", "from A");
    dir.write("BBBBBB12Y345678.JPG", "from B");
    const std::vector<std::string> order = listed(dir);
    ASSERT_EQ(order.size(), 2u);

    Result result = e2e::run(options());

    expect_clean_end(result);
    expect_transcript(result, lay_out(80, run_lines(order)));
    const std::string first = order[0], second = order[1];
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"12345678.JPG", second}));
    EXPECT_EQ(dir.read("12345678.JPG"), "from " + first.substr(0, 1));
    EXPECT_EQ(dir.read(second), "from " + second.substr(0, 1));
}

TEST_F(Fotoren, NewNameOfAnExistingFileLeavesBoth) {
    dir.write("IMG_0001.JPG", "picture");
    dir.write("01JPG", "already here");
    Result result = e2e::run(options());
    expect_clean_end(result);
    expect_transcript(result, lay_out(80, run_lines(std::vector<std::string>{"IMG_0001.JPG"})));
    EXPECT_EQ(dir.read("IMG_0001.JPG"), "picture");
    EXPECT_EQ(dir.read("01JPG"), "already here");
}

// ---- colours and the terminal handed back ------------------------------------------------------

TEST_F(Fotoren, RunIsGreyOnBlackWhateverTheTerminalUsedBefore) {
    dir.write("FOTOS_12_345678.JPG");
    dir.write("IMG_0001.JPG");
    Options o = options(10, 50);  // small enough to scroll too
    o.default_colours = {Colour::rgb(0, 0, 0), Colour::rgb(255, 255, 224)};
    o.prefill = "\x1b[1;4;7;31;44mbold red\r\n";  // the pen stays bold, underlined, reversed, red on blue
    const std::vector<std::string> order = listed(dir);
    Result result = e2e::run(o);

    expect_clean_end(result);
    const Transcript t = lay_out(50, run_lines(order), {"bold red", ""});
    expect_transcript(result, t);
    ASSERT_EQ(result.screen.scrollback.size(), 2u);
    EXPECT_TRUE(result.screen.scrollback[0][0].bold) << "the earlier text kept its look";
    expect_run_colours(result.screen, 0);
    // The colours come from explicit SGR sequences, not from the terminal's defaults.
    EXPECT_NE(result.output.find("\x1b[0;37;40m"), std::string::npos);
    EXPECT_FALSE(result.screen.pen_bold);
    EXPECT_FALSE(result.screen.pen_reverse);
}

struct ModesCase {
    const char* label;
    std::function<void(termios&)> change;
};
void PrintTo(const ModesCase& c, std::ostream* os) { *os << c.label; }

class TerminalModes : public Fotoren, public ::testing::WithParamInterface<ModesCase> {};

TEST_P(TerminalModes, AreHandedBackAsFound) {
    dir.write("FOTOS_12_345678.JPG");
    Options o = options();
    termios modes = e2e::fresh_pty_modes();
    GetParam().change(modes);
    o.modes = modes;

    Result result = e2e::run(o);

    expect_clean_end(result);
    expect_transcript(result, lay_out(80, run_lines(std::vector<std::string>{"FOTOS_12_345678.JPG"})));
    EXPECT_TRUE(e2e::same_terminal_modes(modes, result.modes_before));
    EXPECT_TRUE(e2e::same_terminal_modes(modes, result.modes_after));
    // The last things sent reset the colours and restore the Alt mode; the cursor was never hidden.
    const std::string reset = "\x1b[0m\x1b[?1036r";
    ASSERT_GE(result.output.size(), reset.size());
    EXPECT_EQ(result.output.substr(result.output.size() - reset.size()), reset);
    EXPECT_EQ(result.output.find("\x1b[?25l"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(E2e, TerminalModes,
                         ::testing::Values(ModesCase{"KernelDefaults", [](termios&) {}},
                                           ModesCase{"EchoOffAndRawInput",
                                                     [](termios& m) {
                                                         m.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
                                                         m.c_cc[VMIN] = 0;
                                                         m.c_cc[VTIME] = 3;
                                                     }},
                                           ModesCase{"OddControlCharacters",
                                                     [](termios& m) {
                                                         m.c_cc[VINTR] = 0x07;
                                                         m.c_cc[VEOF] = 0x01;
                                                         m.c_iflag |= IXANY;
                                                     }},
                                           // Line breaks then need their carriage return from the program.
                                           ModesCase{"NoCarriageReturnAddedToLineFeeds",
                                                     [](termios& m) { m.c_oflag &= ~static_cast<tcflag_t>(ONLCR); }},
                                           ModesCase{"NoOutputProcessing",
                                                     [](termios& m) { m.c_oflag &= ~static_cast<tcflag_t>(OPOST); }}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// Keys typed while fotoren waits for the cursor report come before the report in the input;
// they are passed over, and the report still places the run.
TEST_F(Fotoren, KeysTypedBeforeTheCursorReportAreNotTakenForIt) {
    dir.write("FOTOS_12_345678.JPG");
    Options o = options(24, 60);
    o.prefill = "hello\r\n";
    o.answer_queries = false;  // the test answers itself, after the keys
    e2e::Session session(o);
    ASSERT_TRUE(session.wait_until([&](const Screen&) { return session.output().find("\x1b[6n") != std::string::npos; },
                                   std::chrono::seconds(5)));
    session.send("xyz\x1b[A\x1b[2;1R");
    Result result = session.finish();

    expect_clean_end(result);
    expect_transcript(result, lay_out(60, run_lines(std::vector<std::string>{"FOTOS_12_345678.JPG"}), {"hello", ""}));
}

// A terminal that never answers the cursor query: after the wait the run starts on the bottom
// row and completes.
TEST_F(Fotoren, TerminalThatDoesNotAnswerGetsTheRunAtTheBottom) {
    dir.write("FOTOS_12_345678.JPG");
    Options o = options(16, 60);
    o.answer_queries = false;
    o.prefill = "hello\r\n";
    Result result = e2e::run(o);

    expect_clean_end(result);
    std::vector<std::string> before = {"hello"};
    before.resize(16);  // the cursor taken as the start of the bottom row
    expect_transcript(result, lay_out(60, run_lines(std::vector<std::string>{"FOTOS_12_345678.JPG"}), before));
    EXPECT_TRUE(dir.exists("12345678.JPG"));
}

struct HostileReportCase {
    const char* label;
    std::string report;               // the answer to the cursor query
    std::string prefill;              // leaves the emulator's cursor where the run should start
    std::vector<std::string> before;  // the rows that leaves, the last one the cursor's
};
void PrintTo(const HostileReportCase& c, std::ostream* os) { *os << c.label; }

class HostileCursorReport : public Fotoren, public ::testing::WithParamInterface<HostileReportCase> {};

// Numbers beyond any int in the answer are bounded: the cursor goes to the window's last cell;
// a negative one makes no report at all, as if the terminal had not answered.
TEST_P(HostileCursorReport, IsReadWithBounds) {
    const HostileReportCase& c = GetParam();
    dir.write("FOTOS_12_345678.JPG");
    Options o = options(16, 60);
    o.answer_queries = false;
    o.prefill = c.prefill;
    e2e::Session session(o);
    ASSERT_TRUE(session.wait_until([&](const Screen&) { return session.output().find("\x1b[6n") != std::string::npos; },
                                   std::chrono::seconds(5)));
    session.send(c.report);
    Result result = session.finish();

    expect_clean_end(result);
    expect_transcript(result, lay_out(60, run_lines(std::vector<std::string>{"FOTOS_12_345678.JPG"}), c.before));
    EXPECT_TRUE(dir.exists("12345678.JPG"));
}

std::vector<std::string> rows_to_cursor(int rows, int cursor_col) {
    std::vector<std::string> before(static_cast<std::size_t>(rows));
    before.back() = std::string(static_cast<std::size_t>(cursor_col), ' ');
    return before;
}

INSTANTIATE_TEST_SUITE_P(
    E2e, HostileCursorReport,
    ::testing::Values(HostileReportCase{"TwentyDigitNumbers", "\x1b[99999999999999999999;99999999999999999999R",
                                        "\x1b[16;60H", rows_to_cursor(16, 59)},
                      HostileReportCase{"JustBeyondTheLargestInt", "\x1b[2147483648;2147483648R", "\x1b[16;60H",
                                        rows_to_cursor(16, 59)},
                      HostileReportCase{"SmallestInt", "\x1b[-2147483648;-2147483648R", "\x1b[16;1H",
                                        rows_to_cursor(16, 0)},
                      HostileReportCase{"SmallestIntThenAFairReport", "\x1b[-2147483648;1R\x1b[3;5R", "\x1b[3;5H",
                                        rows_to_cursor(3, 4)}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// A terminal that reports a window of 0 x 0 is taken as the classic 24 x 80 and still gets the run.
TEST_F(Fotoren, WindowReportedAsZeroByZeroIsTakenAsTwentyFourByEighty) {
    dir.write("FOTOS_12_345678.JPG");
    Options o = options(24, 80);
    o.reported_size = std::pair{0, 0};
    o.prefill = "hello\r\n";
    Result result = e2e::run(o);

    expect_clean_end(result);
    expect_transcript(result, lay_out(80, run_lines(std::vector<std::string>{"FOTOS_12_345678.JPG"}), {"hello", ""}));
    EXPECT_TRUE(dir.exists("12345678.JPG"));
}

// A terminal that reports a window of 65535 x 65535 (the emulator shows 24 x 80): the model
// covers a bounded part of it, so the run completes and renames at once, in an address space
// far too small for a model of the whole window. The covered part holds the window's bottom row
// and the cursor is above it, so the run's text starts on the covered part's first row, which
// this terminal, being much smaller, shows as its bottom row.
TEST_F(Fotoren, AbsurdWindowSizeIsCoveredInABoundedPart) {
    dir.write("FOTOS_12_345678.JPG");
    Options o = options(24, 80);
    o.reported_size = std::pair{65535, 65535};
#if !defined(__SANITIZE_ADDRESS__)  // its shadow memory needs far more address space
    o.argv = {"/bin/sh", "-c", "ulimit -v 131072 && exec \"$0\"", FOTOREN_BINARY};  // 128 MiB
#endif
    const auto started = std::chrono::steady_clock::now();
    Result result = e2e::run(o);

    expect_clean_end(result);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_TRUE(dir.exists("12345678.JPG"));
    EXPECT_TRUE(result.screen.contains("FOTOS_12_345678.JPG -> 12345678.JPG"));
}

// A window made narrower while the program runs: its next line wraps at the new width.
TEST_F(Fotoren, ResizedWindowIsFollowed) {
    Options o = options(24, 80);
    o.argv = {FRAME_TEST_PROGRAM, "print-after-go"};
    e2e::Session session(o);
    ASSERT_TRUE(session.wait_for_text("ready", std::chrono::seconds(10)));
    session.resize(24, 40);
    dir.write("go");
    Result result = session.finish();

    expect_clean_end(result);
    std::vector<std::string> rows = result.screen.rows_text();
    const auto first = std::find(rows.begin(), rows.end(), std::string(40, 'x'));
    ASSERT_NE(first, rows.end()) << testing::PrintToString(rows);
    ASSERT_LT(first + 2, rows.end());
    EXPECT_EQ(*(first + 1), std::string(40, 'x'));
    EXPECT_EQ(*(first + 2), std::string(20, 'x'));
}

// Under a locale whose character set is ASCII, glyphs go out as ASCII look-alikes: no byte a
// terminal not in UTF-8 mode would take for a C1 control (¾ is byte BE, whose glyph is ╛).
TEST_F(Fotoren, AsciiLocaleSendsNoByteAbove7F) {
    dir.write(
        "ABCDEF\xc2\xbe"
        "2J\xc2\xbe"
        "31mXYZ.JPG",
        "picture");
    Options o = options(24, 80);
    o.environment = {"TERM=xterm-256color", "LC_ALL=C", "PATH=/usr/bin:/bin",
                     "XDG_STATE_HOME=" + e2e::state_home().string()};
    Result result = e2e::run(o);

    expect_clean_end(result);
    for (char byte : result.output) ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << e2e::printable(result.output);
    EXPECT_TRUE(result.screen.contains("-----> ABCDEF+2J+31mXYZ.JPG"));
    EXPECT_TRUE(result.screen.contains("ABCDEF+2J+31mXYZ.JPG -> +2+31mXYZ.JP"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"\xc2\xbe"
                                                    "2\xc2\xbe"
                                                    "31mXYZ.JP"});
}

}  // namespace
