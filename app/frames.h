#pragma once
// The open sequence's frames: the viewer's cache, with its decode workers, over its frame list,
// and the activation that makes a list of paths the open sequence. Main thread only.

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

// Makes `paths` the open sequence: resets transport and view, empties the cache, forgets the
// failures told and the failed frames (opening the same files again tells them again), sets the
// budget, decodes frame 0, runs the post-activation step and rebuilds the title. `paths` must not
// be the viewer's own frame list.
void activateSequence(const std::vector<std::string>& paths);

// Scans `options.path` afresh, cuts the In-Out range with the step, stores frameStep and
// sizeFactor and activates the list. Does nothing at all when the scan comes back empty.
void openSequence(const OpenOptions& options);
// Activates the one file `options.path` with frameStep 1 when its extension is supported and
// it is a regular file (links followed); otherwise does nothing at all.
void openSingle(const OpenOptions& options);
