#pragma once
// Every key and mouse binding of the viewer, in one table: the help overlay (H, F1) and
// `kinetto --help` both list it, so neither can fall behind what the input handlers do.

#include <array>

struct KeyBinding {
    const char* keys;
    const char* action;
};

inline constexpr std::array<KeyBinding, 21> keyBindings = {{
    {"Space, double-click", "play / pause"},
    {"Right / Left", "one frame forward / back (Shift: 10 frames)"},
    {"Home / End", "go to the In / Out frame"},
    {"I / O", "set In / Out at the current frame"},
    {"Shift+I / Shift+O", "In / Out back to the first / last frame"},
    {"F", "fit the frame to the window"},
    {"N", "sharp pixels when enlarged, on / off"},
    {"P", "the pixel under the pointer, on / off"},
    {"E / Shift+E", "float frames: exposure up / down half a stop"},
    {"V", "float frames: view Tone, sRGB, Linear in turn (OCIO: its views, Range)"},
    {"B", "transparency over a checkerboard, on / off"},
    {"L / Shift+L", "OpenEXR: next / previous layer (depth, normals)"},
    {"R", "reload: pick up frames written since opening"},
    {"C", "two versions: A/B, wipe, side by side, difference"},
    {"Tab", "A/B: show the other version"},
    {"] / [ (Shift: of B)", "next / previous version of A (v01, _v001, V3)"},
    {"H, F1", "this list; any key closes it"},
    {"Ctrl+Q, Super+Q", "quit"},
    {"mouse wheel", "zoom"},
    {"middle button drag", "move the picture"},
    {"drop a file on the window", "open its sequence"},
}};
