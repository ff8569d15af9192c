#include "cache/frame_cache.h"

#include <algorithm>

#include "app/viewer_state.h"

namespace {

uint64_t frameCost(const FrameImage& frame) {
    return static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height) * 4;
}

// The decode is the only step that may throw (out of memory on a huge frame); any exception
// becomes an invalid frame, which the cache then remembers like any other failed decode.
FrameImage decodeGuarded(const std::string& path, int32_t sizeFactor) {
    FrameImage frame;
    try {
        frame = decodeFrame(path, sizeFactor);
    } catch (...) {
        return FrameImage{};
    }
    return frame;
}

// The byte accounting reads the cost from the sizes alone and presentation uploads
// width * height * 4 bytes: anything short of a whole frame is one kind of failure, weighing 0.
FrameImage wholeOrInvalid(FrameImage frame) {
    bool whole = frame.valid && frame.width > 0 && frame.height > 0 &&
                 frame.pixels.size() >= frameCost(frame);
    return whole ? std::move(frame) : FrameImage{};
}

void forget(FrameCache& cache, int32_t index) {
    auto old = cache.cacheEntries.find(index);
    if (old == cache.cacheEntries.end()) return;
    cache.cacheBytes -= frameCost(old->second);
    cache.cacheEntries.erase(old);
    cache.lruOrder.erase(std::remove(cache.lruOrder.begin(), cache.lruOrder.end(), index),
                         cache.lruOrder.end());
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

    return storeFrame(cache, index,
                      decodeGuarded(paths[static_cast<size_t>(index)], cache.cacheSizeFactor));
}

const FrameImage* storeFrame(FrameCache& cache, int32_t index, FrameImage frame,
                             bool evictForBudget) {
    forget(cache, index);
    frame = wholeOrInvalid(std::move(frame));
    uint64_t cost = frameCost(frame);
    if (evictForBudget) evictFor(cache, cost);
    cache.cacheBytes += cost;
    auto stored = cache.cacheEntries.emplace(index, std::move(frame)).first;
    cache.lruOrder.push_back(index);
    return &stored->second;
}

void primeFrame(FrameCache& cache, int32_t index, const std::string& path) {
    storeFrame(cache, index, decodeGuarded(path, cache.cacheSizeFactor), false);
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
