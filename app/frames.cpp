/*
 * Puts a clip's own cache, path list and frame 0's size behind calls that take just the clip. The
 * decode pool hangs off that cache and may be absent, so the calls that reach it through
 * clipDecodePool test for null first.
 */
#include "app/frames.h"

#include "app/viewer_state.h"

namespace {

// Each frame is counted at frame 0's size and format, as the rest are expected to be.
uint64_t referenceFrameBytes(const Clip& clip) {
    return frameByteSize(clip.nativeWidth, clip.nativeHeight, clip.nativeFormat);
}

}  // namespace

const FrameImage* getFrame(Clip& clip, int32_t index) {
    return getFrame(clip.cache, clip.framePaths, index);
}

const FrameImage* frameIfReady(Clip& clip, int32_t index) {
    return frameIfReady(clip.cache, clip.framePaths, index);
}

bool frameBeingDecoded(const Clip& clip, int32_t index) {
    return frameBeingDecoded(clip.cache, index);
}

bool frameAtHand(const Clip& clip, int32_t index) { return frameAtHand(clip.cache, index); }

double recentDecodeMs(const Clip& clip) {
    const DecodePool* pool = clipDecodePool(clip);
    return pool ? pool->recentDecodeMs() : 0;
}

void readAheadFrames(Clip& clip, const std::vector<int32_t>& order, size_t firstToStart) {
    readAheadFrames(clip.cache, order, referenceFrameBytes(clip), firstToStart);
}

void followPlaybackOrder(Clip& clip, std::optional<PlaybackOrder> order) {
    clip.cache.playbackOrder = order;
}

void clearFrameCache(Clip& clip) { clearFrameCache(clip.cache); }

uint64_t viewerCacheBudget() { return machineCacheBudget(gViewer.cacheBudgetRefusalTold); }

void startDecodePool(Clip& clip, const DecodeWorkersSetup& setup) {
    // A count of 0 or less drops a running pool, after which clipDecodePool returns null.
    if (setup.workerCount <= 0) {
        clip.cache.decodePool.reset();
        return;
    }
    startDecodePool(clip.cache, setup.workerCount, setup.decoder, setup.frameReady,
                    clip.framePaths);
    // The limit belongs to the pool, not the clip, so each newly started pool has to be given it.
    clip.cache.decodePool->setSmallFramesHeldBytes(setup.smallFramesHeldBytes);
}

void restartDecoding(Clip& clip) {
    // List and settings are read at this moment, so change them on the clip before calling.
    if (DecodePool* pool = clipDecodePool(clip))
        pool->startSequence(clip.framePaths, cacheDecodeSettings(clip.cache));
}

bool stopDecodePoolsWithin(double patienceMs) {
    bool allEnded = true;
    // The stop call stands left of && so that one clip's failure doesn't skip the next; each gets
    // the full patienceMs.
    for (Clip& clip : gViewer.clips)
        allEnded = stopDecodePoolWithin(clip.cache, patienceMs) && allEnded;
    return allEnded;
}

// The cache keeps ownership: don't hold this pointer across startDecodePool, which may destroy the
// pool.
DecodePool* clipDecodePool(const Clip& clip) { return clip.cache.decodePool.get(); }

void releaseDecodeWorkersFreedMemory(Clip& clip) {
    if (DecodePool* pool = clipDecodePool(clip)) pool->releaseFreedMemoryWhenIdle();
}
