#include "app/frames.h"

#include "app/viewer_state.h"

namespace {

// Stopped, the user steps and scrubs back and forth over what was just shown: recency is the
// better guess then, and the playback order comes back with the next read-ahead.
void dropPlaybackOrderWhenStopped() {
    if (!gViewer.playing) gViewer.cache.playbackOrder.reset();
}

// Each frame is counted at frame 0's size and format, as the rest are expected to be.
uint64_t referenceFrameBytes() {
    return frameByteSize(gViewer.nativeWidth, gViewer.nativeHeight, gViewer.nativeFormat);
}

}  // namespace

const FrameImage* getFrame(int32_t index) {
    dropPlaybackOrderWhenStopped();
    return getFrame(gViewer.cache, gViewer.framePaths, index);
}

const FrameImage* frameIfReady(int32_t index) {
    dropPlaybackOrderWhenStopped();
    return frameIfReady(gViewer.cache, gViewer.framePaths, index);
}

bool frameBeingDecoded(int32_t index) { return frameBeingDecoded(gViewer.cache, index); }

bool frameAtHand(int32_t index) { return frameAtHand(gViewer.cache, index); }

double recentDecodeMs() {
    const DecodePool* pool = viewerDecodePool();
    return pool ? pool->recentDecodeMs() : 0;
}

void readAheadFrames(const std::vector<int32_t>& order, size_t firstToStart) {
    dropPlaybackOrderWhenStopped();
    // In, Out and LOOP are read at every read-ahead, as playback reads them at every tick.
    if (gViewer.playing && !order.empty())
        gViewer.cache.playbackOrder =
            PlaybackOrder{order.front(), gViewer.inFrame, gViewer.outFrame, gViewer.loopPlayback};
    readAheadFrames(gViewer.cache, order, referenceFrameBytes(), firstToStart);
}

void clearFrameCache() { clearFrameCache(gViewer.cache); }

uint64_t viewerCacheBudget() { return machineCacheBudget(gViewer.cache); }

void startDecodePool(int workerCount, FrameDecoder decoder, std::function<void()> frameReady) {
    startDecodePool(gViewer.cache, workerCount, std::move(decoder), std::move(frameReady),
                    gViewer.framePaths);
}

void stopDecodePool() { gViewer.cache.decodePool.reset(); }

bool stopDecodePoolWithin(double patienceMs) {
    return stopDecodePoolWithin(gViewer.cache, patienceMs);
}

DecodePool* viewerDecodePool() { return gViewer.cache.decodePool.get(); }

void releaseDecodeWorkersFreedMemory() {
    if (DecodePool* pool = viewerDecodePool()) pool->releaseFreedMemoryWhenIdle();
}
