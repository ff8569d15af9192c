// The window title on a real window: the Open dialog's title is not overwritten by the
// sequence still playing behind the dialog, and activation then replaces it.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/transport.h"
#include "app/viewer_state.h"
#include "tests/support/gl_window.h"
#include "tests/support/window_harness.h"

// Last: Xlib's macros would clash with the headers above.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace {

std::string currentTitle(const TestGlWindow& window) {
    return windowTitle(static_cast<WindowId>(glfwGetX11Window(window.handle)));
}

}  // namespace

TEST(WindowTitle, OpenDialogTitleStaysWhileTheOldSequencePlaysBehindIt) {
    REQUIRE_DISPLAY();
    TestGlWindow window(320, 290);
    if (!window.ready) GTEST_SKIP() << "no OpenGL 3.3 core context";
    std::vector<FrameImage> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(frameFrom(solidImage(4, 4, 255, 0, 0)));
    openCachedFrames(std::move(frames));
    shownClip().framePaths = {"/s/shot_1.png", "/s/shot_2.png", "/s/shot_3.png"};
    gViewer.loadingPass = false;
    gViewer.loopPlayback = true;
    gViewer.playbackFps = 10;
    startPlaybackAt(shownClip(), 0);

    // A new file was chosen: the dialog shows its own title while the old sequence plays on.
    gViewer.openDialogActive = true;
    const std::string dialogTitle = "Open \xE2\x80\x94 next_0001.png";
    glfwSetWindowTitle(window.handle, dialogTitle.c_str());
    playbackTick(shownClip(), 150);  // frame 1 falls due
    ASSERT_EQ(gViewer.currentFrame, 1);
    stopPlayback(shownClip());
    seekTo(shownClip(), 2);
    EXPECT_EQ(currentTitle(window), dialogTitle);

    gViewer.openDialogActive = false;  // as the activation's post-activation step does
    updateWindowTitle(shownClip());
    EXPECT_EQ(currentTitle(window), "Kinetto \xE2\x80\x94 shot_3.png / 3f");
    gViewer.playing = false;
}
