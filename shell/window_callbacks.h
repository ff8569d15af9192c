#pragma once
// The window system's events handed to the viewer's own handlers (app/input.h): keys, wheel,
// mouse buttons, cursor motion, dropped files, size changes and refreshes. Registered before
// the GUI back end installs its own, which then forwards keys, wheel and buttons to these
// before the GUI records them.

struct GLFWwindow;

void installInputCallbacks(GLFWwindow* window);
