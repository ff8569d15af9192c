#pragma once
// Decoded frames of the open sequence, kept under a byte budget, least recently used out first,
// and the activation that makes a list of paths the open sequence. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cache/decode_pool.h"
#include "decode/frame_image.h"

struct FrameCache {
    std::unordered_map<int32_t, FrameImage> cacheEntries;  // valid and invalid frames alike
    std::vector<int32_t> lruOrder;                         // front: least recently used
    uint64_t cacheBytes = 0;                               // sum of width * height * 4
    uint64_t cacheBudgetBytes = 0;                         // 0: no limit
    int32_t cacheSizeFactor = 1;                           // passed to every decode
    // Paths whose failure to decode is written already: each is told once per activation,
    // however often its frame is dropped and decoded again (playback loops, eviction).
    std::unordered_set<std::string> reportedFailures;
    // One flag per frame of the sequence: its last decode failed. Sized at activation (and by
    // reload), kept when the failed entry is evicted, so the frame stays marked until a decode
    // stores it whole.
    std::vector<bool> failedFrames;
};

// The frame for `index` of `paths`, decoding it on a miss. Null exactly when the index is
// outside `paths` (and then nothing changes). A failed decode comes back as an invalid frame,
// and so does a frame whose full-size decode alone would exceed the budget; the first failure
// of each path is written to the standard error stream as "[Decode] <path>: <reason>" (this
// and primeFrame and frameIfReady, which decode too).
// The pointer stays good only until the next miss, clearFrameCache, activation, or a call of
// frameIfReady or readAheadFrames (which store and evict too).
// With a `pool`, a miss takes the frame the pool finished or waits for the one it is decoding,
// and frames the pool holds count against the budget.
const FrameImage* getFrame(FrameCache& cache, const std::vector<std::string>& paths, int32_t index,
                           DecodePool* pool = nullptr);
// The same on the viewer's own cache, frame list and decode pool.
const FrameImage* getFrame(int32_t index);

// The viewer's frame for `index` if it is cached or the pool has finished it (then cached);
// null otherwise, never waiting. Without a pool it decodes, as getFrame does.
const FrameImage* frameIfReady(int32_t index);
// Whether the viewer's pool is decoding `index` (queued or in flight) and has not finished it.
bool frameBeingDecoded(int32_t index);
// Asks the viewer's pool to decode these frames next, most urgent first, skipping cached ones.
void readAheadFrames(const std::vector<int32_t>& order);

// The viewer's decode pool: started by start-up, with `workerCount` workers running `decoder`
// and `frameReady` called on a worker as each frame finishes; replaced if one runs already.
// Without one, every decode runs on the main thread.
void startDecodePool(int workerCount, FrameDecoder decoder, std::function<void()> frameReady);
// Stops the workers once their decodes in flight finish; decoding is synchronous again.
void stopDecodePool();
// Stops the workers, waiting at most `patienceMs` for their decodes in flight. False when some
// still decode: they are left running, and the process must end without destroying static
// objects, which they may still use (endProcessNow).
bool stopDecodePoolWithin(double patienceMs);
DecodePool* viewerDecodePool();  // null while none runs

// Stores a decoded frame under `index`, replacing any entry there, as the most recently used.
// A frame that is not valid, has no area or holds fewer bytes than its size needs is stored as
// an invalid frame (size 0), which sets failedFrames[index]; a valid one clears it (indices
// past failedFrames are not recorded). With `evictForBudget` the least recently used frames go
// first until it fits the budget beside `heldElsewhere` bytes (frames decoded ahead, not yet
// stored). The pointer is good as getFrame's is.
const FrameImage* storeFrame(FrameCache& cache, int32_t index, FrameImage frame,
                             bool evictForBudget = true, uint64_t heldElsewhere = 0);

// Decodes `path` at the cache's size factor and stores it under `index` without evicting, as
// the first frame of a newly activated sequence goes in whatever else is cached (a frame
// beyond the whole budget is invalid here too).
// With a `pool`, through its workers, as getFrame.
void primeFrame(FrameCache& cache, int32_t index, const std::string& path,
                DecodePool* pool = nullptr);

// Over a reload: the cached frames of `oldPaths` move to the index of the same path in
// `newPaths` when `stampNow` says their file is as it was when they were decoded; the others
// (files rewritten or gone, frames that failed, frames without a known stamp) are dropped, so
// the next request decodes them. failedFrames follows the paths and covers `newPaths`; the
// failures told are forgotten so that a frame that fails again is told again. Returns how
// many frames stayed.
size_t carryCacheOverReload(FrameCache& cache, const std::vector<std::string>& oldPaths,
                            const std::vector<std::string>& newPaths,
                            const std::function<FileStamp(const std::string&)>& stampNow);
// For each index of `oldPaths`, the index of the same path in `newPaths`; -1 where it is gone.
std::vector<int32_t> indicesAfterReload(const std::vector<std::string>& oldPaths,
                                        const std::vector<std::string>& newPaths);
// Whether a cached frame may stay over a reload: decoded whole from a file whose stamp is
// still `now`.
bool cachedFrameStillCurrent(const FrameImage& cached, const FileStamp& now);

// Drops every entry; keeps the budget, the size factor and the failures told, which belong to
// the activation.
void clearFrameCache(FrameCache& cache);
void clearFrameCache();

// 80 % of the machine's physical memory, truncated; 0 (no limit) when it cannot be told.
uint64_t cacheBudgetForMemory(uint64_t totalPhysicalBytes);

// Makes `paths` the open sequence: resets transport and view, empties the cache, forgets the
// failures told and the failed frames (opening the same files again tells them again), sets the
// budget, decodes frame 0, runs the post-activation step and rebuilds the title. `paths` must not
// be the viewer's own frame list.
void activateSequence(const std::vector<std::string>& paths);
