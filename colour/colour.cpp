// The configuration and its transforms through OpenColorIO. Every library call is caught here:
// the library answers a configuration or a choice it cannot build with an exception, which
// becomes a reason to say.
#include "colour/colour.h"

#include <OpenColorIO/OpenColorIO.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>

namespace OCIO = OCIO_NAMESPACE;

// Turns the user's choice of input space, look, display and view into GLSL functions with their
// lookup tables, or applies the same choice to pixels on the CPU. Both routes share two processors
// that meet at scene_linear: input to linear, then linear through the look to the display, which
// leaves a point between them where exposure can be applied. Loading a configuration comes first:
// it fills the name lists and the library handle that the other functions read. The shader build
// replaces parts of a choice that fail and notes each replacement, while the CPU route reports the
// first failure and stops.
struct ColourLibraryConfig {
    OCIO::ConstConfigRcPtr config;
};

namespace {

// Dereferences the library handle without a check, so callers ask colourConfigInUse first.
const OCIO::ConstConfigRcPtr& libraryOf(const ColourConfig& config) {
    return config.library->config;
}

std::string lowered(std::string text) {
    // The cast to unsigned char matters for names with bytes above 127: std::tolower is undefined
    // for negative values other than EOF.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// The space of `role`, or empty when the configuration has no such role.
std::string roleSpace(const OCIO::ConstConfigRcPtr& config, const char* role) {
    if (!config->hasRole(role)) return "";
    OCIO::ConstColorSpaceRcPtr space = config->getColorSpace(role);
    return space ? space->getName() : "";
}

// Input space to scene_linear, alone.
OCIO::ConstProcessorRcPtr toLinearProcessor(const OCIO::ConstConfigRcPtr& config,
                                            const std::string& input) {
    return config->getProcessor(input.c_str(), OCIO::ROLE_SCENE_LINEAR);
}

// scene_linear through the look to the display and view.
OCIO::ConstProcessorRcPtr toDisplayProcessor(const OCIO::ConstConfigRcPtr& config,
                                             const ColourChoice& choice,
                                             OCIO::TransformDirection direction) {
    OCIO::GroupTransformRcPtr group = OCIO::GroupTransform::Create();
    // An empty look adds no step. A named one goes in ahead of the view and both starts and ends
    // in scene_linear, the space the view transform takes as its source.
    if (!choice.look.empty()) {
        OCIO::LookTransformRcPtr look = OCIO::LookTransform::Create();
        look->setSrc(OCIO::ROLE_SCENE_LINEAR);
        look->setDst(OCIO::ROLE_SCENE_LINEAR);
        look->setLooks(choice.look.c_str());
        group->appendTransform(look);
    }
    OCIO::DisplayViewTransformRcPtr view = OCIO::DisplayViewTransform::Create();
    view->setSrc(OCIO::ROLE_SCENE_LINEAR);
    view->setDisplay(choice.display.c_str());
    view->setView(choice.view.c_str());
    group->appendTransform(view);
    // The direction is set on the whole group, so an inverse would undo the view first and the
    // look after it.
    group->setDirection(direction);
    return config->getProcessor(group);
}

// The shader of `processor` as a function `name`, its resources prefixed by `name` too, so that
// two of them live in one program; its tables appended to `shader`.
void appendShader(const OCIO::ConstProcessorRcPtr& processor, const std::string& name,
                  ColourShader& shader) {
    OCIO::GpuShaderDescRcPtr desc = OCIO::GpuShaderDesc::CreateShaderDesc();
    desc->setLanguage(OCIO::GPU_LANGUAGE_GLSL_1_3);
    desc->setFunctionName(name.c_str());
    desc->setResourcePrefix(name.c_str());
    processor->getDefaultGPUProcessor()->extractGpuShaderInfo(desc);
    // The tables and the text are all that is carried into ColourShader. A transform that also
    // needs uniforms would run with values nobody supplies, so it is refused here and the caller's
    // catch turns that into a note.
    if (desc->getNumUniforms() != 0)
        throw OCIO::Exception("the transform has dynamic values, which the viewer does not set");
    shader.declarations += desc->getShaderText();
    shader.declarations += "\n";
    for (unsigned i = 0; i < desc->getNumTextures(); ++i) {
        const char *textureName = nullptr, *samplerName = nullptr;
        unsigned width = 0, height = 0;
        OCIO::GpuShaderDesc::TextureType channel = OCIO::GpuShaderDesc::TEXTURE_RGB_CHANNEL;
        OCIO::Interpolation interpolation = OCIO::INTERP_LINEAR;
        desc->getTexture(i, textureName, samplerName, width, height, channel, interpolation);
        const float* values = nullptr;
        desc->getTextureValues(i, values);
        ColourTable table;
        table.sampler = samplerName;
        // A table of height 1 is a plain curve; a greater height means the library laid the table
        // out over several rows, to be sampled in two dimensions.
        table.dimensions = height > 1 ? 2 : 1;
        table.width = static_cast<int32_t>(width);
        table.height = static_cast<int32_t>(height);
        table.channels = channel == OCIO::GpuShaderDesc::TEXTURE_RED_CHANNEL ? 1 : 3;
        // Every interpolation other than nearest counts as linear, including the tetrahedral kind
        // the library knows.
        table.linear = interpolation != OCIO::INTERP_NEAREST;
        const size_t count = static_cast<size_t>(width) * height * table.channels;
        // The values are copied because the library's array belongs to `desc`, which is released
        // when this function returns. A red-only table of 1024 by 1 copies 1024 floats; with three
        // channels it would be 3072.
        table.values.assign(values, values + count);
        shader.tables.push_back(std::move(table));
    }
    for (unsigned i = 0; i < desc->getNum3DTextures(); ++i) {
        const char *textureName = nullptr, *samplerName = nullptr;
        unsigned edge = 0;
        OCIO::Interpolation interpolation = OCIO::INTERP_LINEAR;
        desc->get3DTexture(i, textureName, samplerName, edge, interpolation);
        const float* values = nullptr;
        desc->get3DTextureValues(i, values);
        ColourTable table;
        table.sampler = samplerName;
        table.dimensions = 3;
        // A 3D table is a cube, so one edge gives all three sizes. An edge of 33 makes 33 * 33 *
        // 33 * 3 = 107811 floats.
        table.width = table.height = table.depth = static_cast<int32_t>(edge);
        table.channels = 3;
        table.linear = interpolation != OCIO::INTERP_NEAREST;
        const size_t count = static_cast<size_t>(edge) * edge * edge * 3;
        table.values.assign(values, values + count);
        shader.tables.push_back(std::move(table));
    }
}

// Numbers the shaders that were built completely. The first gets 1, so 0 is free to mean none, and
// the atomic increment keeps numbers distinct even if builds run on several threads.
std::atomic<uint64_t> lastSerial{0};

// The library may answer with a null pointer, which must not reach std::string; it becomes an
// empty name.
std::string defaultViewOf(const OCIO::ConstConfigRcPtr& config, const std::string& display) {
    const char* view = config->getDefaultView(display.c_str());
    return view ? view : "";
}

}  // namespace

// The command line wins over the environment. An unset variable (null) and an empty one both give
// an empty path.
std::string colourConfigPath(const std::string& commandLinePath, const char* environment) {
    if (!commandLinePath.empty()) return commandLinePath;
    return environment ? environment : "";
}

ColourConfigLoad loadColourConfig(const std::string& path) {
    ColourConfigLoad load;
    try {
        auto library = std::make_shared<ColourLibraryConfig>();
        library->config = OCIO::Config::CreateFromFile(path.c_str());
        const OCIO::ConstConfigRcPtr& config = library->config;
        if (config->getNumDisplays() < 1) throw OCIO::Exception("it has no display");
        ColourConfig& out = load.config;
        out.path = path;
        // The default display goes to the front and is skipped in the loop below, so it is listed
        // once: with displays A, B, C and B the default, the list is B, A, C.
        const std::string first = config->getDefaultDisplay();
        out.displays.push_back(first);
        for (int i = 0; i < config->getNumDisplays(); ++i)
            if (first != config->getDisplay(i)) out.displays.push_back(config->getDisplay(i));
        for (int i = 0; i < config->getNumLooks(); ++i)
            out.looks.push_back(config->getLookNameByIndex(i));
        for (int i = 0; i < config->getNumColorSpaces(); ++i)
            out.spaces.push_back(config->getColorSpaceNameByIndex(i));
        // The handle is set last, once every list is filled. `config` is a reference into the same
        // object, which stays alive through the move.
        out.library = std::move(library);
    } catch (const std::exception& e) {
        // An exception may come after some lists were filled; starting afresh ensures that a
        // failed load carries an error and no partial configuration.
        load.config = ColourConfig{};
        load.error = e.what();
        // Said on one line.
        std::replace(load.error.begin(), load.error.end(), '\n', ' ');
    }
    return load;
}

std::vector<std::string> colourViewsOf(const ColourConfig& config, const std::string& display) {
    std::vector<std::string> views;
    if (!colourConfigInUse(config)) return views;
    const OCIO::ConstConfigRcPtr& library = libraryOf(config);
    // The default view leads the list and is left out of the loop, as with the displays. A display
    // without a default view simply lists its views in the library's order.
    const std::string first = defaultViewOf(library, display);
    if (!first.empty()) views.push_back(first);
    for (int i = 0; i < library->getNumViews(display.c_str()); ++i)
        if (first != library->getView(display.c_str(), i))
            views.push_back(library->getView(display.c_str(), i));
    return views;
}

std::string inputColourSpaceFor(const ColourConfig& config, const std::string& path,
                                bool sceneValues) {
    if (!colourConfigInUse(config)) return "";
    const OCIO::ConstConfigRcPtr& library = libraryOf(config);
    try {
        // The default rule matches every path and so says nothing about this file. Only a more
        // specific rule decides here; otherwise the choice falls to the kind of values and the
        // names below.
        if (!library->filepathOnlyMatchesDefaultRule(path.c_str()))
            return library->getColorSpaceFromFilepath(path.c_str());
    } catch (const std::exception&) {
        // A rule that cannot be read decides nothing: the roles do.
    }
    if (sceneValues) {
        const std::string linear = roleSpace(library, OCIO::ROLE_SCENE_LINEAR);
        if (!linear.empty()) return linear;
    }
    // The names are the outer loop, so their order decides, not the configuration's: "sRGB" is
    // taken before "sRGB - Texture" even if listed after it. The space is returned in the
    // configuration's own spelling, since only the comparison is lowered.
    for (const char* name : {"srgb", "srgb - texture", "utility - srgb - texture"})
        for (const std::string& space : config.spaces)
            if (lowered(space) == name) return space;
    // Still empty when the configuration has no default role, so a caller can get no space at all.
    return roleSpace(library, OCIO::ROLE_DEFAULT);
}

ColourShaderBuild buildColourShader(const ColourConfig& config, const ColourChoice& wanted) {
    ColourShaderBuild build;
    if (!colourConfigInUse(config)) return build;
    const OCIO::ConstConfigRcPtr& library = libraryOf(config);
    auto shader = std::make_shared<ColourShader>();
    // A reference into the shader, so each replacement made below is recorded there: the finished
    // shader tells the choice it really shows, not the one asked for.
    ColourChoice& choice = shader->choice;
    choice = wanted;
    OCIO::ConstProcessorRcPtr toLinear, toDisplay;
    try {
        toLinear = toLinearProcessor(library, choice.inputSpace);
    } catch (const std::exception& e) {
        const std::string fallback = roleSpace(library, OCIO::ROLE_DEFAULT);
        build.notes.push_back("colour space \"" + choice.inputSpace + "\": " + e.what() + "; \"" +
                              fallback + "\" (the default role) is used instead");
        // `toLinear` is still null after the throw, which is what makes the last block build it
        // again with this fallback.
        choice.inputSpace = fallback;
    }
    const std::string lookWanted = choice.look;
    // The view is tried without the look first, so that a failure can be blamed on the right one
    // of the two. The look is put back afterwards and tried with whichever view was settled on.
    choice.look.clear();
    try {
        toDisplay = toDisplayProcessor(library, choice, OCIO::TRANSFORM_DIR_FORWARD);
    } catch (const std::exception& e) {
        const std::string display = library->getDefaultDisplay();
        const std::string view = defaultViewOf(library, display);
        build.notes.push_back("view \"" + choice.view + "\" of display \"" + choice.display +
                              "\": " + e.what() + "; \"" + view + "\" of \"" + display +
                              "\" is used instead");
        choice.display = display;
        choice.view = view;
    }
    choice.look = lookWanted;
    if (!choice.look.empty()) {
        try {
            toDisplay = toDisplayProcessor(library, choice, OCIO::TRANSFORM_DIR_FORWARD);
        } catch (const std::exception& e) {
            build.notes.push_back("look \"" + choice.look + "\": " + e.what() +
                                  "; no look is used instead");
            // A throw leaves `toDisplay` as it was: the processor without a look if the wanted
            // view worked, or null if the view was replaced, in which case the block below builds
            // it.
            choice.look.clear();
        }
    }
    try {
        if (!toLinear) toLinear = toLinearProcessor(library, choice.inputSpace);
        if (!toDisplay)
            toDisplay = toDisplayProcessor(library, choice, OCIO::TRANSFORM_DIR_FORWARD);
        shader->toLinear = "colourToLinear";
        shader->toDisplay = "colourToDisplay";
        appendShader(toLinear, shader->toLinear, *shader);
        appendShader(toDisplay, shader->toDisplay, *shader);
    } catch (const std::exception& e) {
        build.notes.push_back(std::string("the transform cannot be built: ") + e.what() +
                              "; the built-in views are used instead");
        // `build.shader` is still null here, so a shader with only its first function appended
        // never leaves this method; the caller gets the notes alone.
        return build;
    }
    shader->serial = ++lastSerial;
    build.shader = std::move(shader);
    return build;
}

// Works in place on `count` pixels of three packed floats. It has no fallbacks, so to match what a
// built shader shows, pass the choice stored in that shader rather than the one first wanted.
bool applyColourOnCpu(const ColourConfig& config, const ColourChoice& choice, float exposureFactor,
                      float* rgb, size_t count, std::string& error) {
    if (!colourConfigInUse(config)) {
        error = "no configuration is in use";
        return false;
    }
    try {
        const OCIO::ConstConfigRcPtr& library = libraryOf(config);
        OCIO::ConstCPUProcessorRcPtr toLinear =
            toLinearProcessor(library, choice.inputSpace)->getDefaultCPUProcessor();
        // Both processors exist before the first pixel is touched, so a choice that cannot be
        // built leaves `rgb` unchanged.
        OCIO::ConstCPUProcessorRcPtr toDisplay =
            toDisplayProcessor(library, choice, OCIO::TRANSFORM_DIR_FORWARD)
                ->getDefaultCPUProcessor();
        for (size_t i = 0; i < count; ++i) {
            float* pixel = rgb + 3 * i;
            toLinear->applyRGB(pixel);
            // Exposure is a plain product only while the values are linear, hence its place
            // between the two processors: a factor of 2 turns 0.18 into 0.36 before the look and
            // view see it.
            for (int c = 0; c < 3; ++c) pixel[c] *= exposureFactor;
            toDisplay->applyRGB(pixel);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}
