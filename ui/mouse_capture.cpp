#include <imgui.h>

#include "ui/imgui_compat.h"
#include "ui/ui.h"

// The input state's WantCaptureMouse is computed as a frame starts, from where the pointer stood
// then. A pointer moved from the panel to the picture and pressed before the next frame (on a
// loaded machine a frame can take a few hundred milliseconds) was taken as pressing the panel,
// and a double-click on the picture went unseen; the other way round, a press on the panel
// reached the picture. The same rules are asked here at the event's own position, over the
// windows the GUI last drew.

namespace {

// The button held longest, as the GUI last saw them; -1 when none is down.
int earliestHeldButton() {
    const ImGuiIO& io = ImGui::GetIO();
    int earliest = -1;
    for (int i = 0; i < IM_ARRAYSIZE(io.MouseDown); ++i)
        if (io.MouseDown[i] &&
            (earliest < 0 || io.MouseClickedTime[i] < io.MouseClickedTime[earliest]))
            earliest = i;
    return earliest;
}

}  // namespace

bool guiTakesMouseAt(double x, double y) {
    if (!ImGui::GetCurrentContext()) return false;
    // An open popup takes every press, also outside it: the press closes it.
    if (guiPopupOpen()) return true;
    // While a button is held, the mouse stays with whoever took its press: a slider dragged off
    // the panel is the GUI's, a pan dragged over it the picture's.
    const int held = earliestHeldButton();
    if (held >= 0) return ImGui::GetIO().MouseDownOwned[held];
    return guiWindowAt(ImVec2(static_cast<float>(x), static_cast<float>(y)));
}
