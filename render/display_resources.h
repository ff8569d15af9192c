#pragma once
// The GPU objects of the display program, held in the viewer state. Plain names, no GL headers.

#include <cstdint>

enum UniformSlot { uScaleSlot, uOffsetSlot, uTexSlot, uHueSlot, uSatSlot, uValSlot,
                   uBrightSlot, uContrastSlot, uGammaSlot, uChannelSlot, uniformSlotCount };

struct DisplayResources {
    uint32_t displayProgramId = 0;
    uint32_t vertexArrayId = 0;
    uint32_t displayTexture = 0;  // created by the first presentation
    int32_t textureWidth = 0;     // size the texture storage was last specified with
    int32_t textureHeight = 0;
    int32_t uniformLocations[uniformSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool glResourcesReady = false;
};

// Clear colour of the viewer area while no sequence is open (the theme's background step).
constexpr float emptyViewerColour[4] = {0.149f, 0.141f, 0.180f, 1.0f};
