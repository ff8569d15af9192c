#pragma once
// The open sequence's frames: the viewer's cache, with its decode workers, over its frame list.
// Activation, which makes a list of paths the open sequence, is app/activation.h. Main thread
// only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cache/frame_cache.h"
#include "sequence/sequence.h"

// The cache's functions (cache/frame_cache.h) on the viewer's own cache and frame list.
const FrameImage* getFrame(int32_t index);
const FrameImage* frameIfReady(int32_t index);
bool frameBeingDecoded(int32_t index);
// Read-ahead, each frame counted at the sequence's reference size.
void readAheadFrames(const std::vector<int32_t>& order);
void clearFrameCache();

// The viewer's decode workers: started by start-up, with `workerCount` workers running
// `decoder` and `frameReady` called on a worker as each frame finishes; replaced if some run
// already. Without them, every decode runs on the main thread.
void startDecodePool(int workerCount, FrameDecoder decoder, std::function<void()> frameReady);
// Stops the workers once their decodes in flight finish; decoding is synchronous again.
void stopDecodePool();
// stopDecodePoolWithin (cache/frame_cache.h) on the viewer's cache.
bool stopDecodePoolWithin(double patienceMs);
DecodePool* viewerDecodePool();  // null while none runs
