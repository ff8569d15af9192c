#include "cache/frame_cache.h"

#include "app/viewer_state.h"

const FrameImage* getFrame(FrameCache&, const std::vector<std::string>&, int32_t) { return nullptr; }
const FrameImage* getFrame(int32_t index) { return getFrame(gViewer.cache, gViewer.framePaths, index); }
void clearFrameCache(FrameCache& cache) {
    cache.cacheEntries.clear();
    cache.lruOrder.clear();
    cache.cacheBytes = 0;
}
void clearFrameCache() { clearFrameCache(gViewer.cache); }
