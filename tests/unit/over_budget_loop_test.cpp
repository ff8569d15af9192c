// A loop larger than the cache, played on a clock the test moves, with decode workers whose
// decoder the test counts: how many files each frame shown costs once the loop is steady. A
// cache of C frames in a loop of N must read at least N - C files a cycle; reading more is a
// decode thrown away by the read-ahead or the eviction, a core taken from the frames due.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/activation.h"
#include "app/frames.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"

namespace {

using namespace std::chrono_literals;

// A 2 x 1 frame (8 bytes of the budget) for every path, at once, each call counted; the decode
// of the path `held` waits until it is released.
struct CountingDecoder {
    struct Script {
        std::atomic<int64_t> calls{0};
        std::mutex mutex;
        std::condition_variable released;
        std::string held;
    };
    std::shared_ptr<Script> script = std::make_shared<Script>();

    FrameDecoder decoder() const {
        std::shared_ptr<Script> s = script;
        return [s](const std::string& path, const DecodeSettings&) {
            ++s->calls;
            {
                std::unique_lock<std::mutex> lock(s->mutex);
                s->released.wait(lock, [&] { return s->held != path; });
            }
            FrameImage frame;
            frame.pixels = std::vector<uint8_t>(8, 1);
            frame.width = 2;
            frame.height = 1;
            frame.valid = true;
            return frame;
        };
    }
    void hold(const std::string& path) {
        std::lock_guard<std::mutex> lock(script->mutex);
        script->held = path;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(script->mutex);
            script->held.clear();
        }
        script->released.notify_all();
    }
};

// Waits (30 s at most) until the workers have nothing queued or in flight but `except`: every
// decode asked for by the last tick has arrived, as it would on a machine that decodes within
// a period.
bool workersDone(int32_t frames, int32_t except = -1) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        bool pending = false;
        for (int32_t i = 0; i < frames && !pending; ++i)
            pending = i != except && frameBeingDecoded(shownClip(), i);
        if (!pending) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(100us);
    }
}

constexpr double period = 1000.0 / 24;

// The viewer playing a loop of `frames` at 24 fps with room for `room` frames, on the test's
// clock from 0, the decoder's calls counted.
void startOverBudgetLoop(const CountingDecoder& counting, int32_t frames, int32_t room) {
    gViewer = ViewerState();
    startDecodePool(shownClip(), DecodeWorkersSetup{2, counting.decoder(), nullptr});
    std::vector<std::string> paths;
    for (int32_t i = 0; i < frames; ++i) paths.push_back("f" + std::to_string(i));
    activateSequence(paths);
    shownClip().cache.cacheBudgetBytes = static_cast<uint64_t>(room) * 8;
    gViewer.loadingPass = false;
    gViewer.loopPlayback = true;
    gViewer.playbackFps = 24;
    startPlaybackAt(shownClip(), 0);
}

void stopWorkers(CountingDecoder& counting) {
    counting.release();  // a test that failed half-way must not leave a worker waiting
    shownClip().cache.decodePool.reset();
    clearFrameCache(shownClip());
}

struct LoopRun {
    int64_t shown = 0, reads = 0;
    bool settled = true;
};

// Plays a loop of `frames` at 24 fps with room for `room` frames: three cycles to settle, then
// `cycles` measured, one tick per period.
LoopRun playOverBudgetLoop(int32_t frames, int32_t room, int cycles = 4) {
    CountingDecoder counting;
    startOverBudgetLoop(counting, frames, room);
    LoopRun run;
    int32_t onScreen = gViewer.currentFrame;
    int64_t readsBefore = 0;
    for (int64_t tick = 1; tick <= int64_t{frames} * (3 + cycles); ++tick) {
        if (tick == int64_t{frames} * 3 + 1) {
            readsBefore = counting.script->calls;
            run.shown = 0;
        }
        playbackTick(shownClip(), static_cast<double>(tick) * period + 0.5);
        if (gViewer.currentFrame != onScreen) {
            ++run.shown;
            onScreen = gViewer.currentFrame;
        }
        run.settled = workersDone(frames) && run.settled;
    }
    run.reads = counting.script->calls - readsBefore;
    stopWorkers(counting);
    return run;
}

}  // namespace

// In a steady loop each cycle reads the frames that do not fit and no more: (N - C) / N files
// a frame shown, with a little slack for the frames the workers hold on their way in.
TEST(OverBudgetLoop, ReadsPerFrameShownStayAtWhatTheCacheCannotHold) {
    struct Case {
        int32_t frames, room;
    };
    const Case cases[] = {{60, 30}, {60, 31}, {120, 31}, {120, 90}, {100, 10}, {24, 23}, {200, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE("a loop of " + std::to_string(c.frames) + " with room for " +
                     std::to_string(c.room));
        const LoopRun run = playOverBudgetLoop(c.frames, c.room);
        ASSERT_TRUE(run.settled);
        ASSERT_GT(run.shown, 0);
        const double perShown = static_cast<double>(run.reads) / static_cast<double>(run.shown);
        const double least = static_cast<double>(c.frames - c.room) / c.frames;
        EXPECT_LE(perShown, least + 0.05);
        // Every frame due is shown: the decodes came within a period.
        EXPECT_EQ(run.shown, int64_t{c.frames} * 4);
    }
}

// A frame whose decode outlasts its time is passed over: the frames due after it are shown on
// their ticks, and when it arrives at last it is not shown late, ahead of the frame due.
TEST(OverBudgetLoop, AFrameDecodedTooLateIsDroppedNotShownWhenItArrives) {
    CountingDecoder counting;
    const int32_t frames = 60, late = 40;
    startOverBudgetLoop(counting, frames, 30);
    counting.hold("f" + std::to_string(late));
    std::vector<int32_t> shown;
    int32_t onScreen = gViewer.currentFrame;
    const int64_t lastTick = int64_t{frames} + late + 10;  // the second cycle, past the late frame
    for (int64_t tick = 1; tick <= lastTick; ++tick) {
        if (tick == int64_t{frames} + late + 3) {
            counting.release();
            ASSERT_TRUE(workersDone(frames));  // the late frame is finished now
        }
        playbackTick(shownClip(), static_cast<double>(tick) * period + 0.5);
        if (gViewer.currentFrame != onScreen) {
            onScreen = gViewer.currentFrame;
            if (tick > frames) shown.push_back(onScreen);
        }
        ASSERT_TRUE(workersDone(frames, late));
    }
    // The second cycle: every frame from 1 to 50 on its own tick, the late one left out.
    std::vector<int32_t> expected;
    for (int32_t f = 1; f <= late + 10; ++f)
        if (f != late) expected.push_back(f);
    EXPECT_EQ(shown, expected);
    EXPECT_GE(gViewer.playbackHealth.droppedFrames, 1);
    stopWorkers(counting);
}
