#pragma once
// Colour as the pipeline sees it: an OpenColorIO configuration read once, its displays, views,
// looks and colour spaces as names, the input colour space of a file, and the transform of one
// choice (input space, look, display and view) as a GPU shader's text and tables, or applied
// on the CPU. The library is called only behind this header: the rest of the viewer sees plain
// values. Its errors are values too: a reason to say, and what is used instead.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The library's configuration; opaque outside colour/.
struct ColourLibraryConfig;

struct ColourConfig {
    std::shared_ptr<const ColourLibraryConfig> library;  // null: none in use
    std::string path;
    std::vector<std::string> displays;  // the default display first
    std::vector<std::string> looks;
    std::vector<std::string> spaces;  // every active colour space
};
inline bool colourConfigInUse(const ColourConfig& config) { return config.library != nullptr; }

// Where the configuration comes from: the command line's `--ocio CONFIG` wins over $OCIO
// (`environment`, null when unset); empty: none.
std::string colourConfigPath(const std::string& commandLinePath, const char* environment);

// Reads the configuration at `path`, with its search path and context variables resolved from
// the environment as the library does. Not in use when it cannot be read: `error` then holds
// the library's reason.
struct ColourConfigLoad {
    ColourConfig config;
    std::string error;
};
ColourConfigLoad loadColourConfig(const std::string& path);

// The views of `display`, its default view first.
std::vector<std::string> colourViewsOf(const ColourConfig& config, const std::string& display);

// The input colour space of the file at `path`: a file rule other than the Default rule that
// matches decides; else the scene_linear role for files of scene values (`sceneValues`: OpenEXR,
// Radiance HDR, float TIFF); else the first space named "sRGB", "sRGB - Texture" or
// "Utility - sRGB - Texture" in any case; else the default role.
std::string inputColourSpaceFor(const ColourConfig& config, const std::string& path,
                                bool sceneValues);

// One choice of the transform. An empty look is none.
struct ColourChoice {
    std::string inputSpace, display, view, look;
};
inline bool operator==(const ColourChoice& a, const ColourChoice& b) {
    return a.inputSpace == b.inputSpace && a.display == b.display && a.view == b.view &&
           a.look == b.look;
}
inline bool operator!=(const ColourChoice& a, const ColourChoice& b) { return !(a == b); }

// A table a transform's shader samples: 32-bit floats, rows first.
struct ColourTable {
    std::string sampler;  // the sampler's name in the shader text
    int32_t dimensions = 1;
    int32_t width = 0, height = 1, depth = 1;
    int32_t channels = 3;  // 1 or 3
    bool linear = true;    // linear interpolation, else nearest
    std::vector<float> values;
};

// The transform of a choice on the GPU, in two parts around the exposure: `toLinear` takes the
// input space to the scene_linear role, `toDisplay` the exposed linear values through the look
// to the display and view. Both are GLSL functions `vec4 NAME(vec4)` declared in `declarations`
// (GLSL 1.30 and later, which OpenGL 3.3's core profile compiles), sampling `tables`.
struct ColourShader {
    uint64_t serial = 0;  // this build's own number, unique in the run; never 0
    ColourChoice choice;  // what was built: the fallbacks in place of what could not be
    std::string declarations;
    std::string toLinear, toDisplay;
    std::vector<ColourTable> tables;
};

// Builds the shader of `wanted`. What cannot be built (a missing LUT file, an unset context
// variable, a missing colour space) is replaced, one part at a time: the input space by the
// default role, the display and view by the default display's default view, the look by none;
// each replacement adds one line to `notes` naming what failed, why, and what is used instead.
// Null only when not even the fallbacks can be built.
struct ColourShaderBuild {
    std::shared_ptr<const ColourShader> shader;
    std::vector<std::string> notes;
};
ColourShaderBuild buildColourShader(const ColourConfig& config, const ColourChoice& wanted);

// The library's CPU processor of `choice`: input space, times `exposureFactor` in scene_linear,
// look, display and view, on `count` RGB triples in place. False with `error` set when it cannot
// be built.
bool applyColourOnCpu(const ColourConfig& config, const ColourChoice& choice, float exposureFactor,
                      float* rgb, size_t count, std::string& error);
