#pragma once
// The user interface: the Open dialog (ui/open_dialog.h), the control panel along the bottom
// of the window, its two hand-drawn widgets (ui/value_slider.h, ui/seek_bar.h) and the theme
// and fonts (ui/theme.h). What the shell and the frame render call is here. Main thread only, with
// the GUI context current.

#include <cstdint>

struct Clip;

// Start-up, before the GUI's back ends: the fonts (sets the viewer's customFontLoaded), then
// the theme.
void setUpFontsAndTheme();

// Draws one frame of the Open dialog for the viewer's pending path; on Accept it builds the
// frame list and activates it. Inside a GUI frame.
void drawOpenDialog();

// Emits the control panel for `clip` (the shown one) in a window of windowWidth x windowHeight
// window units, the panel panelHeight units high along its bottom edge (50, or 112 with two
// frames or more). Inside a GUI frame. Changes the viewer's state and presents the frame at once
// when the picture changes.
void drawControlPanel(Clip& clip, int32_t windowWidth, int32_t windowHeight, int32_t panelHeight);

// Whether the GUI holds the keyboard now, as its last frame left it: a text field is being typed
// in, or an item is held while a mouse button (`mouseButtonDown`, as the window system last
// reported it) is still down. Not the capture flag of the GUI's input state, which is set at the
// start of a frame and so still claims the keyboard for a button released during that frame.
bool guiHoldsKeyboard(bool mouseButtonDown);

// Whether a mouse event at (x, y), in window units, is the GUI's: a popup is open, the button held
// longest was pressed on the GUI, or none is held and the point is over one of the windows the
// GUI last drew. Asked at the event's own position, not read from the GUI's capture flag, which
// tells where the pointer stood when the last frame began.
bool guiTakesMouseAt(double x, double y);

// A left press the GUI takes (guiTakesMouseAt), at `pressMs` on the presses' own clock, noted
// as it is handled, before the GUI frame that sees it: a value slider judges its double-click by
// these times (app/input.h's isDoubleClick), not by the GUI's frame times.
void noteGuiPress(double pressMs);

// Emits the list of every key and mouse binding, centred over the viewer area (the window's
// width and the height above the panel, in window units). Inside a GUI frame; takes no input.
void drawHelpOverlay(float windowWidth, float viewerHeight);
