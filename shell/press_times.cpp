#include "shell/press_times.h"

#include <cstddef>

namespace {

// GLFW's numbers for X's buttons: 1 left, 2 middle, 3 right, and from 8 on its fourth and later
// (4 to 7 are the wheel's).
unsigned xButtonOf(int glfwButton) {
    switch (glfwButton) {
        case 0:
            return 1;
        case 1:
            return 3;
        case 2:
            return 2;
        default:
            return static_cast<unsigned>(glfwButton) + 5;
    }
}

bool wheelButton(unsigned xButton) { return xButton >= 4 && xButton <= 7; }

}  // namespace

void notePressRead(PressStamps& stamps, unsigned xButton, uint32_t serverMs) {
    if (wheelButton(xButton)) return;
    // A handler that never came for a press (a filtered event) must not let them pile up.
    constexpr size_t mostUnhandled = 64;
    if (stamps.unhandled.size() >= mostUnhandled) stamps.unhandled.erase(stamps.unhandled.begin());
    stamps.unhandled.push_back({xButton, serverMs});
}

double takePressMs(PressStamps& stamps, int glfwButton, double nowMs) {
    const unsigned xButton = xButtonOf(glfwButton);
    auto it = stamps.unhandled.begin();
    while (it != stamps.unhandled.end() && it->xButton != xButton) ++it;
    const bool stamped = it != stamps.unhandled.end();
    const uint32_t serverMs = stamped ? (it++)->serverMs : 0;
    stamps.unhandled.erase(stamps.unhandled.begin(), it);
    // Another press's stamp would give every press after it the same time, and each click after
    // the first would read as the second half of a double-click.
    if (!stamped) {
        stamps.anchored = false;
        return nowMs;
    }
    if (!stamps.anchored) {
        stamps.anchored = true;
        stamps.anchorServerMs = serverMs;
        stamps.anchorMs = nowMs;
    }
    // The signed difference of the 32-bit times: right across the wrap, for presses less than
    // 24 days apart.
    stamps.anchorMs += static_cast<int32_t>(serverMs - stamps.anchorServerMs);
    stamps.anchorServerMs = serverMs;
    return stamps.anchorMs;
}

void forgetUnhandledPresses(PressStamps& stamps) { stamps.unhandled.clear(); }
