#pragma once
// The colour configuration as the viewer uses it: read at start ($OCIO, or --ocio), the
// display, view and look chosen for the run, each clip's input colour space, and the transform
// of that choice, built again only when a choice changes. Without a configuration nothing here
// acts and every picture is drawn by the built-in views.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colour/colour.h"

struct Clip;

struct ColourViews {
    ColourConfig config;  // not in use: the built-in views
    std::string display, view, look;
    // The transform built for the shown clip's input space and the choice; its serial is the
    // look's colourView while a configuration's view is shown.
    std::shared_ptr<const ColourShader> shader;
    // The transforms built this run, by the choice they were built for (the fallbacks in place
    // of what could not be built): choosing one again shows it at once, with its program kept.
    struct Built {
        ColourChoice wanted;
        std::shared_ptr<const ColourShader> shader;
    };
    std::vector<Built> built;
};
// The transforms kept: as many as the renderer keeps programs.
constexpr size_t colourTransformsKept = 8;

// Reads the configuration at `path` (empty: none, nothing changes) and chooses its default
// display and view. One line `[Colour] <reason>` when it cannot be read: the built-in views stay.
void startColourViews(const std::string& path);
// The clip's input space from its first file, as the configuration's rules and roles say.
void chooseInputSpace(Clip& clip);
// Builds the transform of the choice for the shown clip, shows it, and says on standard error
// what could not be built and what is used instead. Asks for a redraw.
void showColourChoice();
// The built-in data view (Range), which bypasses the configuration.
void showDataView();
// V with a configuration: its views of the chosen display in turn, then the built-in data view
// (Range), then the first view again. False without a configuration.
bool stepColourView();

// What the configuration's view shows for a pixel whose own values are `rgb` (a float frame's
// values, or an 8-bit frame's bytes over 255): through the shown transform and the exposure, as
// display values from 0 to 1, before the adjustments. None without a configuration, in a
// built-in view, or when the library cannot apply it on the CPU.
std::optional<std::array<float, 3>> displayedColour(const std::array<float, 3>& rgb);
