#pragma once
// A Dear ImGui context without a display or back end, for driving widgets and panels frame by
// frame: the test gives each frame its mouse position, left button and Shift, and the code
// that emits the GUI. A left press is noted for the GUI (noteGuiPress) as the shell notes it,
// at the frames' own clock. Header only; one context per object.

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/imgui_compat.h"
#include "ui/ui.h"

class HeadlessGui {
public:
    explicit HeadlessGui(ImVec2 displaySize) {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.ConfigDragClickToInputText = true;  // as the viewer sets it
        io.DisplaySize = displaySize;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessGui() { ImGui::DestroyContext(context_); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    // One GUI frame `seconds` after the last, with this input; `draw` emits the GUI.
    template <class Draw>
    void frame(ImVec2 mouse, bool leftDown, Draw&& draw, float seconds = 1.0f / 60.0f) {
        clockMs_ += static_cast<double>(seconds) * 1000.0;
        if (leftDown && !leftDown_) noteGuiPress(clockMs_);
        leftDown_ = leftDown;
        feedMouse(mouse, leftDown);
        ImGui::GetIO().DeltaTime = seconds;
        ImGui::NewFrame();
        draw();
        ImGui::Render();
    }
    // The clock of the frames, in ms: when the last frame's input happened.
    double clockMs() const { return clockMs_; }
    // A press and release at `at`, a frame apart, then a long pause so that the next press is
    // not taken for the second half of a double-click.
    template <class Draw>
    void click(ImVec2 at, Draw&& draw) {
        frame(at, false, draw);
        frame(at, true, draw);
        frame(at, false, draw);
        frame(at, false, draw, 1.0f);
    }
    // Press at `from`, move to `to` in `steps` frames, release there.
    template <class Draw>
    void drag(ImVec2 from, ImVec2 to, Draw&& draw, int steps = 8) {
        frame(from, false, draw);
        frame(from, true, draw);
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            frame(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), true, draw);
        }
        frame(to, false, draw);
        frame(to, false, draw, 1.0f);
    }

    // The rectangle of the innermost open popup (a combo's list); empty when none is open.
    static ImRect openPopupRect() {
        ImGuiContext& g = *GImGui;
        if (g.OpenPopupStack.Size == 0 || !g.OpenPopupStack.back().Window) return ImRect();
        ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        return ImRect(popup->Pos,
                      ImVec2(popup->Pos.x + popup->Size.x, popup->Pos.y + popup->Size.y));
    }
    static bool popupOpen() { return GImGui->OpenPopupStack.Size > 0; }
    // The size of the window named `name`, and the extent of what it held last frame; zero when
    // there is no such window.
    static ImVec2 windowSize(const char* name) {
        ImGuiWindow* window = ImGui::FindWindowByName(name);
        return window ? window->Size : ImVec2(0, 0);
    }
    static ImVec2 windowContentSize(const char* name) {
        ImGuiWindow* window = ImGui::FindWindowByName(name);
        return window ? window->ContentSize : ImVec2(0, 0);
    }
    // The middle of entry `k` of the open popup's list of selectable lines.
    static ImVec2 popupEntry(int k) {
        const ImRect popup = openPopupRect();
        const ImGuiStyle& style = ImGui::GetStyle();
        const float line = ImGui::GetFontSize() + style.ItemSpacing.y;
        return ImVec2((popup.Min.x + popup.Max.x) * 0.5f, popup.Min.y + style.WindowPadding.y +
                                                              line * static_cast<float>(k) +
                                                              ImGui::GetFontSize() * 0.5f);
    }

private:
    ImGuiContext* context_ = nullptr;
    double clockMs_ = 0;
    bool leftDown_ = false;
};
