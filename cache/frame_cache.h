#pragma once
// Decoded frames of the open sequence, kept under a byte budget, least recently used out first,
// and the activation that makes a list of paths the open sequence. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "decode/frame_image.h"

struct FrameCache {
    std::unordered_map<int32_t, FrameImage> cacheEntries;  // valid and invalid frames alike
    std::vector<int32_t> lruOrder;                         // front: least recently used
    uint64_t cacheBytes = 0;                               // sum of width * height * 4
    uint64_t cacheBudgetBytes = 0;                         // 0: no limit
    int32_t cacheSizeFactor = 1;                           // passed to every decode
};

// The frame for `index` of `paths`, decoding it on a miss. Null exactly when the index is
// outside `paths` (and then nothing changes). A failed decode comes back as an invalid frame,
// and so does a frame whose full-size decode alone would exceed the budget.
// The pointer stays good only until the next miss, clearFrameCache or activation.
const FrameImage* getFrame(FrameCache& cache, const std::vector<std::string>& paths, int32_t index);
// The same on the viewer's own cache and frame list.
const FrameImage* getFrame(int32_t index);

// Decodes `path` at the cache's size factor and stores it under `index` without evicting, as
// the first frame of a newly activated sequence goes in whatever else is cached (a frame
// beyond the whole budget is invalid here too).
void primeFrame(FrameCache& cache, int32_t index, const std::string& path);

// Drops every entry; keeps the budget and the size factor.
void clearFrameCache(FrameCache& cache);
void clearFrameCache();

// 80 % of the machine's physical memory, truncated; 0 (no limit) when it cannot be told.
uint64_t cacheBudgetForMemory(uint64_t totalPhysicalBytes);

// Makes `paths` the open sequence: resets transport and view, empties the cache, sets the
// budget, decodes frame 0, runs the post-activation step and rebuilds the title.
// `paths` must not be the viewer's own frame list.
void activateSequence(const std::vector<std::string>& paths);
