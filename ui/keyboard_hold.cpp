#include <imgui.h>

#include "ui/imgui_compat.h"
#include "ui/ui.h"

// The input state's WantCaptureKeyboard is computed as a frame starts, from the item active at
// the end of the frame before. A button pressed in one frame and released in the next leaves it
// true for the whole of the second frame and until the third starts, though nothing is active
// any more: on a loaded machine, where a window frame takes a few hundred milliseconds, a key
// typed just after a click (Ctrl+Q among them) arrived in that gap and was dropped. What the GUI
// holds now is read instead.
bool guiHoldsKeyboard(bool mouseButtonDown) {
    if (!ImGui::GetCurrentContext()) return false;
    if (!ImGui::IsAnyItemActive()) return false;
    // A drag field clicked without a drag becomes a text field in the frame of the release.
    if (guiTextFieldActive()) return true;
    // A slider or the timeline while dragged; a button whose release the window system has
    // reported but the GUI has not seen yet holds nothing.
    return mouseButtonDown;
}
