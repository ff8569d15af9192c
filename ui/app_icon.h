#pragma once
// The application's icon, drawn from shapes at any size: the build writes it as PNG files for
// the desktop (tools/make_icon), and start-up gives it to the window. Plain code, no I/O.

#include <vector>

// A flipbook: three frames fanned out on a dark tile, the front one with film perforations and
// a play mark. size x size RGBA8 pixels, rows top to bottom, straight alpha, 4 x 4 samples a
// pixel so edges are smooth at every size. Empty for a size outside 1 ... 1024.
std::vector<unsigned char> drawAppIcon(int size);
