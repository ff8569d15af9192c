/*
 * Runs the viewer's window from start-up to exit: it creates the GL context and ImGui, turns the
 * event loop and draws each window frame. startViewer has to succeed before mainLoopTurn will do a
 * turn, and shutDownViewer takes down what it built. A turn handles events, playback and the file
 * dialog, then ends in renderFrame, which draws either the Open dialog or the picture area. A
 * chosen path is handed on in gViewer.pendingOpenPath, and onSequenceActivated turns the dialog's
 * window into the viewing one.
 */
#include "app/shell.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "platform/file_dialog.h"
#include "render/render.h"
#include "sequence/sequence.h"

namespace {

bool windowShown = false;          // sized, centred and shown once
bool fileDialogRequested = false;  // open the native file dialog at the next loop turn
bool renderInProgress = false;     // renderFrame is running; a nested call returns at once

constexpr int initialClientWidth = 320;
constexpr int initialClientHeight = 290;
// The longest an idle turn sleeps, about 60 turns a second; an event ends the wait early.
constexpr double idleEventWaitSeconds = 0.016;
constexpr float openDialogClearColour[4] = {0.176f, 0.176f, 0.188f, 1.0f};
constexpr NfdFilterItem imageFilter = {"Images", "png,jpg,jpeg,bmp,tga,hdr,exr,tif,tiff"};

FrameExtents windowFrameExtents(GLFWwindow* window) {
    FrameExtents e{0, 0, 0, 0};
    glfwGetWindowFrameSize(window, &e.left, &e.top, &e.right, &e.bottom);
    return e;
}

const GLFWvidmode* primaryVideoMode() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    return monitor ? glfwGetVideoMode(monitor) : nullptr;
}

// Blocks the turn until the native dialog closes. A cancel and an error both leave pendingOpenPath
// as it was, so either one ends the program when no path is waiting and the Open dialog is active.
void runFileDialogStep() {
    fileDialogRequested = false;
    std::fprintf(stderr, "[NFD] Opening dialog...\n");
    char* chosen = nullptr;
    NfdResult result = nfdOpenDialogU8(&chosen, &imageFilter, 1, nullptr);
    std::fprintf(stderr, "[NFD] result=%d\n", static_cast<int>(result));
    if (result == NFD_OKAY && chosen) {
        gViewer.pendingOpenPath = chosen;
        std::fprintf(stderr, "[NFD] selected: %s\n", gViewer.pendingOpenPath.c_str());
    } else if (result == NFD_ERROR) {
        const char* error = nfdGetError();
        std::fprintf(stderr, "[NFD] error: %s\n", error ? error : "");
    }
    // Cancelling the first dialog ends the program; the window was never shown.
    if (gViewer.pendingOpenPath.empty() && gViewer.openDialogActive)
        glfwSetWindowShouldClose(gViewer.window, GLFW_TRUE);
    // Freed only here, after pendingOpenPath has taken its own copy of the characters.
    if (chosen) nfdFreePath(chosen);
}

void showWindowForFirstPath() {
    windowShown = true;
    // Sized before it is centred, because centerWindow reads the window's current size, and both
    // before it is shown, so it doesn't jump on screen.
    sizeWindowForDialog(true);
    centerWindow();
    glfwShowWindow(gViewer.window);
    glfwFocusWindow(gViewer.window);
}

void runOneTurn() {
    // Every presentation asked for before the window frame is drawn would be drawn over by it.
    setPresentationDeferred(true);
    // Playback must not sleep here, as playbackTick has to see the clock on every turn.
    if (gViewer.playing)
        glfwPollEvents();
    else
        glfwWaitEventsTimeout(idleEventWaitSeconds);
    if (gViewer.presentRequested && gViewer.frameCount > 0) {
        gViewer.presentRequested = false;
        presentFrame();
    }
    if (gViewer.playing && gViewer.frameCount != 0) playbackTick(clockMs());
    if (fileDialogRequested) runFileDialogStep();
    if (!windowShown && !gViewer.pendingOpenPath.empty()) showWindowForFirstPath();
    // Lifted before the window frame, which is the one that has to present.
    setPresentationDeferred(false);
    renderFrame();
}

void shutdownGui() {
    // The two backends go before the context, since their state hangs on it.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

void destroyWindow() {
    glfwDestroyWindow(gViewer.window);
    gViewer.window = nullptr;
    glfwTerminate();
}

void setUpGui(GLFWwindow* window) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;              // no layout file is read or written
    io.ConfigDragClickToInputText = true;  // a click without drag types into a drag field
    // With true, ImGui installs its own GLFW callbacks and passes events on to those set earlier;
    // a callback set on the window later would replace ImGui's.
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

void releaseSequence() {
    gViewer.framePaths.clear();
    clearFrameCache();
}

}  // namespace

// Trailing spaces and NULs go first, so that a closing quote is the last character when the pair
// is looked for. The tail "a b.png" in quotes with two spaces after it gives a b.png; a lone quote
// mark is kept, being shorter than a pair.
std::string startupPathFromCommandTail(std::string tail) {
    while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\0')) tail.pop_back();
    if (tail.size() >= 2 && tail.front() == '"' && tail.back() == '"')
        tail = tail.substr(1, tail.size() - 2);
    return tail;
}

int runViewer(const std::string& startupPath) {
    if (!startViewer(startupPath)) return 1;
    while (mainLoopTurn()) {
    }
    return shutDownViewer();
}

bool mainLoopTurn() {
    if (!gViewer.window || glfwWindowShouldClose(gViewer.window)) return false;
    runOneTurn();
    return true;
}

// Each failure undoes the steps that came before it, so after false there is nothing for the
// caller to shut down.
bool startViewer(const std::string& startupPath) {
    gViewer.frameStep = 1;
    gViewer.sizeFactor = 1;
    if (!glfwInit()) return false;
    // Hints apply only to windows created after them.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // Hidden until there is a path to open; see showWindowForFirstPath.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window =
        glfwCreateWindow(initialClientWidth, initialClientHeight, "Kinetto", nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return false;
    }
    gViewer.window = window;
    glfwMakeContextCurrent(window);
    // Swapping doesn't wait for the display's refresh, so it doesn't hold up the loop; playback
    // goes by clockMs.
    glfwSwapInterval(0);
    // libepoxy resolves entry points on first use; a context below 3.3 cannot run the viewer.
    if (epoxy_gl_version() < 33) {
        destroyWindow();
        return false;
    }

    setUpGui(window);
    if (!createDisplayProgram()) {
        shutdownGui();
        destroyWindow();
        return false;
    }
    nfdInit();
    if (!startupPath.empty())
        gViewer.pendingOpenPath = startupPath;
    else
        fileDialogRequested = true;
    gViewer.openDialogActive = true;
    return true;
}

// GL resources and ImGui's backends are released while the window's context still exists, so
// destroyWindow has to come after them.
int shutDownViewer() {
    releaseSequence();
    releaseDisplayResources();
    shutdownGui();
    destroyWindow();
    nfdQuit();
    return 0;
}

void renderFrame() {
    if (!gViewer.window || renderInProgress) return;
    renderInProgress = true;
    // Also when reached from a callback inside a loop turn: this frame is what the user sees.
    bool deferred = presentationDeferred();
    setPresentationDeferred(false);
    int fbW = 0, fbH = 0;
    glfwGetFramebufferSize(gViewer.window, &fbW, &fbH);
    if (fbW <= 0 || fbH <= 0) {  // minimised: nothing to draw into
        // Every way out has to put back both the deferral and the flag: with renderInProgress left
        // set, no later call would draw.
        setPresentationDeferred(deferred);
        renderInProgress = false;
        return;
    }
    if (gViewer.openDialogActive) {
        glViewport(0, 0, fbW, fbH);
        const float* c = openDialogClearColour;
        glClearColor(c[0], c[1], c[2], c[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        int p = panelHeightPixels();
        // The height stays at least 1 when the panel is taller than the framebuffer: 100 pixels
        // less a panel of 120 gives 1, not -20.
        glViewport(0, p, fbW, std::max(fbH - p, 1));  // GL's origin is the bottom-left corner
        if (gViewer.frameCount != 0) {
            presentFrame();
        } else {
            const float* c = emptyViewerColour;
            glClearColor(c[0], c[1], c[2], c[3]);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }

    glViewport(0, 0, fbW, fbH);
    // Both backends start their frame before ImGui::NewFrame, which reads the sizes and input they
    // supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    if (gViewer.openDialogActive) drawOpenDialog();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(gViewer.window);
    setPresentationDeferred(deferred);
    renderInProgress = false;
}

// Window units to framebuffer pixels: 100 units in a window 800 high with a 1200-pixel framebuffer
// become 150. A window height of 0 counts as a ratio of 1.
int32_t scaledPanelHeight(int32_t unscaledHeight, int32_t framebufferHeight, int32_t windowHeight) {
    double ratio = windowHeight > 0 ? static_cast<double>(framebufferHeight) / windowHeight : 1.0;
    return static_cast<int32_t>(std::lround(unscaledHeight * ratio));
}

int32_t panelHeightPixels() {
    int32_t unscaled = panelHeightUnits(gViewer.frameCount);
    if (!gViewer.window) return unscaled;
    int winW = 0, winH = 0, fbW = 0, fbH = 0;
    glfwGetWindowSize(gViewer.window, &winW, &winH);
    glfwGetFramebufferSize(gViewer.window, &fbW, &fbH);
    return scaledPanelHeight(unscaled, fbH, winH);
}

float contentScale() {
    if (!gViewer.window) return 1.0f;
    int winW = 0, winH = 0, fbW = 0, fbH = 0;
    glfwGetWindowSize(gViewer.window, &winW, &winH);
    glfwGetFramebufferSize(gViewer.window, &fbW, &fbH);
    return winW > 0 ? static_cast<float>(fbW) / static_cast<float>(winW) : 1.0f;
}

// The client area that makes the whole window, borders included, 320 wide and 322 or 230 high.
// Borders of 8 left, right and below and 31 above leave 304 by 283 in the sequence layout. Borders
// that leave too little room give a fixed size instead. The position is unused.
WindowRect openDialogClientSize(FrameExtents frame, bool sequenceLayout) {
    int32_t width = 320 - frame.left - frame.right;
    int32_t height = (sequenceLayout ? 322 : 230) - frame.top - frame.bottom;
    if (width < 240 || height < 120) return {0, 0, 320, sequenceLayout ? 290 : 198};
    return {0, 0, width, height};
}

// Centres the window with its borders, then gives the client area's corner, which is what
// glfwSetWindowPos expects. A client 304 wide with borders of 8 on a 1920 screen starts at 808,
// its outer edge at 800.
WindowRect centeredClientRect(int32_t width, int32_t height, FrameExtents frame,
                              int32_t screenWidth, int32_t screenHeight) {
    int32_t x = frame.left + (screenWidth - frame.right - frame.left - width) / 2;
    int32_t y = frame.top + (screenHeight - frame.bottom - frame.top - height) / 2;
    return {x, y, width, height};
}

// Shrinks a wide frame to the screen's width less 40 and never enlarges one. A 3840 by 2160 frame
// on a 1920 by 1080 screen becomes 1880 wide; its height of 1057.5 is cut to 980, and the panel is
// added below that. Small frames still get at least 600 by 300.
WindowRect activatedWindowRect(int32_t frameWidth, int32_t frameHeight, int32_t frameCount,
                               int32_t screenWidth, int32_t screenHeight) {
    double scale =
        frameWidth <= screenWidth - 40 ? 1.0 : static_cast<double>(screenWidth - 40) / frameWidth;
    int32_t width = std::max(600, static_cast<int32_t>(frameWidth * scale));
    double imageHeight = std::min(static_cast<double>(screenHeight - 100), frameHeight * scale);
    int32_t height =
        std::max(300, static_cast<int32_t>(imageHeight) + panelHeightUnits(frameCount));
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

void sizeWindowForDialog(bool sequenceLayout) {
    if (!gViewer.window) return;
    WindowRect size = openDialogClientSize(windowFrameExtents(gViewer.window), sequenceLayout);
    glfwSetWindowSize(gViewer.window, size.width, size.height);
}

void setWindowTitle(const std::string& title) {
    if (gViewer.window) glfwSetWindowTitle(gViewer.window, title.c_str());
}

void centerWindow() {
    if (!gViewer.window) return;
    const GLFWvidmode* mode = primaryVideoMode();
    // With no monitor to measure, the window stays where it is.
    if (!mode) return;
    int w = 0, h = 0;
    glfwGetWindowSize(gViewer.window, &w, &h);
    WindowRect r =
        centeredClientRect(w, h, windowFrameExtents(gViewer.window), mode->width, mode->height);
    glfwSetWindowPos(gViewer.window, r.x, r.y);
}

// If frame 0 can't be drawn, the native size keeps its earlier value and the window its size and
// place; playback still starts.
void onSequenceActivated() {
    const FrameImage* first = getFrame(0);
    bool firstDrawable = first && first->width > 0 && first->height > 0;
    if (firstDrawable) {
        gViewer.nativeWidth = first->width;
        gViewer.nativeHeight = first->height;
    }
    // Cleared before the resize below, so that a frame rendered from the size callback takes
    // renderFrame's picture branch, not the dialog's.
    gViewer.openDialogActive = false;
    if (gViewer.window) {
        if (gViewer.frameCount == 0) {
            gViewer.presentRequested = true;
            return;
        }
        const GLFWvidmode* mode = primaryVideoMode();
        if (firstDrawable && mode) {
            WindowRect r = activatedWindowRect(gViewer.nativeWidth, gViewer.nativeHeight,
                                               gViewer.frameCount, mode->width, mode->height);
            glfwSetWindowPos(gViewer.window, r.x, r.y);
            glfwSetWindowSize(gViewer.window, r.width, r.height);  // runs the size callback
        }
    }
    if (gViewer.frameCount != 0) startPlayback();  // loadingPass is set: the loading pass begins
    gViewer.presentRequested = true;
}
