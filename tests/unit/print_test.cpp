// Printing through the writer: what a run prints reaches the console at its sync points, one
// device write per name.
#include "console/screen/print.h"

#include <gtest/gtest.h>

#include "console/screen/writer.h"
#include "recording_device.h"

namespace {

using console::Point;
using console::Writer;
using testing_support::RecordingDevice;

// The printing operations write to a writer over a recording device, for the test's duration.
struct PrintingFixture {
    // Not owned: the writer holds the device, so this pointer is good only while the writer lives.
    RecordingDevice* device;
    std::unique_ptr<Writer> writer;

    PrintingFixture(int rows, int cols, Point cursor) {
        auto owned = std::make_unique<RecordingDevice>(rows, cols, cursor);
        // A recording device starts out full of dots, while the expected rows are padded with
        // spaces, so the screen is blanked first.
        owned->fill(console::DeviceCell{u' ', 7});
        device = owned.get();
        writer = std::make_unique<Writer>(std::move(owned));
        // Drops whatever calls the writer made while being set up, so that the tests count from
        // zero.
        device->forget_calls();
        console::print_to(writer.get());
    }
    // Runs before the members are destroyed, so the printing operations let go of the writer while
    // it still exists.
    ~PrintingFixture() { console::print_to(nullptr); }
};

// Widens byte by byte, which is right for ASCII only, then pads or cuts to the width of a screen
// row.
std::u16string units(const std::string& ascii, std::size_t width) {
    std::u16string out(ascii.begin(), ascii.end());
    out.resize(width, u' ');
    return out;
}

// The cursor starts on the bottom row, so each new line scrolls and the newest text is found on
// row 4.
TEST(Printing, EachRenameLineIsOneDeviceWriteAtTheSyncPoint) {
    PrintingFixture p(5, 40, {4, 0});
    for (int i = 0; i < 30; ++i) {
        const std::string name = "FOTOS_12_" + std::to_string(100000 + i) + ".JPG";
        console::QOUT({name});
        console::QQOUT({" -> "});
        console::QQOUT({"12" + std::to_string(100000 + i) + ".JPG"});
        EXPECT_EQ(p.device->writes_, 0) << "nothing is sent before the sync point, name " << i;
        console::send_printed();
        EXPECT_EQ(p.device->writes_, 1) << "name " << i;
        EXPECT_EQ(p.device->row_text(4), units(name + " -> 12" + std::to_string(100000 + i) + ".JPG", 40));
        EXPECT_EQ(p.device->cursor(), p.writer->cursor());
        p.device->forget_calls();
    }
}

TEST(Printing, ListLinesGoOutInAsFewWritesAsTheBoundAllows) {
    PrintingFixture p(24, 80, {23, 0});
    const int names = 5000;
    std::size_t printed = 0;
    for (int i = 0; i < names; ++i) {
        const std::string name = "FOTOS_12_" + std::to_string(100000 + i) + ".JPG";
        console::QOUT({"-----> "});
        console::QQOUT({name});
        printed += 2 + 7 + name.size();
    }
    console::send_printed();
    // Each line counts 2 for the line break, 7 for the arrow and 19 for the name, 28 in all and
    // 140000 for the run. The division gives the writes forced by the bound; the one added is the
    // remainder sent at the sync point.
    EXPECT_EQ(static_cast<std::size_t>(p.device->writes_), printed / Writer::kPendingBound + 1);
    EXPECT_EQ(p.device->row_text(23), units("-----> FOTOS_12_" + std::to_string(100000 + names - 1) + ".JPG", 80));
}

}  // namespace
