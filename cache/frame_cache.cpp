#include "cache/frame_cache.h"

#include <algorithm>

#include "app/viewer_state.h"

namespace {

uint64_t frameCost(const FrameImage& frame) {
    return static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height) * 4;
}

// The decode is the only step that may throw (out of memory on a huge frame); any exception
// becomes an invalid frame, which the cache then remembers like any other failed decode.
// A frame that alone would take more than the whole budget is refused by the decoder before
// its memory is taken: it could only push everything else out and most of the machine's
// memory with it.
FrameImage decodeGuarded(const FrameCache& cache, const std::string& path) {
    FrameImage frame;
    try {
        frame = decodeFrame(path, cache.cacheSizeFactor, cache.cacheBudgetBytes);
    } catch (...) {
        return FrameImage{};
    }
    // The byte accounting reads the cost from the sizes alone; an invalid frame must weigh 0.
    if (!frame.valid) return FrameImage{};
    return frame;
}

void markMostRecent(std::vector<int32_t>& lruOrder, int32_t index) {
    auto found = std::find(lruOrder.begin(), lruOrder.end(), index);
    if (found == lruOrder.end()) return;
    lruOrder.erase(found);
    lruOrder.push_back(index);
}

// Least recently used first, until `incomingCost` fits under the budget or nothing is left.
void evictFor(FrameCache& cache, uint64_t incomingCost) {
    if (cache.cacheBudgetBytes == 0) return;
    size_t evicted = 0;
    while (evicted < cache.lruOrder.size() &&
           cache.cacheBytes + incomingCost > cache.cacheBudgetBytes) {
        auto victim = cache.cacheEntries.find(cache.lruOrder[evicted]);
        ++evicted;
        if (victim == cache.cacheEntries.end()) continue;
        cache.cacheBytes -= frameCost(victim->second);
        cache.cacheEntries.erase(victim);
    }
    cache.lruOrder.erase(cache.lruOrder.begin(),
                         cache.lruOrder.begin() + static_cast<std::ptrdiff_t>(evicted));
}

}  // namespace

const FrameImage* getFrame(FrameCache& cache, const std::vector<std::string>& paths,
                           int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) return nullptr;
    auto hit = cache.cacheEntries.find(index);
    if (hit != cache.cacheEntries.end()) {
        markMostRecent(cache.lruOrder, index);
        return &hit->second;
    }

    FrameImage frame = decodeGuarded(cache, paths[static_cast<size_t>(index)]);
    uint64_t cost = frameCost(frame);
    evictFor(cache, cost);
    cache.cacheBytes += cost;
    auto stored = cache.cacheEntries.emplace(index, std::move(frame)).first;
    cache.lruOrder.push_back(index);
    return &stored->second;
}

void primeFrame(FrameCache& cache, int32_t index, const std::string& path) {
    FrameImage frame = decodeGuarded(cache, path);
    cache.cacheBytes += frameCost(frame);
    cache.cacheEntries[index] = std::move(frame);
    cache.lruOrder.push_back(index);
}

const FrameImage* getFrame(int32_t index) {
    return getFrame(gViewer.cache, gViewer.framePaths, index);
}

void clearFrameCache(FrameCache& cache) {
    cache.cacheEntries.clear();
    cache.lruOrder.clear();
    cache.cacheBytes = 0;
}

void clearFrameCache() { clearFrameCache(gViewer.cache); }
