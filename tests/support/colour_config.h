#pragma once
// A small OpenColorIO v2 configuration written into a folder for the colour tests: a linear
// space (scene_linear and default), an sRGB space, a log space (a lg2 shaper, 1D), a film space
// (the shaper, then a 3D LUT and a 1D LUT file written beside it), a look with a CDL, file rules,
// and views that fail to build: a LUT file that is not there, a context variable left unset.

#include <string>

// The configuration's path in `folder`; `folder` gets its LUT too.
std::string writeColourConfig(const std::string& folder);
