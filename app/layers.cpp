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

void stepLayer(Clip& clip, int32_t steps) {
    const auto count = static_cast<int32_t>(clip.layers.names.size());
    if (gViewer.openDialogActive || clip.frameCount == 0 || count < 2) return;
    const int32_t shown = std::max(clip.layerShown, 0);
    const int32_t next = ((shown + steps) % count + count) % count;
    if (next == clip.layerShown) return;
    clip.layerShown = next;
    clip.cache.cacheLayer = clip.layers.names[static_cast<size_t>(next)];
    std::vector<int32_t> cached;
    for (const auto& entry : clip.cache.cacheEntries) cached.push_back(entry.first);
    clearFrameCache(clip);
    restartDecoding(clip);
    clip.framesToRecheck = framesFromPlayhead(std::move(cached), gViewer.currentFrame);
    recheckFailedFrames(clip);
    gViewer.lastShownFrame = -1;
    presentFrame();
}
