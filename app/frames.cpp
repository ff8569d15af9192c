#include "app/frames.h"

#include "app/viewer_state.h"

const FrameImage* getFrame(int32_t index) {
    return getFrame(gViewer.cache, gViewer.framePaths, index);
}

const FrameImage* frameIfReady(int32_t index) {
    return frameIfReady(gViewer.cache, gViewer.framePaths, index);
}

bool frameBeingDecoded(int32_t index) { return frameBeingDecoded(gViewer.cache, index); }

void readAheadFrames(const std::vector<int32_t>& order) {
    // Each frame is counted at frame 0's size and format, as the rest are expected to be.
    readAheadFrames(gViewer.cache, order,
                    frameByteSize(gViewer.nativeWidth, gViewer.nativeHeight, gViewer.nativeFormat));
}

void clearFrameCache() { clearFrameCache(gViewer.cache); }

void startDecodePool(int workerCount, FrameDecoder decoder, std::function<void()> frameReady) {
    startDecodePool(gViewer.cache, workerCount, std::move(decoder), std::move(frameReady),
                    gViewer.framePaths);
}

void stopDecodePool() { gViewer.cache.decodePool.reset(); }

bool stopDecodePoolWithin(double patienceMs) {
    return stopDecodePoolWithin(gViewer.cache, patienceMs);
}

DecodePool* viewerDecodePool() { return gViewer.cache.decodePool.get(); }
