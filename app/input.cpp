#include "app/input.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>

#include "app/frame_render.h"
#include "app/reload.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "render/render.h"

namespace {

// Only this file reads these: the last left press, and where a middle-button drag began.
struct PointerState {
    double lastClickTime = 0;                          // ms on clockMs
    float dragStartCursorX = 0, dragStartCursorY = 0;  // window units
    float dragStartPanX = 0, dragStartPanY = 0;
    // The cursor as the last motion event placed it, in event order.
    bool cursorKnown = false;
    double cursorX = 0, cursorY = 0;
};
PointerState pointer;

void togglePlayback() {
    if (gViewer.playing)
        stopPlayback();
    else
        startPlayback();
}

void stopAndSeek(int32_t index) {
    stopPlayback();
    seekTo(index);
    presentFrame();
}

// The GUI's flags from its last frame: the handlers run before the GUI sees the event. Before
// start-up has created the GUI there is nothing to capture.
bool guiWantsKeyboard() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureKeyboard; }
bool guiWantsMouse() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse; }

void onKey(GLFWwindow* window, int key, int /*scancode*/, int action, int mods) {
    if (handleKey(key, action, mods, guiWantsKeyboard()))
        glfwSetWindowShouldClose(window, GLFW_TRUE);
}

void onScroll(GLFWwindow*, double /*xOffset*/, double yOffset) {
    handleScroll(yOffset, guiWantsMouse());
}

void onMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
    // Where the press happened. Asking the window system (glfwGetCursorPos) answers where the
    // pointer is now, which lags behind while a slow turn holds events back: the drag would
    // then start part-way along and the image trail the cursor. The last motion event came
    // before the press in the event stream, so it is the press's own position.
    double x = pointer.cursorX, y = pointer.cursorY;
    if (!pointer.cursorKnown) glfwGetCursorPos(window, &x, &y);
    handleMouseButton(button, action, x, y, clockMs(), guiWantsMouse());
}

void onCursorPos(GLFWwindow*, double x, double y) {
    pointer.cursorKnown = true;
    pointer.cursorX = x;
    pointer.cursorY = y;
    handleCursorPos(x, y, contentScale());
}

// Moving or resizing the window under a still pointer sends no motion, so the last one no
// longer says where the pointer is in the window.
void forgetCursor() { pointer.cursorKnown = false; }

void onDrop(GLFWwindow*, int count, const char** paths) {
    handleDrop(count, paths);
    forgetCursor();  // the dialog's window was resized and centred
}

void onWindowSize(GLFWwindow*, int /*width*/, int /*height*/) {
    forgetCursor();
    if (gViewer.frameCount != 0) refitAfterResize();
    renderFrame();  // the content follows an interactive resize
}

void onWindowRefresh(GLFWwindow*) { renderFrame(); }

}  // namespace

void installInputCallbacks(GLFWwindow* window) {
    glfwSetKeyCallback(window, onKey);
    glfwSetScrollCallback(window, onScroll);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetDropCallback(window, onDrop);
    glfwSetWindowSizeCallback(window, onWindowSize);
    glfwSetWindowRefreshCallback(window, onWindowRefresh);
}

namespace {

bool isQuitKey(int key, int mods) {
    return key == GLFW_KEY_Q && (mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) != 0;
}

}  // namespace

bool handleKey(int key, int action, int mods, bool guiWantsKeyboard) {
    if (guiWantsKeyboard) return false;
    if (action != GLFW_PRESS && action != GLFW_REPEAT) return false;
    // The list of keys stays up until a key is pressed; that key does nothing else, but quit.
    if (gViewer.helpShown && action == GLFW_PRESS) {
        gViewer.helpShown = false;
        return isQuitKey(key, mods);
    }
    // The loading pass shows each frame as it arrives; keys that move the playhead would fight
    // it. Quit and pause still answer: a heavy pass lasts minutes.
    if (gViewer.loadingPass && gViewer.playing && key != GLFW_KEY_Q && key != GLFW_KEY_SPACE)
        return false;
    const int32_t step = (mods & GLFW_MOD_SHIFT) ? 10 : 1;
    switch (key) {
        case GLFW_KEY_Q:
            return isQuitKey(key, mods);
        case GLFW_KEY_SPACE:
            if (action == GLFW_PRESS) togglePlayback();
            break;
        case GLFW_KEY_RIGHT:
            stopAndSeek(gViewer.currentFrame + step);
            break;
        case GLFW_KEY_LEFT:
            stopAndSeek(gViewer.currentFrame - step);
            break;
        case GLFW_KEY_HOME:
            stopAndSeek(gViewer.inFrame);
            break;
        case GLFW_KEY_END:
            stopAndSeek(gViewer.outFrame);
            break;
        case GLFW_KEY_F:
            fitToWindow();
            presentFrame();
            break;
        case GLFW_KEY_I:
            setInFrame((mods & GLFW_MOD_SHIFT) ? 0 : gViewer.currentFrame);
            break;
        case GLFW_KEY_O:
            setOutFrame((mods & GLFW_MOD_SHIFT) ? gViewer.frameCount - 1 : gViewer.currentFrame);
            break;
        case GLFW_KEY_H:
        case GLFW_KEY_F1:
            if (action == GLFW_PRESS) gViewer.helpShown = true;
            break;
        case GLFW_KEY_N:  // toggles: a held key would flicker between the two
            if (action == GLFW_PRESS) {
                gViewer.nearestWhenEnlarged = !gViewer.nearestWhenEnlarged;
                presentFrame();
            }
            break;
        case GLFW_KEY_P:
            if (action == GLFW_PRESS) gViewer.pixelReadout = !gViewer.pixelReadout;
            break;
        case GLFW_KEY_R:  // a held key would scan the folder on every repeat
            if (action == GLFW_PRESS) reloadSequence();
            break;
        default:
            break;
    }
    return false;
}

void handleScroll(double yOffset, bool guiWantsMouse) {
    if (guiWantsMouse || gViewer.panDragActive) return;
    // A purely horizontal scroll (vertical offset 0) zooms out.
    const float factor = static_cast<float>(yOffset) > 0.0f ? wheelZoomStep : 1.0f / wheelZoomStep;
    const float oldZoom = gViewer.zoom;
    const float newZoom = std::min(std::max(oldZoom * factor, wheelZoomMin), wheelZoomMax);
    // The zoom is about the centre of the viewer area: the pan scales with it.
    const float ratio = newZoom / oldZoom;
    gViewer.panX *= ratio;
    gViewer.panY *= ratio;
    gViewer.zoom = newZoom;
    presentFrame();
}

void handleMouseButton(int button, int action, double cursorX, double cursorY, double nowMs,
                       bool guiWantsMouse) {
    if (guiWantsMouse) return;
    if (button == GLFW_MOUSE_BUTTON_MIDDLE) {
        gViewer.panDragActive = action == GLFW_PRESS;
        if (action != GLFW_PRESS) return;
        pointer.dragStartCursorX = static_cast<float>(cursorX);
        pointer.dragStartCursorY = static_cast<float>(cursorY);
        pointer.dragStartPanX = gViewer.panX;
        pointer.dragStartPanY = gViewer.panY;
        return;
    }
    if (button != GLFW_MOUSE_BUTTON_LEFT || action != GLFW_PRESS) return;
    // Every press counts as the first of a pair, so a quick third click toggles again.
    if (nowMs - pointer.lastClickTime < doubleClickMs) togglePlayback();
    pointer.lastClickTime = nowMs;
}

void handleCursorPos(double x, double y, float contentScale) {
    if (!gViewer.panDragActive) return;
    // Window y grows downward while panY grows upward. No capture test: a drag that began
    // over the image keeps panning wherever the cursor goes.
    const double scale = contentScale;
    gViewer.panX =
        static_cast<float>((x - pointer.dragStartCursorX) * scale) + pointer.dragStartPanX;
    gViewer.panY =
        pointer.dragStartPanY - static_cast<float>((y - pointer.dragStartCursorY) * scale);
    presentFrame();
}

void handleDrop(int count, const char** paths) {
    if (count <= 0 || !paths || !paths[0]) return;
    gViewer.pendingOpenPath = paths[0];  // further paths are ignored; the dialog checks the type
    gViewer.openDialogActive = true;
    // The sequence open now stays, and keeps playing behind the dialog until a new one is
    // activated.
    sizeWindowForDialog(true);  // centred too
}

void refitAfterResize() {
    FitResult fit = fitCurrentFrame();
    gViewer.zoom = fit.fits ? fit.zoom : 1.0f;
    gViewer.panX = 0;
    gViewer.panY = 0;
}
