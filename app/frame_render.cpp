#include "app/frame_render.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <atomic>

#include "app/viewer_state.h"
#include "app/window.h"
#include "render/render.h"
#include "sequence/sequence.h"
#include "ui/ui.h"

namespace {

bool renderInProgress = false;  // renderFrame is running; a nested call returns at once
std::atomic<uint64_t> windowFramesSwapped{0};

constexpr float openDialogClearColour[4] = {0.176f, 0.176f, 0.188f, 1.0f};

void clearViewport(int x, int y, int width, int height, const float* colour) {
    glViewport(x, y, width, height);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

void drawWindowFrame(int fbW, int fbH) {
    if (gViewer.openDialogActive) {
        clearViewport(0, 0, fbW, fbH, openDialogClearColour);
    } else {
        int p = panelHeightPixels();
        // GL's origin is the bottom-left corner: the viewer area is the window above the panel.
        if (gViewer.frameCount != 0) {
            glViewport(0, p, fbW, std::max(fbH - p, 1));
            presentFrame();
        } else {
            clearViewport(0, p, fbW, std::max(fbH - p, 1), emptyViewerColour);
        }
    }
    glViewport(0, 0, fbW, fbH);
    drawInterfaceFrame();
    glfwSwapBuffers(gViewer.window);
    ++windowFramesSwapped;
}

}  // namespace

void drawInterfaceFrame() {
    if (!gViewer.window) return;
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
        int winW = 0, winH = 0;
        glfwGetWindowSize(gViewer.window, &winW, &winH);
        const int32_t panel = panelHeightUnits(gViewer.frameCount);
        drawControlPanel(winW, winH, panel);
        if (gViewer.helpShown)
            drawHelpOverlay(static_cast<float>(winW), static_cast<float>(winH - panel));
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

uint64_t windowFramesDrawn() { return windowFramesSwapped; }

void renderFrame() {
    if (!gViewer.window || renderInProgress) return;
    renderInProgress = true;
    // Also when reached from a callback inside a loop turn: this frame is what the user sees.
    PresentationDeferral drawNow(false);
    int fbW = 0, fbH = 0;
    glfwGetFramebufferSize(gViewer.window, &fbW, &fbH);
    if (fbW > 0 && fbH > 0) drawWindowFrame(fbW, fbH);  // minimised: nothing to draw into
    renderInProgress = false;
}
