#pragma once
// The GPU objects of the display program, owned by whoever draws (the shell; a test's window).
// Plain names, no GL headers.

#include <cstdint>

enum UniformSlot {
    uScaleSlot,
    uOffsetSlot,
    uTexSlot,
    uHueSlot,
    uSatSlot,
    uValSlot,
    uBrightSlot,
    uContrastSlot,
    uGammaSlot,
    uChannelSlot,
    uFloatSlot,
    uExposureSlot,
    uViewSlot,
    uBackgroundSlot,
    uCheckerCellSlot,
    uniformSlotCount
};
// The plain program has the first three uniforms only, in the same slots.
constexpr int plainUniformCount = uTexSlot + 1;

// Which pixels a picture is: the frame at `index` of the cache as it stood at `cacheGeneration`
// (the cache's count of changes). The display texture notes the one it holds; a presentation of
// the same frame, unchanged, draws the texture again without uploading it: panning, zooming and
// adjusting a still picture move no pixels.
struct PictureIdentity {
    int32_t index = -1;  // none
    uint64_t cacheGeneration = 0;
};
inline bool operator==(PictureIdentity a, PictureIdentity b) {
    return a.index == b.index && a.cacheGeneration == b.cacheGeneration;
}

struct DisplayResources {
    uint32_t displayProgramId = 0;  // the colour pipeline, for adjusted pictures
    uint32_t plainProgramId = 0;    // samples the frame only: every adjustment at its default
    uint32_t floatPlainProgramId = 0;  // a float frame's exposure and view only, likewise
    uint32_t vertexArrayId = 0;
    uint32_t displayTexture = 0;  // created by the first presentation
    int32_t textureWidth = 0;     // size the texture storage was last specified with
    int32_t textureHeight = 0;
    int32_t textureInternalFormat = 0;  // and the GL internal format; 0 = none yet
    int32_t textureFilter = 0;          // GL_LINEAR or GL_NEAREST as last set on it; 0 = none yet
    int32_t maxTextureSize = 0;         // GL_MAX_TEXTURE_SIZE of the context; 0 = unknown
    int32_t uniformLocations[uniformSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                  -1, -1, -1, -1, -1, -1, -1};
    int32_t plainUniformLocations[plainUniformCount] = {-1, -1, -1};
    int32_t floatPlainUniformLocations[uniformSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                            -1, -1, -1, -1, -1, -1, -1};
    bool glResourcesReady = false;
    PictureIdentity uploaded;  // what the texture holds
    bool uploadedFloat = false;  // and whether its values are a float frame's, to be viewed
    bool uploadedPremultiplied = false;  // and whether its colours are premultiplied by alpha
    bool uploadFailureTold = false;      // the last upload failed and was said; until one works
};
static_assert(uniformSlotCount == 15, "every uniform location starts at -1 above");

// Clear colour of the viewer area while no sequence is open (the theme's background step).
constexpr float emptyViewerColour[4] = {0.149f, 0.141f, 0.180f, 1.0f};
