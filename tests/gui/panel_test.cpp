// The control panel in the running program: drawn in the theme's colours with its rows where
// the window's width puts them, and every control clicked, dragged or typed into with xdotool,
// checked on the picture in screenshots and on the state the driver reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "render/panel_geometry.h"
#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_harness.h"

namespace {

const std::string driver = std::string(KINETTO_BUILD_DIR) + "/tests/panel_driver";

// Frame i is one flat colour whose red channel tells its index; none of them is grey.
std::vector<std::string> writeSequence(const TempDir& dir, int count, int width = 320,
                                       int height = 200) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", i);
        paths.push_back(dir.file(name));
        TestImage image = solidImage(width, height, static_cast<uint8_t>(100 + 12 * i), 40,
                                     static_cast<uint8_t>(200 - 8 * i));
        EXPECT_TRUE(writePng(paths.back(), image, 3));
    }
    return paths;
}

bool near(Screenshot::Rgb p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

// The frame index shown at (300, 100), in the image above the panel; -1 when it is no frame.
int frameShown(const Screenshot& shot) {
    if (!shot.valid()) return -1;
    Screenshot::Rgb p = shot.at(300, 100);
    int index = static_cast<int>(std::lround((p.r - 100) / 12.0));
    return near(p, 100 + 12 * index, 40, 200 - 8 * index) ? index : -1;
}

// Polls `fact` until it holds; one generous bound for every wait.
bool eventually(const std::function<bool()>& fact, double timeoutSeconds = 20) {
    for (double waited = 0; waited < timeoutSeconds; waited += 0.05) {
        if (fact()) return true;
        sleepSeconds(0.05);
    }
    return fact();
}

void xdotool(const std::string& arguments) {
    std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A viewer started by the driver, stopped on frame 0 once the loading pass is over.
struct PanelViewer {
    Process process;
    WindowId window = 0;

    explicit PanelViewer(const std::vector<std::string>& frames)
        : process(startProgram(driver, pausedOn(frames))) {}
    static std::vector<std::string> pausedOn(const std::vector<std::string>& frames) {
        std::vector<std::string> args = {"--paused"};
        args.insert(args.end(), frames.begin(), frames.end());
        return args;
    }
    // Waits for the window at its size after activation and for the end of the loading pass.
    bool ready(int width, int height) {
        auto found = waitForWindow(process, "^Kinetto");
        if (!found) return false;
        window = *found;
        Geometry g = waitForSize(window, width, height);
        if (g.width != width || g.height != height) return false;
        return waitForState("frame=0 playing=0");
    }
    std::string state() const {
        std::string out = readWholeFile(process.stdoutPath);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        size_t start = out.rfind('\n');
        return start == std::string::npos ? out : out.substr(start + 1);
    }
    // Waits until the last state line the driver wrote contains `pattern` (a regular expression).
    bool waitForState(const std::string& pattern) {
        return eventually([&] { return containsMatch(state(), pattern); });
    }
    bool waitForPicture(const std::function<bool(const Screenshot&)>& fact) {
        return eventually([&] { return fact(screenshot(window)); });
    }
    bool waitForFrame(int index) {
        return waitForPicture([&](const Screenshot& s) { return frameShown(s) == index; });
    }
    void click(int x, int y) { clickAt(window, x, y); }
    // xdotool's move to (x, y) of the window; also where that lies off the window's left edge.
    std::string at(int x, int y) const {
        Geometry g = windowGeometry(window);
        return "mousemove " + std::to_string(g.x + x) + " " + std::to_string(g.y + y);
    }
    std::string describeState() { return state() + "\n" + describe(process); }
    ~PanelViewer() {
        if (window && isRunning(process)) {
            requestClose(window);
            waitForExit(process);
        }
    }
};

// The zoom buttons in the accent colours (plain or hovered), and in the theme's.
bool accent(Screenshot::Rgb p) { return p.r < 120 && p.g > 200 && p.b > 200; }
bool plain(Screenshot::Rgb p) { return p.g < 100 && p.b < 100; }

// The widest run of near-white pixels in one row of the rectangle: a label's filled glyph.
int widestWhiteRun(const Screenshot& shot, int x0, int y0, int x1, int y1) {
    int widest = 0;
    for (int y = y0; y < y1; ++y) {
        int run = 0;
        for (int x = x0; x < x1; ++x) {
            Screenshot::Rgb p = shot.at(x, y);
            run = std::min({p.r, p.g, p.b}) > 200 ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    return widest;
}

// The middle of the selected line of an open combo list, searched for down the column x: the
// theme's header colour marks it. -1 while no list is open.
int selectedLineY(const Screenshot& shot, int x) {
    int first = -1, last = -1;
    for (int y = 0; y < shot.height; ++y) {
        if (!near(shot.at(x, y), 42, 70, 80, 2)) continue;
        if (first < 0) first = y;
        last = y;
    }
    return first < 0 ? -1 : (first + last) / 2;
}

// Window positions in a 600 x 312 window: the rows start at x = 50; the panel's top is y = 200.
constexpr int lineHeight = 17;  // one line of a combo's list
const int satX = 136, row1Y = 221, channelX = 376, channelY = 212;
const int fitX = 429, oneToOneX = 464, zoomOutX = 494, zoomInX = 524;
const int row2Y = 258, loopX = 85, toInX = 159, backX = 215, playX = 275, forwardX = 335;
const int toOutX = 395, rateX = 503;
const int row3Y = 290, currentX = 137;
// Where frame k of n sits on the timeline, whose track runs from x = 172 for 274 units.
int timelineX(int k, int n) { return static_cast<int>(std::lround(172 + 274.0 * k / (n - 1))); }

}  // namespace

TEST(Panel, DrawnInTheThemeWithItsRowsWhereTheWindowWidthPutsThem) {
    REQUIRE_DISPLAY();
    TempDir dir;
    PanelViewer viewer(writeSequence(dir, 10));
    ASSERT_TRUE(viewer.ready(600, 312)) << viewer.describeState();
    // 600 units wide: the rows are centred in the 588 units inside the panel's padding (the
    // row's x counts from the window's edge).
    const int rowStart = static_cast<int>(std::lround((588 - panelFirstRowWidth) / 2));
    ASSERT_TRUE(viewer.waitForPicture([](const Screenshot& s) {
        return near(s.at(20, 250), 38, 36, 46) && near(s.at(112, 207), 62, 60, 78);
    })) << "panel background and the slider's value box";
    Screenshot shot = screenshot(viewer.window);
    EXPECT_TRUE(near(shot.at(rowStart - 1, 210), 38, 36, 46)) << "left of the rows";
    EXPECT_TRUE(near(shot.at(rowStart, 210), 104, 98, 138)) << "the first slider's outline";
    EXPECT_TRUE(near(shot.at(55, 250), 56, 54, 72)) << "LOOP, the second row's first button";
    EXPECT_TRUE(near(shot.at(309, 297), 58, 56, 74)) << "the timeline's background";
    EXPECT_TRUE(near(shot.at(309, 290), 26, 74, 85)) << "the play range on its track";
    Screenshot::Rgb playhead = shot.at(172, 290);
    EXPECT_GT(std::min({playhead.r, playhead.g, playhead.b}), 220) << "the playhead on frame 0";
    EXPECT_EQ(frameShown(shot), 0);
    // The stopped play button shows U+25B6 from the merged font, a filled triangle; "|>" has
    // no horizontal stroke that wide.
    if (!readWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").empty())
        EXPECT_GE(widestWhiteRun(shot, 244, 246, 306, 270), 5);

    // A 1000 x 300 sequence gets a 1000-unit window, whose rows start further in.
    const int widerRowStart = static_cast<int>(std::lround((988 - panelFirstRowWidth) / 2));
    TempDir wide;
    PanelViewer wider(writeSequence(wide, 2, 1000, 300));
    ASSERT_TRUE(wider.ready(1000, 412)) << wider.describeState();
    ASSERT_TRUE(wider.waitForPicture(
        [&](const Screenshot& s) { return near(s.at(widerRowStart, 310), 104, 98, 138); }));
    EXPECT_TRUE(near(screenshot(wider.window).at(widerRowStart - 1, 310), 38, 36, 46));
}

TEST(Panel, SlidersChannelAndZoomButtonsChangeThePicture) {
    REQUIRE_DISPLAY();
    TempDir dir;
    PanelViewer viewer(writeSequence(dir, 10));
    ASSERT_TRUE(viewer.ready(600, 312)) << viewer.describeState();
    const std::string id = std::to_string(viewer.window);

    // SAT dragged to 0: frame 0 (100, 40, 200) turns grey at its brightest component.
    xdotool(viewer.at(satX, row1Y) + " mousedown 1");
    ASSERT_TRUE(viewer.waitForState("held=1")) << viewer.describeState();
    for (int x = satX - 20; x >= satX - 200; x -= 20) xdotool(viewer.at(x, row1Y));
    ASSERT_TRUE(viewer.waitForState("sat=0\\.000")) << viewer.describeState();
    xdotool("mouseup 1");
    EXPECT_TRUE(viewer.waitForState("sat=0\\.000 .*held=0"));
    EXPECT_TRUE(viewer.waitForPicture(
        [](const Screenshot& s) { return near(s.at(300, 100), 200, 200, 200); }));

    // A double-click restores it. Both presses must land in separate turns of a loaded loop,
    // so the double-click is tried again until it takes; a single click changes nothing.
    for (int attempt = 0; attempt < 4 && viewer.state().find("sat=1.000") == std::string::npos;
         ++attempt) {
        xdotool(viewer.at(satX, row1Y) + " click --repeat 2 --delay 60 1");
        viewer.waitForState("sat=1\\.000 .*held=0");
    }
    EXPECT_TRUE(viewer.waitForState("sat=1\\.000"));
    EXPECT_TRUE(viewer.waitForFrame(0));

    // The channel selector's "R": the red channel as grey.
    viewer.click(channelX, channelY);
    int selected = -1;
    ASSERT_TRUE(viewer.waitForPicture([&](const Screenshot& s) {
        selected = selectedLineY(s, channelX - 24);
        return selected >= 0;
    })) << "the channel list never opened";
    viewer.click(channelX - 24, selected + lineHeight);
    EXPECT_TRUE(viewer.waitForState("channel=1"));
    EXPECT_TRUE(viewer.waitForPicture(
        [](const Screenshot& s) { return near(s.at(300, 100), 100, 100, 100); }));

    // "-" reduces the image, which is then shown smaller than one to one: "-" is marked.
    viewer.click(zoomOutX, row1Y);
    EXPECT_TRUE(viewer.waitForState("zoom=0\\.7500"));
    EXPECT_TRUE(viewer.waitForPicture([](const Screenshot& s) {
        // 240 x 150 in the middle of the 600 x 200 area: x = 150 is outside it now.
        return near(s.at(150, 100), 0, 0, 0) && accent(s.at(484, 208)) && plain(s.at(514, 208));
    }));
    viewer.click(zoomInX, row1Y);
    EXPECT_TRUE(viewer.waitForState("zoom=1\\.0000"));
    viewer.click(zoomInX, row1Y);
    EXPECT_TRUE(viewer.waitForState("zoom=1\\.2500"));
    EXPECT_TRUE(viewer.waitForPicture([](const Screenshot& s) {
        return accent(s.at(514, 208)) && plain(s.at(484, 208));
    })) << "\"+\" is marked while the image is enlarged";
    viewer.click(fitX, row1Y);
    EXPECT_TRUE(viewer.waitForState("zoom=1\\.0000"));
    viewer.click(zoomInX, row1Y);
    EXPECT_TRUE(viewer.waitForState("zoom=1\\.2500"));
    viewer.click(oneToOneX, row1Y);  // the 320-wide frame fits: one to one is zoom 1
    EXPECT_TRUE(viewer.waitForState("zoom=1\\.0000"));
    EXPECT_TRUE(viewer.waitForPicture([](const Screenshot& s) {
        return plain(s.at(484, 208)) && plain(s.at(514, 208));
    })) << "at one to one neither zoom button is marked";
}

TEST(Panel, TransportTimelineAndCurrentFieldShowTheirFrame) {
    REQUIRE_DISPLAY();
    TempDir dir;
    const int n = 12;
    PanelViewer viewer(writeSequence(dir, n));
    ASSERT_TRUE(viewer.ready(600, 312)) << viewer.describeState();
    const std::string id = std::to_string(viewer.window);

    viewer.click(playX, row2Y);
    ASSERT_TRUE(viewer.waitForState("playing=1")) << viewer.describeState();
    EXPECT_TRUE(viewer.waitForPicture([](const Screenshot& s) { return frameShown(s) > 0; }));
    viewer.click(playX, row2Y);
    ASSERT_TRUE(viewer.waitForState("playing=0")) << viewer.describeState();
    std::vector<std::string> m = firstMatch(viewer.state(), "frame=(\\d+)");
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(viewer.waitForFrame(std::stoi(m[1]))) << "the picture is the frame it stopped on";

    viewer.click(timelineX(6, n), row3Y);
    EXPECT_TRUE(viewer.waitForState("frame=6 playing=0"));
    EXPECT_TRUE(viewer.waitForFrame(6));

    // A click without a drag makes the field a text box; what is typed counts from 1.
    viewer.click(currentX, row3Y);
    ASSERT_TRUE(viewer.waitForState("typing=1")) << "the field never became a text box";
    xdotool("windowfocus --sync " + id + " type 4");
    xdotool("windowfocus --sync " + id + " key Return");
    EXPECT_TRUE(viewer.waitForState("frame=3 .*typing=0"));
    EXPECT_TRUE(viewer.waitForFrame(3));

    viewer.click(toOutX, row2Y);
    EXPECT_TRUE(viewer.waitForState("frame=11 "));
    EXPECT_TRUE(viewer.waitForFrame(11));
    // Shift held at the click steps 10; it is let go only once the step is seen.
    xdotool("windowfocus --sync " + id + " keydown shift " + viewer.at(backX, row2Y) + " click 1");
    EXPECT_TRUE(viewer.waitForState("frame=1 "));
    xdotool("keyup shift");
    EXPECT_TRUE(viewer.waitForFrame(1));
    viewer.click(forwardX, row2Y);
    EXPECT_TRUE(viewer.waitForState("frame=2 "));
    viewer.click(toInX, row2Y);
    EXPECT_TRUE(viewer.waitForState("frame=0 "));
    EXPECT_TRUE(viewer.waitForFrame(0));

    viewer.click(loopX, row2Y);
    EXPECT_TRUE(viewer.waitForState("loop=0"));

    // The rate selector's list opens above it; "60" is three lines below the selected "30".
    viewer.click(rateX, row2Y);
    int selected = -1;
    ASSERT_TRUE(viewer.waitForPicture([&](const Screenshot& s) {
        selected = selectedLineY(s, rateX - 24);
        return selected >= 0;
    })) << "the rate list never opened";
    viewer.click(rateX - 24, selected + 3 * lineHeight);
    EXPECT_TRUE(viewer.waitForState("fps=60 "));
}

// In and Out were only on the timeline's small markers. I and O set them at the playhead, with
// Shift they go back to the ends; H shows the list of keys over the picture until a key is
// pressed.
TEST(Panel, InOutAndTheListOfKeysFromTheKeyboard) {
    REQUIRE_DISPLAY();
    TempDir dir;
    const int n = 12;
    PanelViewer viewer(writeSequence(dir, n));
    ASSERT_TRUE(viewer.ready(600, 312)) << viewer.describeState();

    pressKeys(viewer.window, "Right Right Right i");
    EXPECT_TRUE(viewer.waitForState("frame=3 playing=0 in=3 out=11")) << viewer.describeState();
    pressKeys(viewer.window, "Right Right Right Right o");
    EXPECT_TRUE(viewer.waitForState("frame=7 playing=0 in=3 out=7")) << viewer.describeState();
    pressKeys(viewer.window, "shift+i shift+o");
    EXPECT_TRUE(viewer.waitForState("frame=7 playing=0 in=0 out=11")) << viewer.describeState();

    // The share of the picture (320 x 200 in the middle of the area) in the frame's colour.
    auto frameShare = [](const Screenshot& s) {
        int shown = 0, all = 0;
        for (int y = 5; y < 195; y += 5)
            for (int x = 150; x < 450; x += 5, ++all)
                if (near(s.at(x, y), 100 + 12 * 7, 40, 200 - 8 * 7)) ++shown;
        return s.valid() ? static_cast<double>(shown) / all : 0.0;
    };
    pressKeys(viewer.window, "h");
    EXPECT_TRUE(viewer.waitForPicture([&](const Screenshot& s) { return frameShare(s) < 0.5; }))
        << "no list over the picture";
    pressKeys(viewer.window, "Left");  // closes the list and does nothing else
    EXPECT_TRUE(viewer.waitForPicture([&](const Screenshot& s) { return frameShare(s) > 0.99; }))
        << "the list stayed";
    EXPECT_TRUE(viewer.waitForState("frame=7 ")) << viewer.describeState();
}

// A render checked on the timeline: frame_0003 never written and frame_0005 cut short show as
// red ticks, the gap halfway between the frames either side of it, the failure on its frame;
// the rest of the track stays clear.
TEST(Panel, TheTimelineMarksMissingNumbersAndFailedFramesInRed) {
    REQUIRE_DISPLAY();
    TempDir dir;
    std::vector<std::string> frames = writeSequence(dir, 7);
    std::filesystem::remove(frames[3]);
    frames.erase(frames.begin() + 3);  // 0000 0001 0002 | 0004 0005 0006
    writeFile(frames[4], readWholeFile(frames[4]).substr(0, 40));  // 0005: a header, no pixels
    const int n = static_cast<int>(frames.size());
    PanelViewer viewer(frames);
    ASSERT_TRUE(viewer.ready(600, 312)) << viewer.describeState();

    auto red = [](Screenshot::Rgb p) { return p.r > 200 && p.g < 80 && p.b < 80; };
    const int tickY = row3Y - 4;  // above the track, inside the tick
    const int gapX = (timelineX(2, n) + timelineX(3, n)) / 2, failedX = timelineX(4, n);
    EXPECT_TRUE(viewer.waitForPicture([&](const Screenshot& s) {
        return red(s.at(gapX, tickY)) && red(s.at(failedX, tickY));
    })) << viewer.describeState();
    const Screenshot shot = screenshot(viewer.window);
    for (int k : {1, 5})
        EXPECT_FALSE(red(shot.at(timelineX(k, n), tickY))) << "no tick on frame " << k;
    EXPECT_FALSE(red(shot.at(timelineX(3, n), tickY))) << "the frame after the gap is there";
}
