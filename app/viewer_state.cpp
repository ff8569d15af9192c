/*
 * Defines the program's one viewer state and answers small questions about its clips for the rest
 * of the viewer.
 */
#include "app/viewer_state.h"

#include "decode/frame_image.h"

ViewerState gViewer;

Clip& shownClip(ViewerState& viewer) {
    return viewer.clips[static_cast<size_t>(viewer.shownClipIndex)];
}

const Clip& shownClip(const ViewerState& viewer) {
    return viewer.clips[static_cast<size_t>(viewer.shownClipIndex)];
}

bool clipHoldsFloatFrames(const Clip& clip) { return floatPixelFormat(clip.nativeFormat); }

bool clipHasSeveralLayers(const Clip& clip) {
    return clip.frameCount > 0 && clip.layers.names.size() > 1;
}

const std::string& clipFramePath(const Clip& clip, int32_t index) {
    // Static, so that the reference returned for an index outside the paths, negative ones
    // included, stays valid after the call.
    static const std::string none;
    if (index < 0 || static_cast<size_t>(index) >= clip.framePaths.size()) return none;
    return clip.framePaths[static_cast<size_t>(index)];
}
