#include "app/layers.h"

#include <algorithm>

#include "app/frames.h"
#include "app/presentation.h"
#include "app/reload.h"
#include "app/viewer_state.h"

std::vector<int32_t> framesFromPlayhead(std::vector<int32_t> cached, int32_t currentFrame) {
    std::sort(cached.begin(), cached.end(), [&](int32_t a, int32_t b) {
        const bool aAhead = a >= currentFrame, bAhead = b >= currentFrame;
        return aAhead != bAhead ? aAhead : a < b;
    });
    return cached;
}

void stepLayer(int32_t steps) {
    ViewerState& v = gViewer;
    const auto count = static_cast<int32_t>(v.layers.names.size());
    if (v.openDialogActive || v.frameCount == 0 || count < 2) return;
    const int32_t shown = std::max(v.layerShown, 0);
    const int32_t next = ((shown + steps) % count + count) % count;
    if (next == v.layerShown) return;
    v.layerShown = next;
    v.cache.cacheLayer = v.layers.names[static_cast<size_t>(next)];
    std::vector<int32_t> cached;
    for (const auto& entry : v.cache.cacheEntries) cached.push_back(entry.first);
    clearFrameCache();
    // The workers start over with the new layer; what they were decoding for the old one is
    // thrown away.
    if (DecodePool* pool = viewerDecodePool())
        pool->startSequence(v.framePaths, cacheDecodeSettings(v.cache));
    v.framesToRecheck = framesFromPlayhead(std::move(cached), v.currentFrame);
    recheckFailedFrames();
    v.lastShownFrame = -1;
    presentFrame();
}
