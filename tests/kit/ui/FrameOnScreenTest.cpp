#include "kit/ui/FrameOnScreen.h"

#include <gtest/gtest.h>

#include <ostream>

// Where a window goes so that its whole frame, with a stand-in for the frame a window manager adds,
// lies within the screen's free area.
namespace {

// Openbox's frame: a 20 px title bar, 1 px borders and a 5 px handle at the bottom.
constexpr QMargins kTitleBarFrame(1, 20, 1, 5);
constexpr QSize kLeast(1180, 720);

struct FrameFitCase
{
    const char *name;
    QRect client;
    QSize wanted;
    QMargins frame;
    QRect room;
    QRect expected;
};

} // namespace

void PrintTo(const QRect &r, std::ostream *out)
{
    *out << r.width() << "×" << r.height() << " at (" << r.x() << ", " << r.y() << ")";
}

namespace {

void PrintTo(const FrameFitCase &c, std::ostream *out)
{
    *out << c.name;
}

class FrameFitTest : public ::testing::TestWithParam<FrameFitCase>
{
};

const FrameFitCase kFrameFitCases[] = {
    // The window sized to the whole free area (the fault): the frame's title bar pushed its bottom
    // 25 px off screen. It shrinks by the frame and its frame starts at the area's corner.
    {"a laptop's whole free area", QRect(1, 20, 1366, 768), QSize(1440, 900), kTitleBarFrame, QRect(0, 0, 1366, 768),
     QRect(1, 20, 1364, 743)},
    // A window that fits stays as and where it is.
    {"room to spare", QRect(101, 60, 1300, 800), QSize(1300, 800), kTitleBarFrame, QRect(0, 0, 1600, 1000),
     QRect(101, 60, 1300, 800)},
    // Its size fits but its frame reaches past the right and bottom edges: moved back, not shrunk.
    {"past the right and bottom", QRect(400, 300, 1300, 800), QSize(1300, 800), kTitleBarFrame, QRect(0, 0, 1600, 1000),
     QRect(299, 195, 1300, 800)},
    // A title bar above the area (under a panel at the top) comes down below it.
    {"under a top panel", QRect(1, 20, 1300, 760), QSize(1300, 760), kTitleBarFrame, QRect(0, 32, 1600, 968),
     QRect(1, 52, 1300, 760)},
    // No window manager: no frame, and the window takes the whole area.
    {"no frame", QRect(4, 40, 1358, 720), QSize(1440, 900), QMargins(), QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 768)},
    // Smaller than the window's least size: the least size, with the title bar in the area's corner
    // so that the window can still be moved.
    {"smaller than the least size", QRect(300, 200, 1180, 720), QSize(1440, 900), kTitleBarFrame,
     QRect(0, 0, 1024, 700), QRect(1, 20, 1180, 720)},
};

} // namespace

TEST_P(FrameFitTest, TheWholeFrameLiesWithinTheFreeArea)
{
    const FrameFitCase &c = GetParam();
    const QRect fitted = FrameOnScreen::clientWithin(c.client, c.wanted, c.frame, kLeast, c.room);
    EXPECT_EQ(fitted, c.expected);
    const QRect frame = fitted.marginsAdded(c.frame);
    if (frame.width() <= c.room.width() && frame.height() <= c.room.height()) {
        EXPECT_TRUE(c.room.contains(frame));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameFitTest, ::testing::ValuesIn(kFrameFitCases));

// Before it shows, a window leaves room for a frame it does not know yet.
TEST(FrameOnScreenTest, TheFirstSizeLeavesRoomForAnEstimatedFrame)
{
    const QSize preferred(1440, 900);
    EXPECT_EQ(FrameOnScreen::initialClientSize(preferred, kLeast, QRect(0, 0, 1600, 1000)), preferred);
    // On a laptop the window and its estimated frame take the free area, no more.
    const QSize laptop(1366, 768);
    const QSize framed = FrameOnScreen::initialClientSize(preferred, kLeast, QRect(QPoint(), laptop))
                             .grownBy(FrameOnScreen::kFrameEstimate);
    EXPECT_EQ(framed, laptop);
    // Never below the window's least size.
    EXPECT_EQ(FrameOnScreen::initialClientSize(preferred, kLeast, QRect(0, 0, 1024, 600)), kLeast);
}
