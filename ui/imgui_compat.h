#pragma once
// The differences between the Dear ImGui we build against (Debian's 1.86) and later versions,
// named once here rather than spread through the code.

#include <imgui.h>

#define KINETTO_IMGUI_HAS_KEY_ENUMS (IMGUI_VERSION_NUM >= 18700)

// The selected tab's colour slot was renamed in 1.90.
#if IMGUI_VERSION_NUM >= 19000
constexpr ImGuiCol kColTabSelected = ImGuiCol_TabSelected;
#else
constexpr ImGuiCol kColTabSelected = ImGuiCol_TabActive;
#endif

// The keypad's Enter key was renamed in 1.87.
#if KINETTO_IMGUI_HAS_KEY_ENUMS
constexpr ImGuiKey kKeyKeypadEnter = ImGuiKey_KeypadEnter;
#else
constexpr ImGuiKey kKeyKeypadEnter = ImGuiKey_KeyPadEnter;
#endif

// Whether the named key went down this frame (repeats included when `repeat`). Before 1.87
// keys are tested through the back end's key map.
inline bool isNamedKeyPressed(ImGuiKey key, bool repeat = true) {
#if KINETTO_IMGUI_HAS_KEY_ENUMS
    return ImGui::IsKeyPressed(key, repeat);
#else
    int index = ImGui::GetKeyIndex(key);
    return index >= 0 && ImGui::IsKeyPressed(index, repeat);
#endif
}
