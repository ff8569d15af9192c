#include "cache/frame_cache.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/printable_text.h"

namespace {

uint64_t frameCost(const FrameImage& frame) { return frameByteSize(frame); }

// A frame that alone would take more than the whole budget is refused by the decoder before
// its memory is taken: it could only push everything else out, and most of the machine's
// memory with it.
FrameImage decodeGuarded(const FrameCache& cache, const std::string& path) {
    return decodeCatchingFailures(decodeFrame, path, cacheDecodeSettings(cache));
}

// The byte accounting reads the cost from the sizes and format alone and presentation uploads
// frameByteSize bytes: anything short of a whole frame is one kind of failure, weighing 0.
FrameImage wholeOrInvalid(FrameImage frame) {
    if (frameDrawable(frame)) return frame;
    FrameImage invalid;
    invalid.failure = std::move(frame.failure);
    return invalid;
}

// Told here, on the main thread, rather than by the decoder: decodes run on workers too, and
// the same file is decoded again when its invalid entry is evicted or a loop comes round. A
// valid frame's warning is told the same way, once.
void reportFailureOnce(FrameCache& cache, const std::string& path, const FrameImage& frame) {
    if (frame.valid && frame.warning.empty()) return;
    if (!cache.reportedFailures.insert(path).second) return;
    const std::string reason = frame.valid             ? frame.warning
                               : frame.failure.empty() ? "cannot be decoded"
                                                       : frame.failure;
    std::fprintf(stderr, "[Decode] %s: %s\n", printableText(path).c_str(),
                 printableText(reason).c_str());
}

void forget(FrameCache& cache, int32_t index) {
    auto old = cache.cacheEntries.find(index);
    if (old == cache.cacheEntries.end()) return;
    cache.cacheBytes -= frameCost(old->second);
    cache.cacheEntries.erase(old);
    cache.lruOrder.erase(std::remove(cache.lruOrder.begin(), cache.lruOrder.end(), index),
                         cache.lruOrder.end());
}

void markMostRecent(std::vector<int32_t>& lruOrder, int32_t index) {
    auto found = std::find(lruOrder.begin(), lruOrder.end(), index);
    if (found == lruOrder.end()) return;
    lruOrder.erase(found);
    lruOrder.push_back(index);
}

bool followsPlaybackOrder(const FrameCache& cache) {
    return cache.playbackOrder && cache.evictionRule == EvictionRule::FarthestNextShowing;
}

// The frame shown farthest ahead that takes room, if it is shown after `framesBeforeFetched`
// frames; -1 otherwise. Ties (frames never shown again) go to the least recently used.
int32_t farthestShown(const FrameCache& cache, int64_t framesBeforeFetched) {
    int32_t victim = -1;
    int64_t victimDistance = framesBeforeFetched;
    for (int32_t index : cache.lruOrder) {  // least recently used first: ties keep the first
        auto entry = cache.cacheEntries.find(index);
        if (entry == cache.cacheEntries.end() || frameCost(entry->second) == 0) continue;
        if (index == cache.playbackOrder->onScreen) continue;
        const int64_t distance = framesBeforeShown(*cache.playbackOrder, index);
        if (distance > victimDistance) {
            victim = index;
            victimDistance = distance;
        }
    }
    return victim;
}

// Frames shown farthest ahead first, and only those shown after `framesBeforeFetched` frames,
// until `incomingCost` fits under the budget. False when it does not fit.
bool evictFarthestFor(FrameCache& cache, uint64_t incomingCost, int64_t framesBeforeFetched) {
    if (cache.cacheBudgetBytes == 0) return true;
    while (cache.cacheBytes + incomingCost > cache.cacheBudgetBytes) {
        const int32_t victim = farthestShown(cache, framesBeforeFetched);
        if (victim < 0) return false;
        forget(cache, victim);
        ++cache.generation;
    }
    return true;
}

// Least recently used first, until `incomingCost` fits under the budget or nothing is left;
// under the playback order, the frames shown farthest ahead first.
void evictFor(FrameCache& cache, uint64_t incomingCost) {
    if (cache.cacheBudgetBytes == 0) return;
    if (followsPlaybackOrder(cache)) {
        evictFarthestFor(cache, incomingCost, -1);
        return;
    }
    size_t evicted = 0;
    while (evicted < cache.lruOrder.size() &&
           cache.cacheBytes + incomingCost > cache.cacheBudgetBytes) {
        auto victim = cache.cacheEntries.find(cache.lruOrder[evicted]);
        ++evicted;
        if (victim == cache.cacheEntries.end()) continue;
        cache.cacheBytes -= frameCost(victim->second);
        cache.cacheEntries.erase(victim);
        ++cache.generation;
    }
    cache.lruOrder.erase(cache.lruOrder.begin(),
                         cache.lruOrder.begin() + static_cast<std::ptrdiff_t>(evicted));
}

// Whether every frame playback has yet to show (the play range under LOOP, the rest of it
// under ONCE) fits the budget at `bytesEach` a frame.
bool playbackFitsBudget(const FrameCache& cache, uint64_t bytesEach) {
    if (cache.cacheBudgetBytes == 0) return true;
    const PlaybackOrder& order = *cache.playbackOrder;
    const int64_t first = order.loop ? order.inFrame : std::max(order.next, order.inFrame);
    const int64_t frames = std::max<int64_t>(int64_t{order.outFrame} - first + 1, 0);
    return static_cast<uint64_t>(frames) <= cache.cacheBudgetBytes / bytesEach;
}

// The cached frame for `index`, now the most recently used; null on a miss.
const FrameImage* cachedFrame(FrameCache& cache, int32_t index) {
    auto hit = cache.cacheEntries.find(index);
    if (hit == cache.cacheEntries.end()) return nullptr;
    markMostRecent(cache.lruOrder, index);
    return &hit->second;
}

// The frame for `index` decoded now: through the workers when there are some, which hand over
// the frame they finished or are decoding (never decoding it twice) or decode it here with
// their decoder; else here.
FrameImage decodeNow(const FrameCache& cache, int32_t index, const std::string& path,
                     DecodePool* decodePool) {
    std::optional<FrameImage> frame;
    if (decodePool) frame = decodePool->obtain(index);
    return frame ? std::move(*frame) : decodeGuarded(cache, path);
}

uint64_t heldByWorkers(const FrameCache& cache) {
    return cache.decodePool ? cache.decodePool->heldBytes() : 0;
}

// storeFrame for a frame just decoded from `path`, telling its failure.
const FrameImage* storeDecoded(FrameCache& cache, int32_t index, const std::string& path,
                               FrameImage frame, bool evictForBudget, uint64_t heldElsewhere) {
    reportFailureOnce(cache, path, frame);
    return storeFrame(cache, index, std::move(frame), evictForBudget, heldElsewhere);
}

}  // namespace

const FrameImage* getFrame(FrameCache& cache, const std::vector<std::string>& paths,
                           int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) return nullptr;
    if (const FrameImage* hit = cachedFrame(cache, index)) return hit;
    const std::string& path = paths[static_cast<size_t>(index)];
    FrameImage frame = decodeNow(cache, index, path, cache.decodePool.get());
    return storeDecoded(cache, index, path, std::move(frame), true, heldByWorkers(cache));
}

const FrameImage* frameIfReady(FrameCache& cache, const std::vector<std::string>& paths,
                               int32_t index) {
    DecodePool* pool = cache.decodePool.get();
    if (!pool) return getFrame(cache, paths, index);
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) return nullptr;
    if (const FrameImage* hit = cachedFrame(cache, index)) return hit;
    std::optional<FrameImage> ahead = pool->takeReady(index);
    if (!ahead) return nullptr;
    return storeDecoded(cache, index, paths[static_cast<size_t>(index)], std::move(*ahead), true,
                        pool->heldBytes());
}

bool frameBeingDecoded(const FrameCache& cache, int32_t index) {
    return cache.decodePool && cache.decodePool->isPending(index);
}

bool frameAtHand(const FrameCache& cache, int32_t index) {
    return !cache.decodePool || cache.cacheEntries.count(index) ||
           cache.decodePool->isFinished(index);
}

void readAheadFrames(FrameCache& cache, const std::vector<int32_t>& order, uint64_t bytesEach,
                     size_t firstToStart) {
    DecodePool* pool = cache.decodePool.get();
    if (!pool) return;
    // When the frames playback has yet to show do not all fit, every frame fetched early takes
    // the room of one shown later, which is then read again: in a loop, the frames just shown
    // (the first to go) came back into a deep wish at once, and each cycle read the frames the
    // workers hold on top of those that do not fit. The wish then reaches only as far as the
    // decodes that must begin now to be in time, and those the workers may hold.
    const size_t reach = firstToStart + static_cast<size_t>(pool->workerCount());
    const size_t considered =
        bytesEach > 0 && followsPlaybackOrder(cache) && !playbackFitsBudget(cache, bytesEach)
            ? std::min(order.size(), reach)
            : order.size();
    std::vector<int32_t> wanted;
    for (size_t i = 0; i < considered; ++i) {
        const int32_t index = order[i];
        if (cache.cacheEntries.count(index)) continue;
        if (i < firstToStart && !pool->hasStarted(index)) continue;
        wanted.push_back(index);
    }
    // The frames decoded ahead count against the budget before they arrive: room is made for
    // them now, as their insertion would.
    size_t ahead = std::min(wanted.size(), static_cast<size_t>(pool->holdLimit()));
    if (bytesEach > 0 && followsPlaybackOrder(cache)) {
        // Frame by frame, each only at the expense of frames shown after it: fetching a frame
        // by evicting one needed sooner only trades a decode now for the same decode later.
        size_t room = 0;
        while (room < ahead &&
               evictFarthestFor(cache, (room + 1) * bytesEach,
                                framesBeforeShown(*cache.playbackOrder, wanted[room])))
            ++room;
        if (room < ahead) wanted.resize(room);
    } else if (bytesEach > 0 && ahead > 0) {
        evictFor(cache, ahead * bytesEach);
    }
    pool->readAhead(wanted);
}

int64_t framesBeforeShown(const PlaybackOrder& order, int32_t frame) {
    const int64_t next = order.next, in = order.inFrame, out = order.outFrame, f = frame;
    if (f >= next && f <= out) return f - next;
    if (!order.loop || f < in || f > out) return frameNeverShown;
    // Behind the playhead: shown after the rest of this cycle (none past Out), from In on.
    return std::max<int64_t>(out - next + 1, 0) + (f - in);
}

int32_t evictionCandidate(const FrameCache& cache, int64_t framesBeforeFetched) {
    if (followsPlaybackOrder(cache)) return farthestShown(cache, framesBeforeFetched);
    for (int32_t index : cache.lruOrder)
        if (cache.cacheEntries.count(index)) return index;
    return -1;
}

DecodeSettings cacheDecodeSettings(const FrameCache& cache) {
    DecodeSettings settings;
    settings.sizeFactor = cache.cacheSizeFactor;
    settings.maxFrameBytes = cache.cacheBudgetBytes;
    settings.keepFloat = cache.cacheKeepsFloat;
    settings.layer = cache.cacheLayer;
    return settings;
}

void startDecodePool(FrameCache& cache, int workerCount, FrameDecoder decoder,
                     std::function<void()> frameReady, const std::vector<std::string>& paths) {
    cache.decodePool.reset();
    cache.decodePool = std::make_unique<DecodePool>(workerCount, std::move(decoder));
    cache.decodePool->setFrameReadyHook(std::move(frameReady));
    cache.decodePool->startSequence(paths, cacheDecodeSettings(cache));
}

bool stopDecodePoolWithin(FrameCache& cache, double patienceMs) {
    if (!cache.decodePool) return true;
    auto patience = std::chrono::milliseconds(static_cast<int64_t>(patienceMs));
    if (cache.decodePool->stopWithin(patience)) {
        cache.decodePool.reset();
        return true;
    }
    (void)cache.decodePool.release();  // its workers still use it until their decodes end
    return false;
}

const FrameImage* storeFrame(FrameCache& cache, int32_t index, FrameImage frame,
                             bool evictForBudget, uint64_t heldElsewhere) {
    forget(cache, index);
    ++cache.generation;
    frame = wholeOrInvalid(std::move(frame));
    if (index >= 0 && static_cast<size_t>(index) < cache.failedFrames.size() &&
        cache.failedFrames[static_cast<size_t>(index)] != !frame.valid) {
        cache.failedFrames[static_cast<size_t>(index)] = !frame.valid;
        ++cache.failedFramesChanges;
    }
    uint64_t cost = frameCost(frame);
    if (evictForBudget) evictFor(cache, cost + heldElsewhere);
    cache.cacheBytes += cost;
    auto stored = cache.cacheEntries.emplace(index, std::move(frame)).first;
    cache.lruOrder.push_back(index);
    return &stored->second;
}

std::vector<int32_t> indicesAfterReload(const std::vector<std::string>& oldPaths,
                                        const std::vector<std::string>& newPaths) {
    std::unordered_map<std::string, int32_t> newIndexOf;
    newIndexOf.reserve(newPaths.size());
    for (size_t i = 0; i < newPaths.size(); ++i)
        newIndexOf.emplace(newPaths[i], static_cast<int32_t>(i));
    std::vector<int32_t> moved(oldPaths.size(), -1);
    for (size_t i = 0; i < oldPaths.size(); ++i) {
        auto found = newIndexOf.find(oldPaths[i]);
        if (found != newIndexOf.end()) moved[i] = found->second;
    }
    return moved;
}

bool cachedFrameStillCurrent(const FrameImage& cached, const FileStamp& now) {
    return cached.valid && cached.source.known && now.known && cached.source == now;
}

size_t carryCacheOverReload(FrameCache& cache, const std::vector<int32_t>& moved,
                            const std::vector<std::string>& newPaths,
                            const std::function<FileStamp(const std::string&)>& stampNow) {
    auto newIndex = [&](int32_t oldIndex) {
        return oldIndex >= 0 && static_cast<size_t>(oldIndex) < moved.size()
                   ? moved[static_cast<size_t>(oldIndex)]
                   : -1;
    };
    std::vector<bool> failed(newPaths.size(), false);
    for (size_t i = 0; i < cache.failedFrames.size() && i < moved.size(); ++i)
        if (cache.failedFrames[i] && moved[i] >= 0) failed[static_cast<size_t>(moved[i])] = true;

    std::unordered_map<int32_t, FrameImage> kept;
    std::vector<int32_t> keptOrder;
    uint64_t keptBytes = 0;
    for (int32_t oldIndex : cache.lruOrder) {  // least recently used first, as it stays
        auto entry = cache.cacheEntries.find(oldIndex);
        const int32_t to = newIndex(oldIndex);
        if (entry == cache.cacheEntries.end() || to < 0) continue;
        if (!cachedFrameStillCurrent(entry->second, stampNow(newPaths[static_cast<size_t>(to)])))
            continue;
        keptBytes += frameCost(entry->second);
        kept.emplace(to, std::move(entry->second));
        keptOrder.push_back(to);
    }
    cache.cacheEntries = std::move(kept);
    cache.lruOrder = std::move(keptOrder);
    cache.cacheBytes = keptBytes;
    cache.failedFrames = std::move(failed);
    ++cache.failedFramesChanges;
    cache.reportedFailures.clear();
    ++cache.generation;
    return cache.lruOrder.size();
}

void primeFrame(FrameCache& cache, int32_t index, const std::string& path) {
    storeDecoded(cache, index, path, decodeNow(cache, index, path, cache.decodePool.get()), false,
                 0);
}

void clearFrameCache(FrameCache& cache) {
    ++cache.generation;
    cache.cacheEntries.clear();
    cache.lruOrder.clear();
    cache.cacheBytes = 0;
}

uint64_t cacheBudgetForMemory(uint64_t totalPhysicalBytes) {
    // 0.8 * T stays below 2^64 for every T, so the conversion back cannot overflow.
    return static_cast<uint64_t>(static_cast<double>(totalPhysicalBytes) * 0.8);
}

namespace {

// "1" and up, digits only: "512M", " 512" or "-1" is a mistake to tell, not a number. A number
// past what 64 bits hold counts as the largest: it is cut to the default anyway.
std::optional<uint64_t> megabytesFrom(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    uint64_t n = 0;
    for (char c : text) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        n = n > (UINT64_MAX - digit) / 10 ? UINT64_MAX : n * 10 + digit;
    }
    if (n == 0) return std::nullopt;
    return n;
}

}  // namespace

CacheBudget cacheBudgetFor(uint64_t totalPhysicalBytes, const std::optional<std::string>& cacheMb) {
    CacheBudget budget;
    budget.bytes = cacheBudgetForMemory(totalPhysicalBytes);
    if (!cacheMb || cacheMb->empty()) return budget;
    const std::optional<uint64_t> megabytes = megabytesFrom(*cacheMb);
    if (!megabytes) {
        budget.valueRefused = true;
        return budget;
    }
    constexpr uint64_t megabyte = uint64_t{1} << 20;
    const uint64_t chosen = *megabytes > UINT64_MAX / megabyte ? UINT64_MAX : *megabytes * megabyte;
    // A default of 0 is no limit (memory unknown): the user's number is then the only one.
    budget.bytes = budget.bytes == 0 ? chosen : std::min(chosen, budget.bytes);
    return budget;
}

uint64_t machineCacheBudget(bool& refusalTold) {
    const std::optional<std::string> chosen = environmentValue("KINETTO_CACHE_MB");
    const CacheBudget budget = cacheBudgetFor(totalPhysicalMemoryBytes(), chosen);
    if (budget.valueRefused && !refusalTold) {
        // Said once: a limit that silently did nothing was a limit the user relied on.
        refusalTold = true;
        char fallback[64] = "no limit";
        if (budget.bytes != 0)
            std::snprintf(fallback, sizeof fallback, "%" PRIu64 " MB (80 %% of memory)",
                          budget.bytes >> 20);
        std::fprintf(stderr,
                     "[Cache] KINETTO_CACHE_MB=%s is not a whole number of megabytes above 0: "
                     "using the default of %s\n",
                     printableText(*chosen).c_str(), fallback);
    }
    return budget.bytes;
}
