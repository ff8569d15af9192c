#pragma once
// Decoded frames of a sequence, kept under a byte budget, with the decode workers that fill it
// ahead of need. While playback runs, the frame shown farthest ahead goes first; otherwise the
// least recently used. Main thread only: the workers only decode (cache/decode_pool.h), and
// what they finish is stored here by the main thread.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cache/decode_pool.h"
#include "decode/frame_image.h"

// The order playback shows frames in from `next` on: next, next + 1, ... up to `outFrame`, then
// under LOOP from `inFrame` to `outFrame` again, for ever. A playhead before In plays on from
// there; one past Out starts again at In under LOOP.
struct PlaybackOrder {
    int32_t next = 0;  // the frame due now
    int32_t inFrame = 0;
    int32_t outFrame = 0;
    bool loop = true;
    // The frame on screen until `next` replaces it (-1: none). It is shown again last of all,
    // yet it never goes: every window frame drawn meanwhile (a key pressed, the panel's rate
    // line) draws it again, and a frame gone would be decoded anew on the main thread.
    int32_t onScreen = -1;
};
// How many frames playback shows before it shows `frame` in `order` (0: `frame` is `next`);
// frameNeverShown when it never does (outside In-Out, or passed under ONCE).
constexpr int64_t frameNeverShown = std::numeric_limits<int64_t>::max();
int64_t framesBeforeShown(const PlaybackOrder& order, int32_t frame);

// Which frame makes room while playback runs and a playback order is known.
enum class EvictionRule {
    // The frame whose next showing is farthest away (frames never shown again first): in a loop
    // larger than the budget, the frames just shown go and the rest stay for the next cycle.
    FarthestNextShowing,
    // Least recently used, as when nothing plays: in a loop larger than the budget it always
    // evicts the frame needed soonest. Kept so that a benchmark can set the two side by side.
    LeastRecentlyUsed,
};

struct FrameCache {
    std::unordered_map<int32_t, FrameImage> cacheEntries;  // valid and invalid frames alike
    std::vector<int32_t> lruOrder;                         // front: least recently used
    uint64_t cacheBytes = 0;                               // sum of frameByteSize
    uint64_t cacheBudgetBytes = 0;                         // 0: no limit
    int32_t cacheSizeFactor = 1;                           // passed to every decode
    bool cacheKeepsFloat = false;  // and so is this: high-dynamic-range files stay half floats
    std::string cacheLayer;        // and this: the OpenEXR layer shown (empty: each file's first)
    // Paths whose failure to decode (or warning) is written already: each is told once per
    // activation, however often its frame is dropped and decoded again (playback loops, eviction).
    std::unordered_set<std::string> reportedFailures;
    // One flag per frame of the sequence: its last decode failed. Sized at activation (and by
    // reload), kept when the failed entry is evicted, so the frame stays marked until a decode
    // stores it whole.
    std::vector<bool> failedFrames;
    // Counts the changes of failedFrames (a flag turned, the list set afresh), so that whoever
    // shows the flags can tell they changed without comparing them all on every turn.
    uint64_t failedFramesChanges = 0;
    // Counts every change of the entries (stored, evicted, dropped, moved): a frame seen at the
    // same index and generation as before is the same frame, pixels and all.
    uint64_t generation = 0;
    // The workers that decode ahead of need; none: every decode runs on the main thread.
    std::unique_ptr<DecodePool> decodePool;
    // While playback runs, the order it shows frames in (set with each read-ahead): eviction and
    // read-ahead follow it (evictionRule). None while stopped: least recently used out first, so
    // that stepping and scrubbing find what they just showed.
    std::optional<PlaybackOrder> playbackOrder;
    EvictionRule evictionRule = EvictionRule::FarthestNextShowing;
};

// The frame for `index` of `paths`, decoding it on a miss. Null exactly when the index is
// outside `paths` (and then nothing changes). A failed decode comes back as an invalid frame,
// and so does a frame whose full-size decode alone would exceed the budget; the first failure
// (or a valid frame's warning) of each path is written to the standard error stream as
// "[Decode] <path>: <reason>" (this and primeFrame and frameIfReady, which decode too).
// The pointer stays good only until the next miss, clearFrameCache, a reload, or a call of
// frameIfReady or readAheadFrames (which store and evict too).
// With decode workers, a miss takes the frame they finished or waits for the one they are
// decoding, and frames they hold count against the budget.
const FrameImage* getFrame(FrameCache& cache, const std::vector<std::string>& paths, int32_t index);

// The frame for `index` if it is cached or the workers have finished it (then cached); null
// otherwise, never waiting. Without workers it decodes, as getFrame does.
const FrameImage* frameIfReady(FrameCache& cache, const std::vector<std::string>& paths,
                               int32_t index);
// Whether the workers are decoding `index` (queued or in flight) and have not finished it.
bool frameBeingDecoded(const FrameCache& cache, int32_t index);
// Whether frameIfReady would give `index` now: cached, finished by the workers, or decoded on
// the spot when there are none.
bool frameAtHand(const FrameCache& cache, int32_t index);
// Asks the workers to decode these frames next, most urgent first, skipping cached ones and,
// before position `firstToStart` of `order`, those no worker has begun; room for the frames they
// will hold (`bytesEach` each) is made in the budget now. Under the playback order that room is
// made only of frames shown after the one fetched: the wish ends at the first frame that would
// push out a frame shown sooner. When the frames playback has yet to show do not all fit the
// budget, the wish reaches no further than `firstToStart` plus one frame per worker.
void readAheadFrames(FrameCache& cache, const std::vector<int32_t>& order, uint64_t bytesEach,
                     size_t firstToStart = 0);
// The cached frame that goes next to make room, or -1 when none may: under the playback order
// (cache.playbackOrder with the FarthestNextShowing rule) the frame shown farthest ahead, those
// never shown again first and the least recently used among them, and only a frame shown later
// than `framesBeforeFetched` frames from now (a frame that takes no room never goes); otherwise
// the least recently used.
int32_t evictionCandidate(const FrameCache& cache, int64_t framesBeforeFetched = -1);

// What every decode for this cache is asked: its size factor, its budget as the most a frame may
// take, whether high-dynamic-range files keep their values, and the OpenEXR layer shown.
DecodeSettings cacheDecodeSettings(const FrameCache& cache);

// Starts `workerCount` workers running `decoder` on `paths`, with `frameReady` called on a
// worker as each frame finishes; replaces the cache's workers if it has some.
void startDecodePool(FrameCache& cache, int workerCount, FrameDecoder decoder,
                     std::function<void()> frameReady, const std::vector<std::string>& paths);
// Stops the workers, waiting at most `patienceMs` for their decodes in flight. False when some
// still decode: they are left running, and the process must end without destroying static
// objects, which they may still use (endProcessNow). Decoding is synchronous afterwards.
bool stopDecodePoolWithin(FrameCache& cache, double patienceMs);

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
// beyond the whole budget is invalid here too). Through the workers when there are some.
void primeFrame(FrameCache& cache, int32_t index, const std::string& path);

// Over a reload: the cached frame at each old index moves to its new index in `newPaths`
// (`moved`, from indicesAfterReload) when `stampNow` says its file is as it was when it was
// decoded; the others
// (files rewritten or gone, frames that failed, frames without a known stamp) are dropped, so
// the next request decodes them. failedFrames follows the paths and covers `newPaths`; the
// failures told are forgotten so that a frame that fails again is told again. Returns how
// many frames stayed.
size_t carryCacheOverReload(FrameCache& cache, const std::vector<int32_t>& moved,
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

// 80 % of the machine's physical memory, truncated; 0 (no limit) when it cannot be told.
uint64_t cacheBudgetForMemory(uint64_t totalPhysicalBytes);

// The budget the user may set: KINETTO_CACHE_MB, a whole number of megabytes (of 2^20 bytes, as
// the Open dialog counts them) above 0, at most the default of cacheBudgetForMemory.
struct CacheBudget {
    uint64_t bytes = 0;         // 0: no limit
    bool valueRefused = false;  // the value was set but is no such number: the default holds
};
// The budget for `totalPhysicalBytes` of memory and the variable's value (none, or empty: not
// set, the default).
CacheBudget cacheBudgetFor(uint64_t totalPhysicalBytes, const std::optional<std::string>& cacheMb);
// cacheBudgetFor this machine and its environment. A refused value is told on standard error
// once, as "[Cache] KINETTO_CACHE_MB=<value> is not ...: using the default ...", which
// `refusalTold` then notes.
uint64_t machineCacheBudget(bool& refusalTold);
