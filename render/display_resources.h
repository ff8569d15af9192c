#pragma once
// The GPU objects of the display program, owned by whoever draws (the shell; a test's window).
// Plain names, no GL headers.

#include <array>
#include <cstdint>
#include <vector>

#include "render/display_stages.h"
#include "render/render.h"

// The texture of one picture, on the texture unit of its place in the description.
struct PictureTexture {
    uint32_t name = 0;  // created by the first presentation
    int32_t width = 0;  // size the storage was last specified with
    int32_t height = 0;
    int32_t internalFormat = 0;      // and the GL internal format; 0 = none yet
    int32_t filter = 0;              // GL_LINEAR or GL_NEAREST as last set on it; 0 = none yet
    PictureIdentity uploaded;        // what it holds
    TextureValues values;            // and what its values are
    bool uploadFailureTold = false;  // the last upload failed and was said; until one works
};

// One linked program for one choice of stages, with what each draw sets: its uniforms'
// locations, looked up by name when it was linked (-1 where the GLSL left one out), and its
// stages' lookup textures, on the units after the pictures'.
struct AssembledProgram {
    StageChoice choice;
    uint32_t program = 0;  // 0 when it failed to build: said once, and not tried again
    std::vector<StageUniform> uniforms;
    std::vector<int32_t> locations;
    std::vector<uint32_t> lookupTextures;
    std::vector<uint32_t> lookupTargets;  // GL_TEXTURE_1D, _2D or _3D
    uint64_t lastUsed = 0;
};
// The programs kept at once: a change of view or mode back and forth finds its program again.
constexpr size_t assembledProgramsKept = 8;

struct DisplayResources {
    uint32_t vertexShaderId = 0;  // the image rectangle, linked into every program
    uint32_t vertexArrayId = 0;
    std::array<PictureTexture, maxPictures> pictures;
    std::vector<AssembledProgram> programs;  // at most assembledProgramsKept
    uint64_t draws = 0;                      // counts the uses, to drop the least recent
    int32_t maxTextureSize = 0;              // GL_MAX_TEXTURE_SIZE of the context; 0 = unknown
    bool glResourcesReady = false;
};

// Clear colour of the viewer area while no sequence is open (the theme's background step).
constexpr float emptyViewerColour[4] = {0.149f, 0.141f, 0.180f, 1.0f};
