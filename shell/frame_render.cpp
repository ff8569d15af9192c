#include "shell/frame_render.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <atomic>

#include "app/presentation.h"
#include "app/viewer_state.h"
#include "app/viewer_window.h"
#include "app/window.h"
#include "render/gpu.h"
#include "sequence/sequence.h"
#include "shell/shell_state.h"
#include "ui/ui.h"

namespace {

// Over the process's life, across starts: a reader's before-and-after difference holds.
std::atomic<uint64_t> windowFramesSwapped{0};

constexpr float openDialogClearColour[4] = {0.176f, 0.176f, 0.188f, 1.0f};

void clearViewport(int x, int y, int width, int height, const float* colour) {
    glViewport(x, y, width, height);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The GUI is laid out first: what its controls do this frame (a slider moved, a frame
// chosen on the timeline, a sequence accepted in the Open dialog) is then in the picture drawn
// under it, in the same window frame.
void drawWindowFrame(int fbW, int fbH) {
    buildInterfaceFrame();
    if (gViewer.openDialogActive) {
        clearViewport(0, 0, fbW, fbH, openDialogClearColour);
    } else {
        const Clip& clip = shownClip();
        int p = panelHeightPixels(clip);
        // GL's origin is the bottom-left corner: the viewer area is the window above the panel.
        if (clip.frameCount != 0) {
            glViewport(0, p, fbW, std::max(fbH - p, 1));
            drawCurrentFrame(gShell.display);
        } else {
            clearViewport(0, p, fbW, std::max(fbH - p, 1), emptyViewerColour);
        }
    }
    glViewport(0, 0, fbW, fbH);
    renderInterfaceFrame();
    glfwSwapBuffers(glfwGetCurrentContext());  // the viewer's window
    ++windowFramesSwapped;
}

}  // namespace

void buildInterfaceFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    // The back end reads the window's size from GLFW, which for a window destroyed behind its
    // back reports whatever it finds; the GUI stops the program on a negative size.
    ImGuiIO& io = ImGui::GetIO();
    if (!(io.DisplaySize.x >= 0 && io.DisplaySize.y >= 0)) io.DisplaySize = ImVec2(0, 0);
    ImGui::NewFrame();
    if (gViewer.openDialogActive) {
        drawOpenDialog();
    } else {
        const WindowSize window = gViewer.window->size();
        const int winW = window.width, winH = window.height;
        Clip& clip = shownClip();
        const int32_t panel = viewerPanelHeightUnits(clip);
        drawControlPanel(clip, winW, winH, panel);
        if (gViewer.helpShown)
            drawHelpOverlay(static_cast<float>(winW), static_cast<float>(winH - panel));
    }
    ImGui::Render();
}

void renderInterfaceFrame() { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); }

void drawInterfaceFrame() {
    if (!gViewer.window) return;
    buildInterfaceFrame();
    renderInterfaceFrame();
}

uint64_t windowFramesDrawn() { return windowFramesSwapped; }

void drawCurrentFrame(DisplayResources& gpu) {
    const PictureToDraw picture = describeCurrentPicture();
    notePictureDescribed(picture);
    drawPicture(gpu, picture);
}

void renderFrame() {
    if (!gViewer.window || gShell.renderInProgress) return;
    gShell.renderInProgress = true;
    // The window frame answers every request to present, also when it cannot draw (a
    // minimised window): a request left standing would keep the loop from sleeping.
    gViewer.presentRequested = false;
    const WindowSize framebuffer = gViewer.window->framebufferSize();
    const int fbW = framebuffer.width, fbH = framebuffer.height;
    if (fbW > 0 && fbH > 0) drawWindowFrame(fbW, fbH);  // minimised: nothing to draw into
    gShell.renderInProgress = false;
}
