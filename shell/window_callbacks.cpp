#include "shell/window_callbacks.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/input.h"
#include "app/input_codes.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "shell/frame_render.h"
#include "shell/shell_state.h"
#include "ui/ui.h"

// The handlers read the window system's numbers under names of their own.
static_assert(input::press == GLFW_PRESS && input::repeat == GLFW_REPEAT);
static_assert(input::keySpace == GLFW_KEY_SPACE && input::keyF == GLFW_KEY_F &&
              input::keyH == GLFW_KEY_H && input::keyI == GLFW_KEY_I && input::keyN == GLFW_KEY_N &&
              input::keyO == GLFW_KEY_O && input::keyP == GLFW_KEY_P && input::keyQ == GLFW_KEY_Q &&
              input::keyR == GLFW_KEY_R && input::keyB == GLFW_KEY_B && input::keyL == GLFW_KEY_L &&
              input::keyE == GLFW_KEY_E && input::keyV == GLFW_KEY_V && input::keyC == GLFW_KEY_C &&
              input::keyTab == GLFW_KEY_TAB &&
              input::keyLeftBracket == GLFW_KEY_LEFT_BRACKET &&
              input::keyRightBracket == GLFW_KEY_RIGHT_BRACKET);
static_assert(input::keyRight == GLFW_KEY_RIGHT && input::keyLeft == GLFW_KEY_LEFT &&
              input::keyHome == GLFW_KEY_HOME && input::keyEnd == GLFW_KEY_END &&
              input::keyF1 == GLFW_KEY_F1);
static_assert(input::modShift == GLFW_MOD_SHIFT && input::modControl == GLFW_MOD_CONTROL &&
              input::modSuper == GLFW_MOD_SUPER);
static_assert(input::buttonLeft == GLFW_MOUSE_BUTTON_LEFT &&
              input::buttonMiddle == GLFW_MOUSE_BUTTON_MIDDLE);

namespace {

// Where the pointer was at the event being handled. Asking the window system (glfwGetCursorPos)
// answers where the pointer is now, which lags behind while a slow turn holds events back: a
// drag would then start part-way along and the image trail the cursor. The last motion event
// came before this one in the event stream, so it is the event's own position.
struct PointerAt {
    double x, y;
};
PointerAt pointerAtEvent(GLFWwindow* window) {
    PointerAt at{gViewer.pointer.cursorX, gViewer.pointer.cursorY};
    if (!gViewer.pointer.cursorKnown) glfwGetCursorPos(window, &at.x, &at.y);
    return at;
}

// As the events handled so far left the buttons, which may be ahead of what the GUI has seen.
bool anyMouseButtonDown(GLFWwindow* window) {
    for (int button = GLFW_MOUSE_BUTTON_1; button <= GLFW_MOUSE_BUTTON_LAST; ++button)
        if (glfwGetMouseButton(window, button) == GLFW_PRESS) return true;
    return false;
}

void onKey(GLFWwindow* window, int key, int /*scancode*/, int action, int mods) {
    if (handleKey(key, action, mods, guiHoldsKeyboard(anyMouseButtonDown(window))))
        glfwSetWindowShouldClose(window, GLFW_TRUE);
}

// The handlers run before the GUI sees the event: whether it is the GUI's is asked at its place.
void onScroll(GLFWwindow* window, double /*xOffset*/, double yOffset) {
    const PointerAt at = pointerAtEvent(window);
    handleScroll(yOffset, guiTakesMouseAt(at.x, at.y));
}

void onMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
    const PointerAt at = pointerAtEvent(window);
    const double pressMs =
        action == GLFW_PRESS ? gShell.windowSystem->pressTimeMs(button, clockMs()) : clockMs();
    const bool guiTakes = guiTakesMouseAt(at.x, at.y);
    if (guiTakes && button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_PRESS) noteGuiPress(pressMs);
    handleMouseButton(button, action, at.x, at.y, pressMs, guiTakes);
}

void onCursorPos(GLFWwindow*, double x, double y) {
    gViewer.pointer.cursorKnown = true;
    gViewer.pointer.cursorX = x;
    gViewer.pointer.cursorY = y;
    handleCursorPos(x, y, contentScale());
}

// Moving or resizing the window under a still pointer sends no motion, so the last one no
// longer says where the pointer is in the window.
void forgetCursor() { gViewer.pointer.cursorKnown = false; }

void onDrop(GLFWwindow*, int count, const char** paths) {
    handleDrop(count, paths);
    forgetCursor();  // the dialog's window was resized and centred
}

// A window another program destroyed still sends GLFW a last size or refresh, and answers with
// made-up sizes: the GL driver crashed drawing into it. The loop's turn ends the viewer after.
bool windowStillThere() {
    return !gShell.windowSystem || !gShell.windowSystem->windowDestroyedElsewhere();
}

void onWindowSize(GLFWwindow*, int /*width*/, int /*height*/) {
    forgetCursor();
    if (!windowStillThere()) return;
    if (shownClip().frameCount != 0) refitAfterResize();
    renderFrame();  // the content follows an interactive resize
}

void onWindowRefresh(GLFWwindow*) {
    if (windowStillThere()) renderFrame();
}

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
