#pragma once
// The differences between the Dear ImGui we build against (Debian's 1.86) and later versions,
// named once here rather than spread through the code; and the few things the viewer reads of
// Dear ImGui's internals (imgui_internal.h, which changes without notice between versions),
// asked through the functions at the end, defined in imgui_compat.cpp: nothing else includes it.

#include <imgui.h>

#define KINETTO_IMGUI_HAS_KEY_ENUMS (IMGUI_VERSION_NUM >= 18700)

// Event chaining of the GLFW back end. Installed after our callbacks, it forwards key, scroll
// and mouse-button events to them before it records them, in every version we build against,
// so our handlers see the capture flags of the last GUI frame. Before 1.87 it installs no
// cursor-position callback (it polls the cursor each frame), so ours stays installed directly
// and nothing forwards to it; either way every motion reaches our handler once, and the
// installation order in start-up needs no version test.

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

// Input for a GUI context that has no platform back end (tests feed it frame by frame).
// Before 1.87 a key is a slot of io.KeysDown reached through io.KeyMap; an unmapped named key
// gets a slot of its own above the 256 a back end uses for its key codes.
inline void feedNamedKey(ImGuiKey key, bool down) {
    ImGuiIO& io = ImGui::GetIO();
#if KINETTO_IMGUI_HAS_KEY_ENUMS
    io.AddKeyEvent(key, down);
#else
    if (io.KeyMap[key] < 0) io.KeyMap[key] = 256 + static_cast<int>(key);
    io.KeysDown[io.KeyMap[key]] = down;
#endif
}

inline void feedMouse(ImVec2 position, bool leftDown) {
    ImGuiIO& io = ImGui::GetIO();
#if KINETTO_IMGUI_HAS_KEY_ENUMS
    io.AddMousePosEvent(position.x, position.y);
    io.AddMouseButtonEvent(0, leftDown);
#else
    io.MousePos = position;
    io.MouseDown[0] = leftDown;
#endif
}

// Shift for a context without a platform back end. Readers use io.KeyShift in every version;
// from 1.87 it is fed as a key event (ImGuiKey_ModShift, renamed ImGuiMod_Shift in 1.89).
inline void feedShift(bool down) {
    ImGuiIO& io = ImGui::GetIO();
#if IMGUI_VERSION_NUM >= 18900
    io.AddKeyEvent(ImGuiMod_Shift, down);
#elif KINETTO_IMGUI_HAS_KEY_ENUMS
    io.AddKeyEvent(ImGuiKey_ModShift, down);
#else
    io.KeyShift = down;
#endif
}

// What the viewer reads of the GUI's internal state, as its last frame left it. Each needs a
// current GUI context.

// Whether a popup (a combo's list) is open.
bool guiPopupOpen();
// Whether `point` (window units) is over a window the GUI drew last frame that takes the mouse,
// by its clipped outline widened where the GUI widens it, as the GUI finds its hovered window.
bool guiWindowAt(ImVec2 point);
// Whether the active item is a text field being typed in.
bool guiTextFieldActive();
// The blink timer of the cursor of the text field typed in last, in seconds (see
// cursorBlinkSeconds in shell/redraw.h).
float guiTextCursorTimer();
