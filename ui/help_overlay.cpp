// The list of keys and mouse bindings over the picture, shown by H or F1 until a key is
// pressed. It takes no input of its own: the key that closes it is handled with the others.
#include <imgui.h>

#include <algorithm>

#include "app/key_bindings.h"
#include "ui/ui.h"

void drawHelpOverlay(float windowWidth, float viewerHeight) {
    ImGui::SetNextWindowPos(ImVec2(windowWidth * 0.5f, viewerHeight * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.88f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14, 10));
    ImGui::Begin("##help", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar();
    float keysWidth = 0;
    for (const KeyBinding& b : keyBindings)
        keysWidth = std::max(keysWidth, ImGui::CalcTextSize(b.keys).x);
    const float actionX = ImGui::GetCursorPosX() + keysWidth + 16;
    for (const KeyBinding& b : keyBindings) {
        ImGui::TextUnformatted(b.keys);
        ImGui::SameLine(actionX);
        ImGui::TextUnformatted(b.action);
    }
    ImGui::End();
}
