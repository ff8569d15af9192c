// The window as the viewer tells it what to be, through a recording window: the title through
// activation, playback and the Open dialog; the window after activation, frame included, in the
// work area; the dialog's window after a drop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/activation.h"
#include "app/input.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "tests/support/recording_window.h"
#include "tests/support/solid_sequence.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string dash = "\xE2\x80\x94";

struct WindowRules : testing::Test {
    TempDir dir;
    void SetUp() override { gViewer = ViewerState(); }
    void TearDown() override { gViewer = ViewerState(); }
};

// The whole window, frame included, lies in the work area.
void expectInside(const RecordingWindow& window, FrameExtents frame, ScreenArea area) {
    const RecordingWindow::Placement p = window.placement();
    EXPECT_GE(p.x - frame.left, area.x);
    EXPECT_GE(p.y - frame.top, area.y);
    EXPECT_LE(p.x + p.width + frame.right, area.x + area.width);
    EXPECT_LE(p.y + p.height + frame.bottom, area.y + area.height);
}

}  // namespace

TEST_F(WindowRules, TheTitleFollowsTheSequenceAndLeavesTheOpenDialogsOwnAlone) {
    RecordingWindow window({1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 0, 0});
    const std::vector<std::string> paths = writeSolidSequence(dir.path, "shot_", 3, 40, 30);
    activateSequence(paths);  // the loading pass plays
    EXPECT_EQ(window.title(), "Kinetto " + dash + " shot_####.png / 3f");
    stopPlayback(shownClip());
    seekTo(shownClip(), 2);
    EXPECT_EQ(window.title(), "Kinetto " + dash + " shot_0003.png / 3f");

    // A file dropped: the dialog's title stands while the sequence behind it is moved.
    const char* dropped[] = {paths[0].c_str()};
    handleDrop(1, dropped);
    window.setTitle("Open " + dash + " shot_0001.png");
    seekTo(shownClip(), 0);
    EXPECT_EQ(window.title(), "Open " + dash + " shot_0001.png");
}

TEST_F(WindowRules, AfterActivationTheWholeWindowFitsTheWorkAreaCentred) {
    struct Case {
        const char* name;
        int frameWidth, frameHeight;
        ScreenArea workArea;
        FrameExtents frame;
    };
    const Case cases[] = {
        {"small frame, no window manager", 300, 200, {0, 0, 1920, 1080}, {0, 0, 0, 0}},
        {"full HD under a title bar and a panel", 1920, 1080, {0, 30, 1920, 1050}, {1, 28, 1, 1}},
        {"portrait", 1080, 1920, {0, 0, 1920, 1040}, {2, 24, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gViewer = ViewerState();
        TempDir frames;
        RecordingWindow window({1920, 1080}, c.workArea, c.frame);
        activateSequence(writeSolidSequence(frames.path, "shot_", 2, c.frameWidth, c.frameHeight));
        expectInside(window, c.frame, c.workArea);
        const RecordingWindow::Placement p = window.placement();
        // Centred: equal room left and right, above and below (within the rounding).
        const int left = p.x - c.frame.left - c.workArea.x;
        const int right = c.workArea.x + c.workArea.width - (p.x + p.width + c.frame.right);
        const int top = p.y - c.frame.top - c.workArea.y;
        const int bottom = c.workArea.y + c.workArea.height - (p.y + p.height + c.frame.bottom);
        EXPECT_LE(std::abs(left - right), 1);
        EXPECT_LE(std::abs(top - bottom), 1);
        // The picture keeps its shape above the 112-unit panel.
        const double shown = static_cast<double>(p.width) / (p.height - 112);
        const double own = static_cast<double>(c.frameWidth) / c.frameHeight;
        if (p.width > 600) EXPECT_NEAR(shown, own, own * 0.01);
        ASSERT_FALSE(window.minimumSizes.empty());
        EXPECT_EQ(window.minimumSizes.back().width, minimumViewerSize(2).width);
        EXPECT_EQ(window.minimumSizes.back().height, minimumViewerSize(2).height);
    }
}

TEST_F(WindowRules, ASmallFrameGivesTheSmallestViewerWindow) {
    RecordingWindow window({1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 0, 0});
    activateSequence(writeSolidSequence(dir.path, "shot_", 2, 300, 200));
    const RecordingWindow::Placement p = window.placement();
    EXPECT_EQ(p.width, 600);
    EXPECT_EQ(p.height, 312);
    EXPECT_EQ(p.x, (1920 - 600) / 2);
    EXPECT_EQ(p.y, (1080 - 312) / 2);
}

TEST_F(WindowRules, ADropCentresTheDialogsWindowAndLiftsTheViewersMinimum) {
    const FrameExtents frame{1, 28, 1, 1};
    const ScreenArea area{0, 30, 1920, 1050};
    RecordingWindow window({1920, 1080}, area, frame);
    const std::vector<std::string> paths = writeSolidSequence(dir.path, "shot_", 2, 300, 200);
    activateSequence(paths);
    const char* dropped[] = {paths[1].c_str()};
    handleDrop(1, dropped);
    EXPECT_TRUE(gViewer.openDialogActive);
    const RecordingWindow::Placement p = window.placement();
    EXPECT_EQ(p.width, 320 - 2);  // the whole window 320 x 322
    EXPECT_EQ(p.height, 322 - 29);
    expectInside(window, frame, area);
    EXPECT_EQ(p.x, 1 + (1920 - 2 - p.width) / 2);
    EXPECT_EQ(p.y, 30 + 28 + (1050 - 29 - p.height) / 2);
    ASSERT_FALSE(window.minimumSizes.empty());
    EXPECT_EQ(window.minimumSizes.back().width, 0) << "the dialog is smaller than the viewer";
}
