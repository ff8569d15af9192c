#include "shell/shell.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/frames.h"
#include "app/input.h"
#include "app/reload.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/window.h"
#include "platform/file_dialog.h"
#include "platform/platform.h"
#include "render/gpu.h"
#include "sequence/sequence.h"
#include "shell/frame_render.h"
#include "shell/glfw_window.h"
#include "shell/redraw.h"
#include "shell/shell_state.h"
#include "shell/window_callbacks.h"
#include "shell/window_system.h"
#include "ui/app_icon.h"
#include "ui/ui.h"

namespace {

ShellState& shell = gShell;

constexpr int initialClientWidth = 320;
constexpr double quitPatienceMs = 200;  // for decodes in flight at shutdown
constexpr int initialClientHeight = 290;
constexpr double fileDialogLookSeconds = 0.02;
constexpr double never = std::numeric_limits<double>::infinity();

void endFileDialog(NfdResult result, char* chosen);

// The file dialog, starting in `folder` (empty: the folder the viewer was started in), shown
// beside the window while the loop keeps turning: the window redraws under it, and Ctrl+Q or
// the close box end the viewer at once, the file dialog with it. One up already is raised.
void showFileDialog(const std::string& folder) {
    shell.fileDialogRequested = false;
    gViewer.browseRequested = false;
    const std::string extensions = supportedExtensionList();
    const NfdFilterItem imageFilter = {"Images", extensions.c_str()};
    if (nfdShowOpenDialog(&imageFilter, 1, folder.empty() ? nullptr : folder.c_str()) == NFD_ERROR)
        endFileDialog(NFD_ERROR, nullptr);
}

// The file dialog's answer, once given. A file chosen becomes the pending path, in the Open
// dialog (shown again if it was left meanwhile); cancelled, everything stays as it was.
void takeFileDialogAnswer() {
    char* chosen = nullptr;
    const NfdResult result = nfdTakeDialogAnswer(&chosen);
    if (result != NFD_PENDING) endFileDialog(result, chosen);
}

void endFileDialog(NfdResult result, char* chosen) {
    if (result == NFD_QUIT) {
        shell.window->requestClose();
    } else if (result == NFD_OKAY && chosen) {
        if (gViewer.openDialogActive) {
            gViewer.pendingOpenPath = chosen;
        } else {
            const char* paths[] = {chosen};
            handleDrop(1, paths);
        }
    } else if (result == NFD_ERROR) {
        // Only a failure is told: without it a dialog that never appeared would go unexplained.
        const char* error = nfdGetError();
        std::fprintf(stderr, "[File dialog] %s\n", error ? error : "it could not be shown");
    }
    // Cancelling the first dialog ends the program; the window was never shown.
    if (gViewer.pendingOpenPath.empty() && gViewer.openDialogActive) shell.window->requestClose();
    if (chosen) nfdFreePath(chosen);
}

void showWindowForFirstPath() {
    shell.windowShown = true;
    sizeWindowForDialog(true);  // centred too
    shell.window->show();
    shell.window->focus();
}

bool closeRequested() { return glfwWindowShouldClose(shell.window->handle()); }

void runEventsAndPlayback() {
    // The loop sleeps only while there is nothing to do: a window to show or a file dialog to
    // open are work of this turn.
    // GTK's events come on a connection of its own, which the wait does not watch: while the
    // file dialog is up, the loop looks at them fifty times a second.
    waitForWindowEvents(!shell.fileDialogRequested && !gViewer.browseRequested &&
                            (shell.windowShown || gViewer.pendingOpenPath.empty()),
                        nfdDialogShown() ? fileDialogLookSeconds : never);
    // Every size GLFW reports for a destroyed window is made up: nothing may draw into it.
    if (shell.windowSystem->windowDestroyedElsewhere()) {
        shell.windowLost = true;
        shell.window->requestClose();
        return;
    }
    // Ctrl+Q or the close box: the user waits for the window to go, and a frame shown or drawn
    // now (a tenth of a second on a loaded machine) would only keep it.
    if (closeRequested()) return;
    Clip& clip = shownClip();
    if (gViewer.playing && clip.frameCount != 0) playbackTick(clip, clockMs());
    for (Clip& each : gViewer.clips) recheckFailedFrames(each);
    if (shell.fileDialogRequested) showFileDialog(shell.fileDialogFolder);
    if (gViewer.browseRequested) showFileDialog(browseFolderFor(gViewer.pendingOpenPath));
    if (nfdDialogShown()) takeFileDialogAnswer();
    if (!shell.windowShown && !gViewer.pendingOpenPath.empty()) showWindowForFirstPath();
}

// A window frame is drawn only when something visible changed (shell/redraw.h), not on every
// turn: a paused or still picture then costs nothing, and playback draws each shown frame once.
void runOneTurn() {
    runEventsAndPlayback();
    if (!closeRequested() && windowFrameOwed()) drawOwedWindowFrame();
}

void shutdownGui() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

void destroyWindow() {
    shell.windowSystem.reset();  // its hooks are on GLFW's connection, which glfwTerminate closes
    glfwDestroyWindow(shell.window->handle());
    gViewer.window = nullptr;
    shell.window.reset();
    glfwTerminate();
}

void setUpGui(GLFWwindow* window) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;              // no layout file is read or written
    io.ConfigDragClickToInputText = true;  // a click without drag types into a drag field
    setUpFontsAndTheme();  // before the back ends: the renderer builds the atlas at its first frame
    ImGui_ImplGlfw_InitForOpenGL(window, true);  // chains to the callbacks installed before it
    ImGui_ImplOpenGL3_Init("#version 330 core");
    watchWindowEvents(window);  // in front of every callback: an event owes a window frame
}

// GLFW reports what failed only through this callback: without it a start-up that finds no
// display, or a display that turns the connection away, ends with code 1 and not a word.
std::string glfwErrorLine(int code, const char* description) {
    char line[1024];
    std::snprintf(line, sizeof line, "[GLFW] Error 0x%05X: %s\n", static_cast<unsigned>(code),
                  description ? description : "");
    return line;
}

void printGlfwError(int code, const char* description) {
    std::fputs(glfwErrorLine(code, description).c_str(), stderr);
}

void holdGlfwError(int code, const char* description) {
    shell.heldGlfwErrors += glfwErrorLine(code, description);
}

// An X server starts afresh when its last client leaves (unless told -noreset), and closes a
// connection made meanwhile: a viewer started the moment another one quit was turned away. The
// connection is tried again for a moment, and GLFW's complaint is printed only if it stands.
bool initialiseGlfw() {
    constexpr double patienceMs = 2000, pauseMs = 50;
    const double start = clockMs();
    for (;;) {
        shell.heldGlfwErrors.clear();
        glfwSetErrorCallback(holdGlfwError);
        const bool ready = glfwInit();
        glfwSetErrorCallback(printGlfwError);
        if (ready) return true;
        const bool refused =
            shell.heldGlfwErrors.find("Failed to open display") != std::string::npos;
        if (!refused || clockMs() - start >= patienceMs) {
            std::fputs(shell.heldGlfwErrors.c_str(), stderr);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(pauseMs));
    }
}

// The task bar and the window switcher show this rather than a generic picture; GLFW copies
// the pixels.
void setWindowIcon(GLFWwindow* window) {
    const int sizes[] = {16, 32, 48, 64};
    std::vector<std::vector<unsigned char>> pixels;
    std::vector<GLFWimage> images;
    for (int size : sizes) pixels.push_back(drawAppIcon(size));
    for (size_t i = 0; i < pixels.size(); ++i)
        images.push_back(GLFWimage{sizes[i], sizes[i], pixels[i].data()});
    glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

// The program's own end, once the window was asked to close. Only the window's going is
// waited for; the orderly shutdown (decodes in flight given a moment, the folder watch, GL and
// the GUI, GLFW and GTK) took a second and more on a loaded machine, for nothing the system
// does not take back itself at the end of the process.
[[noreturn]] void endViewerProcess() {
    if (shell.windowLost)
        std::fprintf(stderr, "[GLFW] The window was destroyed by another program\n");
    else if (shell.window)
        glfwHideWindow(shell.window->handle());  // sent at once; the process ends after it
    endProcessNow(0);
}

void releaseSequences() {
    for (Clip& clip : gViewer.clips) {
        clip.framePaths.clear();
        clearFrameCache(clip);
    }
}

}  // namespace

ShellState gShell;

int runViewer(const std::string& startupPath, bool floatPixels, const std::string& comparePath,
              const std::string& colourConfig) {
    if (!startViewer(startupPath, floatPixels, comparePath, colourConfig)) return 1;
    while (mainLoopTurn()) {
    }
    endViewerProcess();
}

bool mainLoopTurn() {
    if (!shell.window || glfwWindowShouldClose(shell.window->handle())) return false;
    runOneTurn();
    return true;
}

bool startViewer(const std::string& startupPath, bool floatPixels, const std::string& comparePath,
                 const std::string& colourConfig) {
    // Both records afresh: a run before this one in the process (a driver's, a benchmark's)
    // leaves its choices, its pointer and its sequence's numbers behind in them.
    shell = ShellState{};
    gViewer = ViewerState{};
    gViewer.openDialog.floatPixels = floatPixels;
    gViewer.pendingComparePath = comparePath;
    const std::optional<std::string> environmentConfig = environmentValue("OCIO");
    startColourViews(
        colourConfigPath(colourConfig, environmentConfig ? environmentConfig->c_str() : nullptr));
    // Mesa writes its shader cache from a thread of the lowest priority (nice 19), and a process
    // ends only once all its threads have: on a loaded machine that thread waited seconds for a
    // core before it could end, and the viewer's quit with it. Our few small shaders compile in
    // milliseconds without the cache.
    setEnvironmentDefault("MESA_SHADER_CACHE_DISABLE", "true");
    setAllocatorRules();
    // A start-up that fails says why: no display, a display that turns us away, no context.
    if (!initialiseGlfw()) return false;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // WM_CLASS, which desktops match against the desktop entry's StartupWMClass to tie the
    // window to its launcher; GLFW would otherwise take the title, or $RESOURCE_NAME.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Kinetto");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "kinetto");
    GLFWwindow* window =
        glfwCreateWindow(initialClientWidth, initialClientHeight, "Kinetto", nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        return false;
    }
    shell.window = std::make_unique<GlfwViewerWindow>(window);
    gViewer.window = shell.window.get();
    setWindowIcon(window);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    // libepoxy resolves entry points on first use; a context below 3.3 cannot run the viewer.
    if (epoxy_gl_version() < 33) {
        std::fprintf(stderr, "[GLFW] OpenGL 3.3 is not available: the context offers %d.%d\n",
                     epoxy_gl_version() / 10, epoxy_gl_version() % 10);
        destroyWindow();
        return false;
    }

    // The loading pass shows its pictures at most once per refresh of the display.
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    gViewer.windowFrames = WindowFrameTiming{};
    if (mode && mode->refreshRate > 0)
        gViewer.windowFrames.displayIntervalMs = 1000.0 / mode->refreshRate;
    shell.windowSystem = connectWindowSystem(window);
    installInputCallbacks(window);  // before the GUI back end, which forwards events to them
    setUpGui(window);
    if (!createDisplayProgram(shell.display)) {
        shutdownGui();
        destroyWindow();
        return false;
    }
    // A worker that finishes a frame wakes the loop, which may be waiting for events; likewise
    // a file of the open run written meanwhile, so the panel tells it at once. The wake-up is a
    // signal of the process's own, never closed: a worker left decoding at quit may raise it
    // at any moment without reaching into the window library.
    // GTK first: it may set the environment, which no other thread may read meanwhile.
    nfdInit();
    // Two megabytes of small frames: 32 frames of 64 x 64 (the most), 8 of 256 x 256; frames of
    // 1024 x 512 and more are held two a worker, as they always were.
    constexpr uint64_t smallFramesHeldBytes = uint64_t{2} << 20;
    gViewer.decodeWorkers =
        DecodeWorkersSetup{decodeWorkerCount(), decodeFrame, wakeMainLoop, smallFramesHeldBytes};
    for (Clip& clip : gViewer.clips) {
        startDecodePool(clip, gViewer.decodeWorkers);
        setNewFilesWakeHook(clip.runWatch, wakeMainLoop);
    }
    shell.windowSystem->watchFaults();  // after GTK, whose connection it covers too
    // A folder opens its first sequence; one without images asks in the file dialog there.
    const std::string folder = isFolder(startupPath) ? startupPath : "";
    const std::string firstPath = folder.empty() ? startupPath : firstImageInFolder(folder);
    if (!firstPath.empty())
        gViewer.pendingOpenPath = firstPath;
    else
        shell.fileDialogRequested = true;
    shell.fileDialogFolder = folder;
    gViewer.openDialogActive = true;
    return true;
}

int shutDownViewer() {
    if (shell.windowLost) {
        // What is left of the window and its context cannot be released without errors from
        // the display; the process ends, as with the close box, and the system takes it all.
        std::fprintf(stderr, "[GLFW] The window was destroyed by another program\n");
        stopDecodePoolsWithin(quitPatienceMs);
        endProcessNow(0);
    }
    // The window goes at once. A decode in flight is given a moment to finish; a 4K frame can
    // take seconds, and quitting must not, so a worker still busy after that is left behind
    // and the process ends around it.
    glfwHideWindow(shell.window->handle());
    for (Clip& clip : gViewer.clips) stopWatchingRun(clip.runWatch);
    const bool workersEnded = stopDecodePoolsWithin(quitPatienceMs);
    releaseSequences();
    releaseDisplayResources(shell.display);
    shutdownGui();
    destroyWindow();
    nfdQuit();
    if (!workersEnded) endProcessNow(0);
    return 0;
}
