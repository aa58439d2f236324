#include "console/screen/writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "recording_device.h"
#include "text/charset.h"

namespace {

using console::Point;
using console::Writer;
using testing_support::RecordingDevice;

// A writer over a recording device of the given size whose window shows everything.
struct Fixture {
    RecordingDevice* device;
    std::unique_ptr<Writer> writer;

    Fixture(int rows, int cols, Point cursor = {}, bool can_scroll = true) {
        auto owned = std::make_unique<RecordingDevice>(rows, cols, cursor, can_scroll);
        owned->fill(console::DeviceCell{u' ', 7});
        device = owned.get();
        writer = std::make_unique<Writer>(std::move(owned));
        device->forget_calls();
    }

    std::string model_row(int row) const {
        std::string text;
        for (int c = 0; c < writer->cols(); ++c) text += static_cast<char>(writer->cell(row, c).byte);
        return text;
    }

    // After every send the device shows exactly what the model holds.
    void expect_device_matches_model() const {
        for (int r = 0; r < writer->rows(); ++r)
            for (int c = 0; c < writer->cols(); ++c) {
                const console::Cell& cell = writer->cell(r, c);
                ASSERT_EQ(device->at(r, c),
                          (console::DeviceCell{text::cell_from_byte(cell.byte), cell.colour, cell.default_colours}))
                    << r << "," << c;
            }
    }
};

std::string pad(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

TEST(WriterStart, TakesOverWindowCellsAndCursorAndBlanksTheRest) {
    auto owned = std::make_unique<RecordingDevice>(6, 10, Point{3, 4});
    RecordingDevice* device = owned.get();
    device->window_ = console::Rect{2, 0, 3, 9};  // rows 2 and 3 visible
    device->at(2, 0) = {u'S', 0x1E};
    device->at(2, 1) = {u'\u00E3', 0x1E};  // ã: not in the console set, read back as its own byte
    device->at(2, 2) = {u'\u263A', 0x1E};  // ☺: read back as "?"
    Writer writer(std::move(owned));

    EXPECT_EQ(writer.cursor(), (Point{3, 4}));
    EXPECT_EQ(writer.cell(2, 0).byte, 'S');
    EXPECT_EQ(writer.cell(2, 0).colour, 0x1E);
    EXPECT_EQ(writer.cell(2, 1).byte, 0xE3);
    EXPECT_EQ(writer.cell(2, 2).byte, '?');
    // Rows outside the window were sent as blanks in colour 7; the window was not sent again.
    for (int r : {0, 1, 4, 5}) EXPECT_EQ(device->row_text(r), std::u16string(10, u' ')) << r;
    EXPECT_EQ(device->at(0, 0).colour, 7);
    EXPECT_EQ(device->at(2, 1).unit, u'\u00E3');
    for (const auto& put : device->puts_) EXPECT_TRUE(put.row < 2 || put.row > 3) << put.row;
}

// A console that reads only part of the window: the cells it did read are taken over, the
// rest is blanked like everything outside the window.
TEST(WriterStart, PartlyReadWindowKeepsWhatWasRead) {
    auto owned = std::make_unique<RecordingDevice>(4, 3);
    RecordingDevice* device = owned.get();
    device->rows_read_ = 2;
    Writer writer(std::move(owned));
    for (int r : {0, 1}) EXPECT_EQ(device->row_text(r), u"...") << r;
    for (int r : {2, 3}) EXPECT_EQ(device->row_text(r), u"   ") << r;
    EXPECT_EQ(writer.cell(1, 2).byte, '.');
    EXPECT_EQ(writer.cell(2, 2).byte, ' ');
}

TEST(WriterStart, UnreadableWindowIsBlankedToo) {
    auto owned = std::make_unique<RecordingDevice>(3, 4);
    RecordingDevice* device = owned.get();
    device->read_back_ = console::Device::ReadBack::failed;  // the screen holds dots in another colour
    Writer writer(std::move(owned));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(device->row_text(r), u"    ");
}

TEST(WriterStart, UnreadableCellsAreLeftAloneUntilWritten) {
    auto owned = std::make_unique<RecordingDevice>(3, 6, Point{0, 0});
    RecordingDevice* device = owned.get();
    device->read_back_ = console::Device::ReadBack::unknown;  // the screen holds dots
    Writer writer(std::move(owned));
    EXPECT_TRUE(device->puts_.empty());

    writer.write(" a\r\n\r\n");  // a space over a dot must show as a space
    EXPECT_EQ(device->row_text(0), u" a....");
    writer.write("\r\n");  // scrolls: the rows move along, nothing is redrawn
    EXPECT_EQ(device->row_text(0), u"......");
    EXPECT_EQ(device->row_text(2), u"      ");
    writer.write("\rb\r\n");
    EXPECT_EQ(device->row_text(0), u"......");
    EXPECT_EQ(device->row_text(1), u"b     ");
}

struct WriteCase {
    const char* name;
    Point start;
    std::string text;
    std::vector<std::string> rows;  // expected model rows 0.., 10 columns
    Point cursor;
};

class WriterWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(WriterWrite, PlacesTextAndCursor) {
    const WriteCase& c = GetParam();
    Fixture f(4, 10, c.start);
    f.writer->write(c.text);
    for (std::size_t r = 0; r < c.rows.size(); ++r)
        EXPECT_EQ(f.model_row(static_cast<int>(r)), pad(c.rows[r], 10)) << r;
    EXPECT_EQ(f.writer->cursor(), c.cursor);
    ASSERT_FALSE(f.device->moves_.empty());
    EXPECT_EQ(f.device->moves_.back(), c.cursor);
    f.expect_device_matches_model();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WriterWrite, testing::Values(
    WriteCase{"LineBreakThenText", {0, 5}, "\r\nabc", {"", "abc"}, {1, 3}},
    WriteCase{"WrapsAtRightEdge", {0, 7}, "abcde", {"       abc", "de"}, {1, 2}},
    WriteCase{"EndingInLastColumnMovesToNextRow", {0, 6}, "abcd", {"      abcd", ""}, {1, 0}},
    WriteCase{"CarriageReturnAloneOverwrites", {0, 0}, "abcd\rX", {"Xbcd"}, {0, 1}},
    WriteCase{"LineFeedAloneGoesToColumnZero", {0, 0}, "ab\ncd", {"ab", "cd"}, {1, 2}},
    WriteCase{"BackspaceBlanksCharacterBeforeCursor", {0, 0}, "abc\b", {"ab"}, {0, 2}},
    WriteCase{"BackspaceAfterDisplayBlanksPreviousCell", {1, 3}, "\b", {"", "   "}, {1, 2}},
    WriteCase{"BackspaceAtColumnZeroGoesToRowAbove", {1, 0}, "\b", {"", ""}, {0, 9}},
    WriteCase{"BackspaceAtTopLeftDoesNothing", {0, 0}, "\bA", {"A"}, {0, 1}},
    WriteCase{"TabAndZeroAreCells", {0, 0}, std::string("a\tb\0c", 5), {std::string("a\tb\0c", 5)}, {0, 5}}),
    [](const testing::TestParamInfo<WriteCase>& param_info) { return param_info.param.name; });
// clang-format on

TEST(WriterWrite, ControlBytesReachTheDeviceAsGlyphs) {
    Fixture f(2, 10);
    f.writer->write(std::string("\t\x1b\x7f\xda\0", 5));
    EXPECT_EQ(f.device->row_text(0).substr(0, 5), u"\u25CB\u2190\u007F\u250C\u2007");
}

TEST(WriterWrite, BellBeepsAndPrintsNothing) {
    Fixture f(2, 10);
    f.writer->write("a\ab");
    EXPECT_EQ(f.device->beeps_, 1);
    EXPECT_EQ(f.model_row(0), pad("ab", 10));
}

TEST(WriterWrite, EmptyTextSendsNothing) {
    Fixture f(2, 10, {1, 3});
    f.writer->write("");
    EXPECT_TRUE(f.device->puts_.empty());
    EXPECT_TRUE(f.device->moves_.empty());
}

TEST(WriterSend, SendsOnlyTheChangedSpanAndOneCursorMove) {
    Fixture f(3, 40, {1, 10});
    f.writer->write("xyz");
    ASSERT_EQ(f.device->puts_.size(), 1u);
    EXPECT_EQ(f.device->puts_[0].row, 1);
    EXPECT_EQ(f.device->puts_[0].col, 10);
    EXPECT_EQ(f.device->puts_[0].units, u"xyz");
    EXPECT_EQ(f.device->moves_, (std::vector<Point>{{1, 13}}));
}

TEST(WriterSend, UnchangedCellsInsideTheSpanEndsAreNotResent) {
    Fixture f(2, 10);
    f.writer->write("abcdef\r");
    f.device->forget_calls();
    f.writer->write("ab");  // same bytes over the same cells
    EXPECT_TRUE(f.device->puts_.empty());
}

TEST(WriterSend, LongRowWiderThanAChunkComesOutWhole) {
    Fixture f(2, 1200);
    std::string text(1100, 'q');
    f.writer->write(text);
    EXPECT_EQ(f.model_row(0).substr(0, 1100), text);
    EXPECT_EQ(f.writer->cursor(), (Point{0, 1100}));
    EXPECT_EQ(f.device->row_text(0).substr(0, 1100), std::u16string(1100, u'q'));
}

TEST(WriterScroll, LineBreakOnLastRowScrollsTheDeviceOnce) {
    Fixture f(3, 10, {2, 0});
    f.writer->write("top\r\nmid\r\nlow");  // "top" on row 2, then two scrolls
    EXPECT_EQ(f.device->scrolls_, 2);
    EXPECT_EQ(f.model_row(0), pad("top", 10));
    EXPECT_EQ(f.model_row(1), pad("mid", 10));
    EXPECT_EQ(f.model_row(2), pad("low", 10));
    EXPECT_EQ(f.writer->cursor(), (Point{2, 3}));
    // Only the new text was sent, never a redraw of the scrolled rows.
    for (const auto& put : f.device->puts_) EXPECT_LE(put.units.size(), 3u);
    EXPECT_EQ(f.device->row_text(1), u"mid       ");
}

TEST(WriterScroll, WrapOnLastRowScrollsAndBlanksNewRow) {
    Fixture f(2, 4, {1, 2});
    f.writer->write("abc");
    EXPECT_EQ(f.model_row(0), "  ab");
    EXPECT_EQ(f.model_row(1), "c   ");
    EXPECT_EQ(f.writer->cell(1, 3).colour, Writer::kColour);
}

TEST(WriterScroll, DeviceWithoutScrollGetsTheScrolledRowsAsCells) {
    Fixture f(3, 5, {0, 0}, /*can_scroll=*/false);
    f.writer->write("aa\r\nbb\r\ncc\r\ndd");
    EXPECT_EQ(f.device->scrolls_, 0);
    EXPECT_EQ(f.device->row_text(0), u"bb   ");
    EXPECT_EQ(f.device->row_text(1), u"cc   ");
    EXPECT_EQ(f.device->row_text(2), u"dd   ");
}

TEST(WriterScroll, TakenOverCellsShowTheirReadBackWhenRedrawn) {
    auto owned = std::make_unique<RecordingDevice>(2, 4, Point{1, 0}, /*can_scroll=*/false);
    RecordingDevice* device = owned.get();
    device->fill(console::DeviceCell{u' ', 7});
    device->at(1, 0) = {u'S', 7};
    device->at(1, 1) = {u'\u00E3', 7};
    device->at(1, 2) = {u'o', 7};
    device->at(1, 3) = {u' ', 7};
    Writer writer(std::move(owned));
    writer.write("\r\n");
    EXPECT_EQ(device->row_text(0), u"S\u03C0o ");  // São comes back as Sπo
}

TEST(WriterScroll, TakenOverCellsMovedByTheDeviceAreResentOnceAsReadBack) {
    auto owned = std::make_unique<RecordingDevice>(3, 4, Point{2, 0});
    RecordingDevice* device = owned.get();
    device->fill(console::DeviceCell{u' ', 7});
    device->at(1, 0) = {u'a', 7};
    device->at(2, 0) = {u'S', 7};
    device->at(2, 1) = {u'\u00E3', 7};
    device->at(2, 2) = {u'o', 7};
    Writer writer(std::move(owned));
    device->forget_calls();

    writer.write("\r\n");
    EXPECT_EQ(device->scrolls_, 1);
    EXPECT_EQ(device->row_text(0), u"a   ");
    EXPECT_EQ(device->row_text(1), u"S\u03C0o ");  // São comes back as Sπo, as a redraw shows it
    for (const auto& put : device->puts_) EXPECT_EQ(put.row, 1) << "only the row holding altered cells";

    device->forget_calls();
    writer.write("\r\n");  // once resent, the row moves with the console like any other
    EXPECT_TRUE(device->puts_.empty());
    EXPECT_EQ(device->row_text(0), u"S\u03C0o ");
}

TEST(WriterScroll, UnreadCellsMoveWithTheDeviceAndAreNeverDrawnOver) {
    auto owned = std::make_unique<RecordingDevice>(4, 5, Point{3, 0});
    RecordingDevice* device = owned.get();
    device->read_back_ = console::Device::ReadBack::unknown;  // the screen holds dots
    Writer writer(std::move(owned));
    for (int i = 0; i < 3; ++i) writer.write("\r\nab");
    EXPECT_EQ(device->row_text(0), u".....");  // the old bottom row, moved up three times
    for (int r = 1; r < 4; ++r) EXPECT_EQ(device->row_text(r), u"ab   ") << r;
    for (const auto& put : device->puts_) EXPECT_GE(put.row, 1) << "a put over the unread row";
}

// Lines printed at the bottom row again and again: model, device and cursor follow a plain
// layout of the text, whatever the size and whether the device scrolls or gets redrawn.
struct RingCase {
    const char* name;
    int rows, cols;
    bool can_scroll;
    int lines;
    int send_every;  // deferred sends shown every so many lines; 0: sends not deferred
};

class WriterRing : public testing::TestWithParam<RingCase> {};

TEST_P(WriterRing, ManyScrollsAtTheBottomKeepModelAndDeviceInStep) {
    const RingCase& c = GetParam();
    Fixture f(c.rows, c.cols, {c.rows - 1, 0}, c.can_scroll);
    f.writer->set_deferred(c.send_every > 0);

    // The plain layout: every row ever written, the visible ones last.
    std::vector<std::string> laid_out(static_cast<std::size_t>(c.rows),
                                      std::string(static_cast<std::size_t>(c.cols), ' '));
    Point at{c.rows - 1, 0};
    auto new_row = [&] {
        ++at.row;
        at.col = 0;
        if (at.row == static_cast<int>(laid_out.size())) laid_out.emplace_back(static_cast<std::size_t>(c.cols), ' ');
    };
    for (int i = 0; i < c.lines; ++i) {
        const std::string text = "L" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 3), '+');
        f.writer->write("\r\n" + text);
        new_row();
        for (char ch : text) {
            laid_out[static_cast<std::size_t>(at.row)][static_cast<std::size_t>(at.col)] = ch;
            if (++at.col == c.cols) new_row();
        }
        if (c.send_every > 0 && i % c.send_every == 0) f.writer->send();
    }
    f.writer->send();

    const int pushed = static_cast<int>(laid_out.size()) - c.rows;
    for (int r = 0; r < c.rows; ++r) EXPECT_EQ(f.model_row(r), laid_out[static_cast<std::size_t>(pushed + r)]) << r;
    EXPECT_EQ(f.writer->cursor(), (Point{at.row - pushed, at.col}));
    EXPECT_EQ(f.device->cursor(), f.writer->cursor());
    f.expect_device_matches_model();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, WriterRing, testing::Values(
    RingCase{"ShortAndWide", 3, 10, true, 50, 0},
    RingCase{"OneRow", 1, 8, true, 20, 0},
    RingCase{"OneColumn", 4, 1, true, 12, 0},
    RingCase{"OddSize", 7, 3, true, 40, 0},
    RingCase{"TallAndNarrow", 41, 5, true, 200, 0},
    RingCase{"RedrawShortAndWide", 3, 10, false, 50, 0},
    RingCase{"RedrawOddSize", 7, 3, false, 40, 0},
    RingCase{"DeferredOddSize", 7, 3, true, 40, 3},
    RingCase{"DeferredPastTheWholeScreen", 4, 6, true, 30, 11},
    RingCase{"DeferredRedraw", 5, 4, false, 30, 7}),
    [](const testing::TestParamInfo<RingCase>& param_info) { return param_info.param.name; });
// clang-format on

// ---- deferred sends ----------------------------------------------------------------------

struct SyncCase {
    const char* name;
    std::function<void(Writer&)> sync;
    bool shown = true;
};

TEST(WriterDeferred, WritesReachTheDeviceAtASyncPointOnly) {
    // clang-format off
    const SyncCase cases[] = {
        {"send", [](Writer& w) { w.send(); }},
        {"stream bracket", [](Writer& w) { w.begin_stream(); }},
        {"send while a box is batched waits", [](Writer& w) { const Writer::Batch batch(w); w.send(); }, false},
        {"send once the batch ended", [](Writer& w) { { const Writer::Batch batch(w); w.send(); } w.send(); }},
    };
    // clang-format on
    for (const SyncCase& c : cases) {
        Fixture f(3, 10);
        f.writer->set_deferred(true);
        f.writer->write("ab\r\ncd");
        EXPECT_TRUE(f.device->puts_.empty()) << c.name;
        EXPECT_EQ(f.device->writes_, 0) << c.name;
        c.sync(*f.writer);
        EXPECT_EQ(f.device->row_text(1), c.shown ? u"cd        " : u"          ") << c.name;
        EXPECT_EQ(f.device->writes_, c.shown ? 1 : 0) << c.name;
    }
}

TEST(WriterDeferred, ReleaseSendsWhatIsPending) {
    std::vector<testing_support::Put> puts;
    Fixture f(3, 10);
    f.device->puts_at_release_ = &puts;
    f.writer->set_deferred(true);
    f.writer->write("ab");
    f.writer->release();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].units, u"ab");
}

TEST(WriterDeferred, ABellSendsWhatPrecedesIt) {
    Fixture f(2, 10);
    f.writer->set_deferred(true);
    f.writer->write("ab\ac");
    EXPECT_EQ(f.device->beeps_, 1);
    EXPECT_EQ(f.device->row_text(0), u"ab        ");
}

TEST(WriterDeferred, PendingOutputGoesOutOnceItPassesTheBound) {
    Fixture f(4, 80, {3, 0});
    f.writer->set_deferred(true);
    const std::string line = "\r\n" + std::string(60, 'x');
    const std::size_t lines = 3 * Writer::kPendingBound / line.size();
    for (std::size_t i = 0; i < lines; ++i) f.writer->write(line);
    EXPECT_EQ(f.device->writes_, 2) << "one write each time the bound was passed";
    f.writer->send();
    EXPECT_EQ(f.device->writes_, 3);
    f.expect_device_matches_model();
}

TEST(WriterStream, SendsBeforeAndTakesOverCursorAfter) {
    Fixture f(4, 10);
    f.writer->write("ab");
    f.writer->begin_stream();
    f.device->set_cursor({3, 5});  // where the stream write left the console's cursor
    f.writer->end_stream();
    EXPECT_EQ(f.writer->cursor(), (Point{3, 5}));
    f.writer->write("c");
    EXPECT_EQ(f.device->at(3, 5).unit, u'c');
}

TEST(WriterStream, LostConsoleLeavesModelRunningButSendsNothing) {
    Fixture f(2, 10);
    f.device->answer_queries_ = false;
    f.writer->begin_stream();
    f.writer->end_stream();
    f.device->forget_calls();
    f.writer->write("abc");
    EXPECT_EQ(f.model_row(0), pad("abc", 10));
    EXPECT_TRUE(f.device->puts_.empty());
}

// ---- a box over the model ---------------------------------------------------------------

// A box of '#' in colour 0x4F over the middle of the model, saving what it covers, as the
// failure box does; notes the model's size whenever the writer takes it away or lays it out.
class TestBox final : public console::Overlay {
public:
    explicit TestBox(Writer& writer) : writer_(writer) {
        writer_.set_overlay(this);
        draw();
        writer_.send();
    }
    ~TestBox() { writer_.set_overlay(nullptr); }

    void close() {
        writer_.set_overlay(nullptr);
        take_away();
        writer_.send();
    }
    void take_away() override {
        taken_away_at.push_back({writer_.rows(), writer_.cols()});
        if (!drawn_) return;
        writer_.copy_back(area_, saved_);
        writer_.move_cursor(cursor_);
        drawn_ = false;
    }
    void lay_out() override {
        laid_out_at.push_back({writer_.rows(), writer_.cols()});
        draw();
    }
    const console::Rect& area() const { return area_; }

    std::vector<Point> taken_away_at, laid_out_at;  // rows and columns of the model

private:
    void draw() {
        const int rows = writer_.rows(), cols = writer_.cols();
        area_ = console::Rect{rows / 3, cols / 4, rows - 1 - rows / 3, cols - 1 - cols / 4};
        saved_ = writer_.copy_out(area_);
        cursor_ = writer_.cursor();
        for (int r = area_.top; r <= area_.bottom; ++r)
            writer_.put_text(r, area_.left, std::string(static_cast<std::size_t>(area_.width()), '#'), 0x4F);
        drawn_ = true;
    }

    Writer& writer_;
    console::Rect area_;
    std::vector<console::Cell> saved_;
    Point cursor_;
    bool drawn_ = false;
};

// Every row filled with its own letter, so a cell put back in the wrong place shows.
void fill_rows(Fixture& f) {
    f.writer->move_cursor({0, 0});
    for (int r = 0; r < f.writer->rows(); ++r) {
        const std::string row(static_cast<std::size_t>(f.writer->cols()), static_cast<char>('a' + r % 26));
        f.writer->put_text(r, 0, row, Writer::kColour);
    }
    f.writer->move_cursor({f.writer->rows() - 1, 0});
    f.writer->send();
}

int box_cells(const Writer& w) {
    int count = 0;
    for (int r = 0; r < w.rows(); ++r)
        for (int c = 0; c < w.cols(); ++c) count += w.cell(r, c).byte == '#';
    return count;
}

struct ResizeCase {
    const char* name;
    std::vector<Point> sizes;  // rows and columns: the first at the start, then each resize
};

class WriterBoxResize : public testing::TestWithParam<ResizeCase> {};

TEST_P(WriterBoxResize, TheBoxIsLaidOutAgainAndClosesOverWhatItCovered) {
    const ResizeCase& c = GetParam();
    Fixture f(c.sizes[0].row, c.sizes[0].col, {c.sizes[0].row - 1, 0});
    fill_rows(f);
    TestBox box(*f.writer);
    for (std::size_t i = 1; i < c.sizes.size(); ++i) {
        const Point before{f.writer->rows(), f.writer->cols()}, after = c.sizes[i];
        f.device->resize(after.row, after.col);
        f.writer->read_key();  // the box waits for a key: the size is looked at then
        ASSERT_EQ(box.taken_away_at.back(), before) << i;
        ASSERT_EQ(box.laid_out_at.back(), after) << i;
        EXPECT_EQ(box_cells(*f.writer), box.area().height() * box.area().width()) << i;
        f.expect_device_matches_model();
    }
    box.close();
    EXPECT_EQ(box_cells(*f.writer), 0);
    // Kept rows hold their own letters (the cursor's row stays, the rows above it go first);
    // rows and columns that came in later are blank.
    int kept_rows = c.sizes[0].row, kept_cols = c.sizes[0].col;
    for (const Point& size : c.sizes) {
        kept_rows = std::min(kept_rows, size.row);
        kept_cols = std::min(kept_cols, size.col);
    }
    const int first_letter = f.model_row(0)[0] - 'a';
    for (int r = 0; r < f.writer->rows(); ++r) {
        const char letter = r < kept_rows ? static_cast<char>('a' + (first_letter + r) % 26) : ' ';
        EXPECT_EQ(f.model_row(r), pad(std::string(static_cast<std::size_t>(kept_cols), letter), f.writer->cols())) << r;
    }
    f.expect_device_matches_model();
    EXPECT_EQ(f.device->puts_outside_, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WriterBoxResize,
                         testing::Values(ResizeCase{"Shrink", {{25, 80}, {8, 30}}},
                                         ResizeCase{"Narrower", {{25, 80}, {25, 50}}},
                                         ResizeCase{"ShrinkAndGrowBack", {{25, 80}, {12, 80}, {25, 80}}},
                                         ResizeCase{"Grow", {{8, 30}, {25, 80}}},
                                         ResizeCase{"DownToOneCell", {{25, 80}, {1, 1}, {3, 2}}},
                                         ResizeCase{"SameSizeAgain", {{10, 20}, {10, 20}}}),
                         [](const testing::TestParamInfo<ResizeCase>& param_info) { return param_info.param.name; });

// On a console that cannot be read, what the box covered and the program never wrote comes
// back as the console shows a blank: in its own colours, not in the run's.
TEST(WriterBox, UnwrittenCellsComeBackInTheConsolesOwnColours) {
    auto owned = std::make_unique<RecordingDevice>(6, 8, Point{0, 0});
    RecordingDevice* device = owned.get();
    device->read_back_ = console::Device::ReadBack::unknown;
    Writer writer(std::move(owned));
    writer.write("\r\n\r\nab");  // row 2, columns 0 and 1
    {
        TestBox box(writer);  // rows 2 and 3, columns 2 to 5
        box.close();
    }
    for (int c = 2; c <= 5; ++c) {
        EXPECT_EQ(device->at(2, c), (console::DeviceCell{u' ', 7, true})) << c;
        EXPECT_EQ(device->at(3, c), (console::DeviceCell{u' ', 7, true})) << c;
    }
    EXPECT_EQ(device->at(2, 1), (console::DeviceCell{u'b', 7}));
}

// A report written to a stream while the box is up comes after the screen is put back, and the
// box is gone for good: a later size change does not bring it back.
TEST(WriterBox, AStreamWriteTakesTheBoxAwayFirst) {
    Fixture f(9, 12);
    fill_rows(f);
    TestBox box(*f.writer);
    f.writer->begin_stream();
    for (int r = 0; r < 9; ++r) EXPECT_EQ(f.device->row_text(r).find(u'#'), std::u16string::npos) << r;
    f.writer->end_stream();
    f.device->resize(7, 12);
    f.writer->read_key();
    EXPECT_TRUE(box.laid_out_at.empty());
    EXPECT_EQ(box_cells(*f.writer), 0);
    f.expect_device_matches_model();
}

// A rectangle reaching past the model is copied out as blanks there and put back only where
// it lies inside, never into a neighbouring row.
TEST(WriterBox, CopyOutAndBackClipToTheModel) {
    Fixture f(4, 10);
    fill_rows(f);
    const console::Rect area{2, 7, 5, 12};
    const std::vector<console::Cell> saved = f.writer->copy_out(area);
    ASSERT_EQ(saved.size(), 24u);
    EXPECT_EQ(saved[0].byte, 'c');
    EXPECT_EQ(saved[3].byte, ' ');
    EXPECT_EQ(saved[12].byte, ' ');
    f.writer->copy_back(area, std::vector<console::Cell>(24, console::Cell{'X', 7}));
    f.writer->copy_back(console::Rect{-1, -2, 0, 1}, std::vector<console::Cell>(8, console::Cell{'Y', 7}));
    f.writer->send();
    EXPECT_EQ(f.model_row(0), "YYaaaaaaaa");
    EXPECT_EQ(f.model_row(1), "bbbbbbbbbb");
    EXPECT_EQ(f.model_row(2), "cccccccXXX");
    EXPECT_EQ(f.model_row(3), "dddddddXXX");
    f.expect_device_matches_model();
}

TEST(WriterRelease, HandsTheConsoleBackAndIgnoresLaterWrites) {
    bool released = false;
    Fixture f(2, 10);
    f.device->released_ = &released;
    f.writer->release();
    EXPECT_TRUE(released);
    f.writer->write("ignored");  // the device is gone; nothing happens
    f.writer->send();
}

}  // namespace
