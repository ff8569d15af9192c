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

// The cache's functions (cache/frame_cache.h) on the viewer's own cache and frame list. While
// the viewer is stopped the cache drops its playback order: the least recently used goes first.
const FrameImage* getFrame(int32_t index);
const FrameImage* frameIfReady(int32_t index);
bool frameBeingDecoded(int32_t index);
bool frameAtHand(int32_t index);
// Read-ahead, each frame counted at the sequence's reference size; frames before position
// `firstToStart` of `order` only when a worker has begun them already. While playing, `order`
// is the frames playback shows next, the first the one due now: from it on, the cache follows
// the playback order the viewer's In, Out and LOOP give.
void readAheadFrames(const std::vector<int32_t>& order, size_t firstToStart = 0);
// How long the decode workers have lately taken for a frame, in ms; 0 without workers or before
// their first.
double recentDecodeMs();
void clearFrameCache();
// The cache's budget on this machine (machineCacheBudget): what activation sets and the Open
// dialog's estimate is held against.
uint64_t viewerCacheBudget();

// The viewer's decode workers: started by start-up, with `workerCount` workers running
// `decoder` and `frameReady` called on a worker as each frame finishes; replaced if some run
// already. Without them, every decode runs on the main thread.
void startDecodePool(int workerCount, FrameDecoder decoder, std::function<void()> frameReady);
// Stops the workers once their decodes in flight finish; decoding is synchronous again.
void stopDecodePool();
// stopDecodePoolWithin (cache/frame_cache.h) on the viewer's cache.
bool stopDecodePoolWithin(double patienceMs);
DecodePool* viewerDecodePool();  // null while none runs
// DecodePool::releaseFreedMemoryWhenIdle on the viewer's workers, if any.
void releaseDecodeWorkersFreedMemory();
