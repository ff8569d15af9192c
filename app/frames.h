#pragma once
// A clip's frames: its cache, with its decode workers, over its frame list. Activation, which
// makes a list of paths a clip's sequence, is app/activation.h. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/clip.h"
#include "cache/frame_cache.h"

struct DecodeWorkersSetup;

// The cache's functions (cache/frame_cache.h) on the clip's own cache and frame list. Getters
// change no rule of the cache: the playback order is the transport's to set
// (followPlaybackOrder), and it drops it when playback stops.
const FrameImage* getFrame(Clip& clip, int32_t index);
const FrameImage* frameIfReady(Clip& clip, int32_t index);
bool frameBeingDecoded(const Clip& clip, int32_t index);
bool frameAtHand(const Clip& clip, int32_t index);
// Read-ahead, each frame counted at the clip's reference size; frames before position
// `firstToStart` of `order` only when a worker has begun them already.
void readAheadFrames(Clip& clip, const std::vector<int32_t>& order, size_t firstToStart = 0);
// The order playback shows the clip's frames in, which eviction and read-ahead then follow;
// none: least recently used out first, as while stepping and scrubbing.
void followPlaybackOrder(Clip& clip, std::optional<PlaybackOrder> order);
// How long the clip's decode workers have lately taken for a frame, in ms; 0 without workers
// or before their first.
double recentDecodeMs(const Clip& clip);
void clearFrameCache(Clip& clip);
// The frames' budget on this machine (machineCacheBudget), said once when the variable is
// refused: what activation gives the clips and the Open dialog's estimate is held against.
uint64_t viewerCacheBudget();

// The clip's decode workers, as `setup` describes them; replaced if some run already. Without
// workers (a count of 0), every decode runs on the main thread.
void startDecodePool(Clip& clip, const DecodeWorkersSetup& setup);
// The clip's workers start over on its frame list with its decode settings (size, layer, float):
// what they were decoding for the old list or settings is thrown away when it finishes.
void restartDecoding(Clip& clip);
// stopDecodePoolWithin (cache/frame_cache.h) on every clip's workers; false when some still
// decode.
bool stopDecodePoolsWithin(double patienceMs);
DecodePool* clipDecodePool(const Clip& clip);  // null while none runs
// DecodePool::releaseFreedMemoryWhenIdle on the clip's workers, if any.
void releaseDecodeWorkersFreedMemory(Clip& clip);
