// Reload's carry-over on generated folders: a run's names before and after (unpadded, padded and
// negative numbers, some past 64 bits), the files' stamps when their frames were decoded and
// now, a cache holding some of them under a budget, and the playhead and the range somewhere.
// Through the reload's own steps (the new list from the scan's order, the old indices' new
// ones, the transport and the cache carried over), it checks that the cache's byte count is
// the sum of its frames, that no frame stays under a stamp that changed or at another file's
// index, that the failure marks follow their files, and that the playhead and In stay on
// their files when those remain. In memory only. Built with libFuzzer and the sanitizers
// (-DKINETTO_FUZZ=ON).
//
// Input: a few control bytes (step, budget, playhead, In, Out, how many files before and
// after), then two bytes a file: its name (low six bits the number, then the sign and the
// padding) and its stamps (decoded or not, and how the stamp then and now differ).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/reload.h"
#include "cache/frame_cache.h"
#include "platform/platform.h"
#include "sequence/sequence.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "reload_fuzz: %s\n", what);
    std::abort();
}

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
};

// A name of the run "/r/s.": numbers from -63 to 63, padded or not, and now and then one too
// large for 64 bits, which orders the whole run by bytes.
std::string runName(uint8_t code) {
    const unsigned number = code & 0x3F;
    const bool negative = (code & 0x40) != 0;
    std::string digits = std::to_string(number);
    if ((code & 0x80) != 0) digits.insert(0, 4 - std::min<size_t>(digits.size(), 4), '0');
    if (number == 63 && negative && (code & 0x80) != 0) digits = "184467440737095516160";
    return std::string("/r/s.") + (negative ? "-" : "") + digits + ".exr";
}

FileStamp stampFrom(uint8_t code) {
    return FileStamp{(code & 1) != 0, uint64_t(code >> 1 & 3), int64_t(code >> 3 & 3)};
}

// A frame of `path` at `oldIndex`: its width tells, after the reload, which file it was.
FrameImage frameOf(int32_t oldIndex, const FileStamp& source, bool valid) {
    FrameImage frame;
    if (!valid) {
        frame.failure = "cut short";
        return frame;
    }
    frame.width = oldIndex + 1;
    frame.height = 1;
    frame.pixels = ByteBuffer::allocate(frameByteSize(frame));
    frame.valid = true;
    frame.source = source;
    return frame;
}

int32_t count(const std::vector<std::string>& paths) { return static_cast<int32_t>(paths.size()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    const int step = in.next() % 3 + 1;
    const uint8_t budgetCode = in.next();
    const uint8_t currentCode = in.next(), inCode = in.next(), outCode = in.next();
    const size_t beforeCount = in.next() % 48 + 1, afterCount = in.next() % 48;

    // The files before: their names, the stamp each frame was decoded under, whether it is
    // cached (whole or failed), and the stamp its file has now, if it is still there.
    std::vector<std::string> scannedBefore;
    std::map<std::string, FileStamp> decodedUnder, stampNow;
    std::map<std::string, uint8_t> cachedAs;  // bit 0: cached; bit 1: failed
    for (size_t i = 0; i < beforeCount; ++i) {
        const std::string name = runName(in.next());
        const uint8_t code = in.next();
        if (decodedUnder.count(name)) continue;
        scannedBefore.push_back(name);
        decodedUnder[name] = stampFrom(code);
        cachedAs[name] = code >> 5 & 3;
        // Still there (bit 7), rewritten or not (the stamp's bits, changed by bit 5's pair).
        if ((code & 0x80) != 0)
            stampNow[name] =
                (code & 0x60) == 0x60 ? stampFrom(uint8_t(code ^ 0x1E)) : stampFrom(code);
    }
    for (size_t i = 0; i < afterCount; ++i) {
        const std::string name = runName(in.next());
        const uint8_t code = in.next();
        if (!stampNow.count(name)) stampNow[name] = stampFrom(code);
    }
    std::vector<std::string> scannedAfter;
    for (const auto& [name, stamp] : stampNow) scannedAfter.push_back(name);
    sortIntoFrameOrder(scannedBefore);
    sortIntoFrameOrder(scannedAfter);

    // The list as it was opened (from one of its files on, with the step) and as the reload
    // makes it; a reload that finds nothing keeps what is shown, and is not made.
    const std::string& openedAt = scannedBefore[inCode % scannedBefore.size()];
    const std::vector<std::string> before = reloadFrameRange(scannedBefore, openedAt, step);
    const std::vector<std::string> after = reloadFrameRange(scannedAfter, before.front(), step);
    if (after.empty()) return 0;

    FrameCache cache;
    cache.cacheBudgetBytes = budgetCode < 128 ? 0 : uint64_t(budgetCode & 0x7F) * 4;
    cache.failedFrames.assign(before.size(), false);
    for (int32_t i = 0; i < count(before); ++i) {
        const uint8_t how = cachedAs[before[static_cast<size_t>(i)]];
        if ((how & 1) != 0)
            storeFrame(cache, i,
                       frameOf(i, decodedUnder[before[static_cast<size_t>(i)]], (how & 2) == 0));
    }

    TransportPlaces places;
    places.currentFrame = currentCode % count(before);
    places.inFrame = inCode % count(before);
    places.outFrame = std::max<int32_t>(places.inFrame, outCode % count(before));
    const std::vector<int32_t> moved = indicesAfterReload(before, after);
    const TransportPlaces placed = transportAfterReload(places, count(before), moved, count(after));
    const std::vector<bool> failedBefore = cache.failedFrames;
    carryCacheOverReload(cache, moved, after,
                         [&](const std::string& path) { return stampNow.at(path); });

    uint64_t bytes = 0;
    for (const auto& [index, frame] : cache.cacheEntries) {
        bytes += frameByteSize(frame);
        if (index < 0 || index >= count(after)) fail("a frame kept outside the new list");
        const std::string& path = after[static_cast<size_t>(index)];
        if (!frame.valid || frame.width < 1 || before[static_cast<size_t>(frame.width - 1)] != path)
            fail("a frame kept at another file's index");
        if (!(frame.source == stampNow.at(path)) || !frame.source.known)
            fail("a frame kept under a changed stamp");
    }
    if (bytes != cache.cacheBytes) fail("the cache's byte count is not the sum of its frames");
    std::vector<int32_t> order = cache.lruOrder;
    std::sort(order.begin(), order.end());
    if (std::adjacent_find(order.begin(), order.end()) != order.end() ||
        order.size() != cache.cacheEntries.size() ||
        std::any_of(order.begin(), order.end(),
                    [&](int32_t index) { return cache.cacheEntries.count(index) == 0; }))
        fail("the recency order and the frames disagree");

    if (cache.failedFrames.size() != after.size()) fail("failure marks for another list");
    for (size_t i = 0; i < before.size(); ++i)
        if (moved[i] >= 0 && failedBefore[i] != cache.failedFrames[static_cast<size_t>(moved[i])])
            fail("a failure mark left its file");

    if (placed.currentFrame < 0 || placed.currentFrame >= count(after) || placed.inFrame < 0 ||
        placed.inFrame > placed.outFrame || placed.outFrame >= count(after))
        fail("the playhead or the range outside the new list");
    auto stays = [&](int32_t oldIndex, int32_t newIndex) {
        const std::string& file = before[static_cast<size_t>(oldIndex)];
        return std::find(after.begin(), after.end(), file) == after.end() ||
               after[static_cast<size_t>(newIndex)] == file;
    };
    if (!stays(places.currentFrame, placed.currentFrame))
        fail("the playhead left its file, which remains");
    if (!stays(places.inFrame, placed.inFrame)) fail("In left its file, which remains");
    return 0;
}
