#include "shell/redraw.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "app/transport.h"
#include "app/viewer_state.h"
#include "render/render.h"
#include "sequence/sequence.h"
#include "shell/frame_render.h"
#include "shell/shell_state.h"
#include "ui/imgui_compat.h"

namespace {

constexpr double never = std::numeric_limits<double>::infinity();

RedrawState& redraw() { return gShell.redraw; }

// One watcher per callback slot (the tag keeps slots of the same signature apart), forwarding
// to the callback it replaced.
template <typename... Args>
using WindowCallback = void (*)(GLFWwindow*, Args...);

template <int Tag, typename... Args>
struct EventWatcher {
    static inline WindowCallback<Args...> next = nullptr;
    static void callback(GLFWwindow* window, Args... args) {
        redraw().windowEventArrived = true;
        if (next) next(window, args...);
    }
};

template <int Tag, typename... Args>
void watch(GLFWwindow* window,
           WindowCallback<Args...> (*install)(GLFWwindow*, WindowCallback<Args...>)) {
    EventWatcher<Tag, Args...>::next = install(window, EventWatcher<Tag, Args...>::callback);
}

// Before 1.87 the GUI reads a key as held down or not at the start of its frame, so a press and
// its release handled in one event call were never seen down: on a loaded machine, which
// answers later than the 15 ms between the two that a quick key stroke (or xdotool) leaves,
// Enter in the Open dialog did nothing. Such a release is held back until a window frame has
// seen the key down. Later versions queue the events themselves.
constexpr bool guiReadsKeyState = !KINETTO_IMGUI_HAS_KEY_ENUMS;
void watchKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
    RedrawState& r = redraw();
    r.windowEventArrived = true;
    bool known = key >= 0 && key <= GLFW_KEY_LAST;
    if (guiReadsKeyState && known && action == GLFW_RELEASE && r.pressedSinceWindowFrame[key]) {
        r.heldReleases.push_back({window, key, scancode, mods});
        return;
    }
    if (known && action == GLFW_PRESS) r.pressedSinceWindowFrame[key] = true;
    if (r.nextKeyCallback) r.nextKeyCallback(window, key, scancode, action, mods);
}

// After a window frame: the releases held back reach the GUI and the viewer now, and the
// frame that follows shows the key up.
void passHeldReleases() {
    RedrawState& r = redraw();
    r.pressedSinceWindowFrame.reset();
    std::vector<HeldKeyRelease> held;
    held.swap(r.heldReleases);
    for (const HeldKeyRelease& release : held) {
        r.windowEventArrived = true;
        if (r.nextKeyCallback)
            r.nextKeyCallback(release.window, release.key, release.scancode, GLFW_RELEASE,
                              release.mods);
    }
}

auto tied(const VisibleState& s) {
    return std::tie(s.openDialogActive, s.pendingOpenPath, s.frameCount, s.currentFrame, s.inFrame,
                    s.outFrame, s.nativeWidth, s.nativeHeight, s.sizeFactor, s.frameStep, s.playing,
                    s.loopPlayback, s.loadingPass, s.playbackFps, s.zoom, s.panX, s.panY, s.look,
                    s.helpShown, s.pixelReadout, s.noticedFiles, s.failedFramesChanges,
                    s.layerShown);
}
static_assert(aggregateFieldCount<VisibleState>() ==
                  std::tuple_size_v<decltype(tied(std::declval<const VisibleState&>()))>,
              "a field added to VisibleState must be compared in tied()");

// An item held with the mouse (a drag, a pressed button) may act on its own every frame.
bool guiItemHeld() {
    return ImGui::GetCurrentContext() && ImGui::IsAnyItemActive() && !ImGui::GetIO().WantTextInput;
}

// The GUI changes on its own only by blinking the cursor of an active text field. Its timer
// stands as the last window frame left it.
double guiChangeSeconds(double nowMs) {
    if (!ImGui::GetCurrentContext() || !ImGui::GetIO().WantTextInput ||
        !ImGui::GetIO().ConfigInputTextCursorBlink)
        return never;
    return cursorBlinkSeconds(guiTextCursorTimer()) - (nowMs - redraw().drawnAtMs) / 1000.0;
}

}  // namespace

bool operator==(const VisibleState& a, const VisibleState& b) { return tied(a) == tied(b); }

VisibleState visibleStateNow() {
    const ViewerState& v = gViewer;
    const Clip& clip = shownClip(v);
    VisibleState s;
    s.openDialogActive = v.openDialogActive;
    s.pendingOpenPath = v.pendingOpenPath;
    s.frameCount = clip.frameCount;
    s.currentFrame = v.currentFrame;
    s.inFrame = v.inFrame;
    s.outFrame = v.outFrame;
    s.nativeWidth = clip.nativeWidth;
    s.nativeHeight = clip.nativeHeight;
    s.sizeFactor = clip.sizeFactor;
    s.frameStep = clip.frameStep;
    s.playing = v.playing;
    s.loopPlayback = v.loopPlayback;
    s.loadingPass = v.loadingPass;
    s.playbackFps = v.playbackFps;
    s.zoom = v.zoom;
    s.panX = v.panX;
    s.panY = v.panY;
    s.look = v.look;
    s.helpShown = v.helpShown;
    s.noticedFiles = noticedFileCount(clip.runWatch);
    s.failedFramesChanges = clip.cache.failedFramesChanges;
    s.pixelReadout = v.pixelReadout;
    s.layerShown = clip.layerShown;
    return s;
}

void watchWindowEvents(GLFWwindow* window) {
    gShell.redraw = RedrawState{};
    gShell.redraw.nextKeyCallback = glfwSetKeyCallback(window, watchKey);
    watch<1>(window, glfwSetCharCallback);
    watch<2>(window, glfwSetMouseButtonCallback);
    watch<3>(window, glfwSetCursorPosCallback);
    watch<4>(window, glfwSetCursorEnterCallback);
    watch<5>(window, glfwSetScrollCallback);
    watch<6>(window, glfwSetDropCallback);
    watch<7>(window, glfwSetWindowSizeCallback);
    watch<8>(window, glfwSetFramebufferSizeCallback);
    watch<9>(window, glfwSetWindowRefreshCallback);
    watch<10>(window, glfwSetWindowFocusCallback);
    watch<11>(window, glfwSetWindowIconifyCallback);
    watch<12>(window, glfwSetWindowMaximizeCallback);
    watch<13>(window, glfwSetWindowContentScaleCallback);
}

bool windowFrameOwed() {
    const RedrawState& r = redraw();
    return r.windowEventArrived || gViewer.presentRequested || r.settleFramesLeft > 0 ||
           guiItemHeld() || guiChangeSeconds(clockMs()) <= 0 || visibleStateNow() != r.drawnState;
}

void drawOwedWindowFrame() {
    RedrawState& r = redraw();
    bool afterInput = r.windowEventArrived || guiItemHeld();
    r.windowEventArrived = false;
    const double startMs = clockMs();
    renderFrame();
    const double endMs = clockMs();
    // What the loading pass spaces its pictures by.
    gViewer.windowFrames.lastEndMs = endMs;
    gViewer.windowFrames.lastCostMs = endMs - startMs;
    passHeldReleases();
    // Taken after the frame: what the GUI changed while drawing it is covered by the frames
    // that follow the input behind the change.
    r.drawnState = visibleStateNow();
    r.drawnAtMs = clockMs();
    r.settleFramesLeft = afterInput ? guiSettleFrames : std::max(0, r.settleFramesLeft - 1);
}

void waitForWindowEvents(bool mayWait, double longestWaitSeconds) {
    double now = clockMs();
    double wait = std::min(longestWaitSeconds, eventWaitSeconds(!mayWait || windowFrameOwed(), now,
                                                                nextFrameDueMs(shownClip(), now),
                                                                guiChangeSeconds(now)));
    if (wait > 0) gShell.windowSystem->waitForEventsOrWake(wait);
    glfwPollEvents();
    gShell.windowSystem->eventsHandled();
}

double eventWaitSeconds(bool frameOwed, double nowMs, double nextFrameDueMs,
                        double guiChangeSeconds) {
    if (frameOwed) return 0;
    double untilDue = (nextFrameDueMs - nowMs) / 1000.0;
    return std::max(0.0, std::min(untilDue, guiChangeSeconds));
}

double cursorBlinkSeconds(float cursorTimer) {
    // In single precision, as the GUI tests the timer.
    constexpr float shown = 0.8f, period = 1.2f;
    if (cursorTimer <= 0) return shown - cursorTimer;
    float phase = std::fmod(cursorTimer, period);
    return phase <= shown ? shown - phase : period - phase;
}
