#pragma once
// One open sequence as a value: its files, how they were chosen and loaded, what is known of
// them, and its own cache with the decode workers that fill it. The viewer holds its clips in
// its state (app/viewer_state.h); the transport, the presentation, reload, layers and the panel
// are told which clip they act on. Main thread only, as the rest of the viewer's state.

#include <cstdint>
#include <string>
#include <vector>

#include "cache/frame_cache.h"
#include "sequence/sequence.h"

struct Clip {
    // New at each activation, never reused while the viewer runs: names the clip's pictures to
    // the renderer, whose textures would otherwise take a new sequence's frame 0 for the old
    // one's.
    uint64_t serial = 0;
    // The colour configuration's space of the files' values; empty without a configuration.
    std::string inputSpace;

    std::vector<std::string> framePaths;  // one UTF-8 path per frame, in playback order
    int32_t frameCount = 0;               // 0: nothing open
    // How the frames were loaded: the load-size divisor (1, 2 or 4) and every n-th numbered file.
    int32_t sizeFactor = 1;
    int32_t frameStep = 1;
    // Frames k after which numbers are missing (frameGapsAfter of framePaths), set at activation.
    std::vector<int32_t> frameGapsAfter;

    // Frame 0's decoded size and pixel format (or those of the first frame that decodes): every
    // frame is laid out and counted at this size. 0: none yet.
    int32_t nativeWidth = 0;
    int32_t nativeHeight = 0;
    PixelFormat nativeFormat = PixelFormat::Rgba8;

    // The OpenEXR layers of frame 0, which L and Shift+L step through, and the one shown (an
    // index into them; -1: none). Its name is the cache's cacheLayer, empty until a key chooses.
    ImageLayers layers;
    int32_t layerShown = -1;

    // How the list was chosen, for a reload; an empty path: not chosen through the Open dialog's
    // choices, nothing to reload.
    OpenOptions openedWith;
    RunWatch runWatch;  // notices files of the open run written since
    // Frames to decode again while the viewer is paused: those that had failed before the last
    // reload, so that their marks on the timeline tell the truth without visiting each one, and
    // those cached before a change of layer, so that the cache holds them again.
    std::vector<int32_t> framesToRecheck;

    // The decoded frames, with their failure marks, and the workers that decode ahead.
    FrameCache cache;
};

// Whether the clip's frames are float frames (its reference format).
bool clipHoldsFloatFrames(const Clip& clip);
// Whether frame 0 of the clip has more than one OpenEXR layer.
bool clipHasSeveralLayers(const Clip& clip);
// The path of frame `index`, or an empty string outside the list.
const std::string& clipFramePath(const Clip& clip, int32_t index);
