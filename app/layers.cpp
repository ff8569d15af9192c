/*
 * Switches a clip to another layer and sets its cached frames to be decoded again. Both stepLayer
 * and showLayerNamed settle on a layer index and hand it to showLayer, which does the cache work.
 * Stepping clip A goes on to B through showLayerNamed, so the two are matched by name, not by
 * index.
 */
#include "app/layers.h"

#include <algorithm>

#include "app/compare.h"
#include "app/frames.h"
#include "app/presentation.h"
#include "app/reload.h"
#include "app/viewer_state.h"

std::vector<int32_t> framesFromPlayhead(std::vector<int32_t> cached, int32_t currentFrame) {
    // Two groups, the frames at or past the playhead first, each ascending: 2, 5, 9 with the
    // playhead at 5 become 5, 9, 2.
    std::sort(cached.begin(), cached.end(), [&](int32_t a, int32_t b) {
        const bool aAhead = a >= currentFrame, bAhead = b >= currentFrame;
        return aAhead != bAhead ? aAhead : a < b;
    });
    return cached;
}

namespace {

// Shows the clip's layer `index`, its frames decoded again from `playhead` on.
void showLayer(Clip& clip, int32_t index, int32_t playhead) {
    clip.layerShown = index;
    clip.cache.cacheLayer = clip.layers.names[static_cast<size_t>(index)];
    std::vector<int32_t> cached;
    // Taken before the clear, since the indices to decode again come from the entries it drops.
    for (const auto& entry : clip.cache.cacheEntries) cached.push_back(entry.first);
    clearFrameCache(clip);
    restartDecoding(clip);
    clip.framesToRecheck = framesFromPlayhead(std::move(cached), std::max(playhead, 0));
    recheckFailedFrames(clip);
}

}  // namespace

void stepLayer(Clip& clip, int32_t steps) {
    const auto count = static_cast<int32_t>(clip.layers.names.size());
    if (gViewer.openDialogActive || clip.frameCount == 0 || count < 2) return;
    const int32_t shown = std::max(clip.layerShown, 0);
    // A C++ remainder keeps its sign, hence the second wrap: with 3 layers, one step back from 0
    // gives -1, then 2.
    const int32_t next = ((shown + steps) % count + count) % count;
    if (next == clip.layerShown) return;
    showLayer(clip, next, gViewer.currentFrame);
    // One look for both versions: B shows the layer of the same name, where it has one.
    if (&clip == &gViewer.clips[0] && compareOpen(gViewer))
        showLayerNamed(clipB(gViewer), clip.cache.cacheLayer);
    gViewer.lastShownFrame = -1;
    presentFrame();
}

void showLayerNamed(Clip& clip, const std::string& name) {
    const auto found = std::find(clip.layers.names.begin(), clip.layers.names.end(), name);
    if (name.empty() || found == clip.layers.names.end()) return;
    const auto index = static_cast<int32_t>(found - clip.layers.names.begin());
    if (index == clip.layerShown && clip.cache.cacheLayer == name) return;
    showLayer(clip, index, matchedBFrame(gViewer, gViewer.currentFrame));
    presentFrame();
}
