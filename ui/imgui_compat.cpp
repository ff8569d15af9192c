/*
 * Reads Dear ImGui's internal context directly to report popups, window hits and text editing, so
 * a current context must exist before any call.
 */
#include "ui/imgui_compat.h"

#include <imgui_internal.h>

bool guiPopupOpen() { return !ImGui::GetCurrentContext()->OpenPopupStack.empty(); }

bool guiWindowAt(ImVec2 point) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiWindow* window : g.Windows) {
        // The list also keeps windows that are no longer submitted; their old outlines must not
        // count.
        if (!window->Active || window->Hidden) continue;
        if (window->Flags & ImGuiWindowFlags_NoMouseInputs) continue;
        ImRect outline = window->OuterRectClipped;
        const bool resizable =
            !(window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoResize |
                               ImGuiWindowFlags_AlwaysAutoResize));
        // Edge-resizable windows can be grabbed slightly outside their outline, so that margin
        // counts as a hit.
        outline.Expand(resizable && g.IO.ConfigWindowsResizeFromEdges ? g.WindowsHoverPadding
                                                                      : g.Style.TouchExtraPadding);
        if (outline.Contains(point)) return true;
    }
    return false;
}

bool guiTextFieldActive() {
    const ImGuiID active = ImGui::GetActiveID();
    // A held button also has an active ID, but no text state matches it.
    return active != 0 && ImGui::GetInputTextState(active) != nullptr;
}

float guiTextCursorTimer() { return ImGui::GetCurrentContext()->InputTextState.CursorAnim; }
