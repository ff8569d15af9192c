/*
 * Turns the run's display, view and look, with the shown clip's input space, into one shader, and
 * names that shader to the rest of the viewer. The state is shared through gViewer.colour and
 * gViewer.look: startColourViews fills it, chooseInputSpace gives a clip its space, and
 * showColourChoice reads that space, so it has to run after it. look.colourView holds the current
 * shader's serial, or 0 when none could be built, and stepColourView uses it to tell where in the
 * cycle it stands.
 */
#include "app/colour_views.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "app/presentation.h"
#include "app/viewer_state.h"
#include "decode/frame_image.h"

void startColourViews(const std::string& path) {
    ColourViews& colour = gViewer.colour;
    colour = ColourViews{};
    // Cleared before the early returns, so the dialog insists on float only when a configuration
    // was really read.
    gViewer.openDialog.floatRequired = false;
    if (path.empty()) return;
    ColourConfigLoad load = loadColourConfig(path);
    if (!colourConfigInUse(load.config)) {
        std::fprintf(stderr, "[Colour] %s: %s; the built-in views are used\n", path.c_str(),
                     load.error.c_str());
        return;
    }
    colour.config = std::move(load.config);
    gViewer.openDialog.floatRequired = true;
    // front() needs a configuration in use to list at least one display; the views, in contrast,
    // may be empty, and then the view name stays empty.
    colour.display = colour.config.displays.front();
    const std::vector<std::string> views = colourViewsOf(colour.config, colour.display);
    if (!views.empty()) colour.view = views.front();
}

void chooseInputSpace(Clip& clip) {
    const ColourConfig& config = gViewer.colour.config;
    // Cleared first, so a clip without files or without a configuration never keeps the space of
    // its previous list.
    clip.inputSpace.clear();
    if (!colourConfigInUse(config) || clip.framePaths.empty()) return;
    ImageProbe probe;
    probeImageSize(clip.framePaths[0], probe);
    clip.inputSpace = inputColourSpaceFor(config, clip.framePaths[0], probe.highDynamicRange);
}

void showColourChoice() {
    ColourViews& colour = gViewer.colour;
    if (!colourConfigInUse(colour.config)) return;
    // These four strings are the whole key of a built transform: a change to any one of them
    // misses the list below and builds anew.
    const ColourChoice wanted{shownClip().inputSpace, colour.display, colour.view, colour.look};
    // The data view gives way to the configuration's.
    if (gViewer.look.view == ViewTransform::range) gViewer.look.view = ViewTransform::tone;
    // Built already (the same choice again, or back from the data view): shown as it is.
    for (size_t i = 0; i < colour.built.size(); ++i)
        if (colour.built[i].wanted == wanted) {
            // Copied before the erase, which would leave a reference into the vector pointing at
            // another entry.
            ColourViews::Built again = colour.built[i];
            colour.built.erase(colour.built.begin() + static_cast<std::ptrdiff_t>(i));
            colour.built.push_back(again);  // the most recent last
            colour.shader = again.shader;
            gViewer.look.colourView = colour.shader->serial;
            presentFrame();
            return;
        }
    ColourShaderBuild build = buildColourShader(colour.config, wanted);
    for (const std::string& note : build.notes) std::fprintf(stderr, "[Colour] %s\n", note.c_str());
    if (build.shader) {
        colour.shader = std::move(build.shader);
        gViewer.look.colourView = colour.shader->serial;
        // Reuse moves an entry to the back, so the front is the one unused for longest; it goes
        // when eight are held.
        if (colour.built.size() >= colourTransformsKept) colour.built.erase(colour.built.begin());
        colour.built.push_back({wanted, colour.shader});
    } else {
        // A failed build is not stored in the list, so the same choice is tried afresh next time.
        colour.shader.reset();
        gViewer.look.colourView = 0;
    }
    presentFrame();
}

bool stepColourView() {
    ColourViews& colour = gViewer.colour;
    if (!colourConfigInUse(colour.config)) return false;
    const std::vector<std::string> views = colourViewsOf(colour.config, colour.display);
    if (gViewer.look.colourView == 0 || gViewer.look.view == ViewTransform::range) {
        // From the data view back to the first of the configuration's.
        colour.view = views.empty() ? colour.view : views.front();
        showColourChoice();
        return true;
    }
    // A view that is not in the list leaves `at` at the end, which leads to the data view. With
    // views X and Y the cycle runs X, Y, data view, X.
    size_t at = 0;
    while (at < views.size() && views[at] != colour.view) ++at;
    if (at + 1 < views.size()) {
        colour.view = views[at + 1];
        showColourChoice();
        return true;
    }
    // After the last view: the data view, which bypasses the configuration.
    showDataView();
    return true;
}

void showDataView() {
    gViewer.look.view = ViewTransform::range;
    presentFrame();
}

std::optional<std::array<float, 3>> displayedColour(const std::array<float, 3>& rgb) {
    const ColourViews& colour = gViewer.colour;
    if (!colourConfigInUse(colour.config) || !colour.shader || gViewer.look.colourView == 0)
        return std::nullopt;
    std::array<float, 3> shown = rgb;
    std::string error;
    // Stops become a linear factor: 1 stop gives 2, -1 gives 0.5.
    const float exposure = std::exp2(gViewer.look.exposureStops);
    if (!applyColourOnCpu(colour.config, colour.shader->choice, exposure, shown.data(), 1, error))
        return std::nullopt;
    // NaN is tested apart because clamp compares, and every comparison with NaN is false, so it
    // would pass through unchanged.
    for (float& value : shown) value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return shown;
}
