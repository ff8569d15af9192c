#pragma once
// The look of every GUI element: the fonts of the GUI's atlas and the style's sizes and colours
// that replace the library's dark default. Applied once at start-up, with the GUI context
// current and before its back ends start; the control panel, its widgets and the Open dialog
// only push temporary overrides on top.

#include <cstdint>
#include <string>
#include <vector>

struct ImGuiStyle;

// Font files whose Geometric Shapes block (U+25A0 ... U+25FF) is merged into the interface font,
// in the order they are tried: the three Windows paths, then a Debian desktop's DejaVu Sans
// (package fonts-dejavu-core), which holds the panel's U+25A0 and U+25B6.
const std::vector<std::string>& symbolFontCandidates();

// Adds the built-in default font (13 pixels, the interface font), then merges the geometric
// shapes of the first candidate that can be read and is a well-formed font file. True when one
// was merged. Needs a GUI context; builds nothing, uploads nothing.
bool addInterfaceFonts(const std::vector<std::string>& candidates);

// Whether `bytes` look like a TrueType or OpenType font the atlas can build from: a known
// signature and a table directory whose tables all lie inside the bytes. The atlas reads the
// tables without knowing the file's length and stops the program on a file that is no font.
bool isWellFormedFontFile(const std::vector<uint8_t>& bytes);

// Sets the theme's sizes and colours on `style`; every other field keeps its value.
void applyTheme(ImGuiStyle& style);
