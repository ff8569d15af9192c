// Decoding ahead on worker threads, with a decoder the test controls: it names each frame after
// its path, counts its calls, and can be made slow, fail, throw or wait for a signal. Also run
// under ThreadSanitizer by the test command.
#include "cache/decode_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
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

// Paths are "f<N>"; the decoded frame is 2 x 1 with every byte N, or what the script says.
struct FakeDecoder {
    struct Script {
        std::mutex mutex;
        std::condition_variable released;
        std::map<std::string, int> calls;
        std::set<std::string> failing, throwing, held;  // held: wait until released
        std::chrono::milliseconds delay{0};
        int threadsEnded = 0;  // threads that ran the decoder and have ended since
    };
    std::shared_ptr<Script> script = std::make_shared<Script>();

    // Counts the end of the thread it belongs to: whatever that thread did after its last
    // decode is done by then.
    struct ThreadEndWatch {
        std::shared_ptr<Script> script;
        ~ThreadEndWatch() {
            if (!script) return;
            std::lock_guard<std::mutex> lock(script->mutex);
            ++script->threadsEnded;
        }
    };

    FrameDecoder decoder() const {
        std::shared_ptr<Script> s = script;
        return [s](const std::string& path, const DecodeSettings&) {
            thread_local ThreadEndWatch endWatch;
            std::unique_lock<std::mutex> lock(s->mutex);
            endWatch.script = s;
            ++s->calls[path];
            s->released.wait(lock, [&] { return !s->held.count(path); });
            bool fail = s->failing.count(path), toss = s->throwing.count(path);
            auto delay = s->delay;
            lock.unlock();
            std::this_thread::sleep_for(delay);
            if (toss) throw std::runtime_error("decoder gave up");
            FrameImage frame;
            if (fail) return frame;
            frame.pixels = std::vector<uint8_t>(8, static_cast<uint8_t>(std::stoi(path.substr(1))));
            frame.width = 2;
            frame.height = 1;
            frame.valid = true;
            return frame;
        };
    }
    int calls(const std::string& path) {
        std::lock_guard<std::mutex> lock(script->mutex);
        return script->calls[path];
    }
    int threadsEnded() {
        std::lock_guard<std::mutex> lock(script->mutex);
        return script->threadsEnded;
    }
    void hold(const std::string& path) {
        std::lock_guard<std::mutex> lock(script->mutex);
        script->held.insert(path);
    }
    void release(const std::string& path) {
        {
            std::lock_guard<std::mutex> lock(script->mutex);
            script->held.erase(path);
        }
        script->released.notify_all();
    }
    void releaseAll() {
        {
            std::lock_guard<std::mutex> lock(script->mutex);
            script->held.clear();
        }
        script->released.notify_all();
    }
};

std::vector<std::string> paths(int count, int first = 0) {
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) list.push_back("f" + std::to_string(first + i));
    return list;
}

int nameOf(const FrameImage& frame) { return frame.valid ? frame.pixels[0] : -1; }

// Polls `fact` for up to 30 s: generous, since a loaded machine may keep a worker waiting.
bool eventually(const std::function<bool()>& fact) {
    for (int i = 0; i < 30000; ++i) {
        if (fact()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return fact();
}

}  // namespace

// Tiny frames decode faster than the main loop turns: held two a worker, the workers waited for
// it after every two. Allowed bytes of small frames, they hold as many as fit, and no more.
TEST(DecodePool, SmallFramesAreHeldUpToTheBytesAllowed) {
    for (uint64_t allowed : {uint64_t{0}, uint64_t{64}}) {
        SCOPED_TRACE(allowed);
        FakeDecoder fake;
        DecodePool pool(1, fake.decoder());
        pool.setSmallFramesHeldBytes(allowed);
        pool.startSequence(paths(20), {});
        EXPECT_EQ(pool.holdLimit(), 2) << "no frame seen yet";
        pool.readAhead({0});
        ASSERT_TRUE(pool.obtain(0));  // 8 bytes: the size of the frames to come
        const int held = allowed == 0 ? 2 : 8;
        EXPECT_EQ(pool.holdLimit(), held);
        pool.readAhead(std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        ASSERT_TRUE(eventually([&] { return pool.isFinished(held); }));
        for (int i = 1; i <= 12; ++i) EXPECT_EQ(pool.isFinished(i), i <= held) << i;
        EXPECT_EQ(pool.heldBytes(), static_cast<uint64_t>(held) * 8);
    }
}

TEST(DecodePool, FramesComeBackForTheirIndexEachDecodedOnce) {
    FakeDecoder fake;
    DecodePool pool(3, fake.decoder());
    pool.startSequence(paths(6), {});
    pool.readAhead({0, 1, 2, 3, 4, 5});
    pool.readAhead({0, 1, 2, 3, 4, 5});  // asked twice: still one decode each
    for (int i = 0; i < 6; ++i) {
        std::optional<FrameImage> frame = pool.obtain(i);
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(nameOf(*frame), i);
        pool.readAhead({i + 1, i + 2, i + 3, i + 4, i + 5});
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fake.calls("f" + std::to_string(i)), 1) << i;
    EXPECT_EQ(pool.heldBytes(), 0u);
    std::optional<FrameImage> again = pool.obtain(2);  // taken already: decoded once more here
    EXPECT_EQ(fake.calls("f2"), 2);
    EXPECT_FALSE(pool.obtain(6)) << "outside the sequence";
}

TEST(DecodePool, HoldsNoMoreThanTwoFramesPerWorker) {
    FakeDecoder fake;
    DecodePool pool(2, fake.decoder());
    pool.startSequence(paths(40), {});
    pool.readAhead(std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Only a wish queues work: what it left out is never started, whenever the workers run.
    EXPECT_TRUE(pool.isPending(3) || pool.isFinished(3));
    EXPECT_FALSE(pool.isPending(4));
    ASSERT_TRUE(eventually([&] { return pool.heldBytes() >= 4 * 8u; }));
    EXPECT_EQ(pool.heldBytes(), 4 * 8u);
    EXPECT_FALSE(pool.isPending(4));
    EXPECT_FALSE(pool.hasStarted(4));
    EXPECT_EQ(fake.calls("f4"), 0);
}

// A seek back while the pass waited: the frames held ahead fill the limit, and the frame now
// needed comes before them in the wish. It must still be taken on.
TEST(DecodePool, TheMostUrgentFrameIsTakenOnEvenWhenTheLimitIsFull) {
    FakeDecoder fake;
    DecodePool pool(1, fake.decoder());
    pool.startSequence(paths(20), {});
    pool.readAhead({15, 16});
    ASSERT_TRUE(eventually([&] { return pool.heldBytes() == 2 * 8u; }));
    pool.readAhead({5, 6, 15, 16});
    EXPECT_TRUE(eventually([&] { return fake.calls("f5") == 1; })) << "frame 5 was never started";
    std::optional<FrameImage> frame = pool.obtain(5);
    ASSERT_TRUE(frame);
    EXPECT_EQ(nameOf(*frame), 5);
    EXPECT_EQ(fake.calls("f5"), 1);
}

TEST(DecodePool, WaitingForAFrameInFlightNeverDecodesItTwice) {
    FakeDecoder fake;
    fake.hold("f3");
    DecodePool pool(2, fake.decoder());
    pool.startSequence(paths(5), {});
    pool.readAhead({3});
    ASSERT_TRUE(eventually([&] { return fake.calls("f3") == 1; }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(30ms);
        fake.release("f3");
    });
    std::optional<FrameImage> frame = pool.obtain(3);
    releaser.join();
    ASSERT_TRUE(frame);
    EXPECT_EQ(nameOf(*frame), 3);
    EXPECT_EQ(fake.calls("f3"), 1);
}

// Quitting while a 4K frame was decoding waited for it: seconds after Ctrl+Q. Stopping now
// waits only a moment; a worker still inside the decoder is left to end on its own, and it
// neither hands its frame over nor wakes a loop that may be gone.
TEST(DecodePool, StoppingWaitsOnlyAMomentForADecodeInFlight) {
    FakeDecoder fake;
    {
        DecodePool idle(2, fake.decoder());
        EXPECT_TRUE(idle.stopWithin(0ms)) << "no decode in flight: the workers end at once";
    }
    fake.hold("f0");
    std::atomic<int> wakes{0};
    // Never destroyed: its worker uses it after the stop. Reachable from here, so the leak
    // checker does not count it.
    static DecodePool* abandoned = nullptr;
    abandoned = new DecodePool(1, fake.decoder());
    abandoned->setFrameReadyHook([&wakes] { ++wakes; });
    abandoned->startSequence(paths(3), {});
    abandoned->readAhead({0, 1});
    ASSERT_TRUE(eventually([&] { return fake.calls("f0") == 1; }));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(abandoned->stopWithin(50ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    fake.release("f0");
    // Once its thread has ended, the worker has done all it would after its last decode.
    ASSERT_TRUE(eventually([&] { return fake.threadsEnded() == 1; }))
        << "the worker never ended after its decode";
    EXPECT_EQ(wakes.load(), 0);
    EXPECT_EQ(fake.calls("f1"), 0) << "queued work was dropped";
}

TEST(DecodePool, ANewSequenceNeverReceivesTheOldOnesFrames) {
    FakeDecoder fake;
    fake.hold("f1");  // frame 1 of the old sequence is still decoding at the switch
    DecodePool pool(2, fake.decoder());
    pool.startSequence(paths(3), {});
    pool.readAhead({1, 2});
    ASSERT_TRUE(eventually([&] { return fake.calls("f1") == 1; }));
    pool.startSequence(paths(3, 10), {});  // f10, f11, f12: does not wait for f1
    fake.release("f1");
    pool.readAhead({1});
    std::optional<FrameImage> frame = pool.obtain(1);
    ASSERT_TRUE(frame);
    EXPECT_EQ(nameOf(*frame), 11);
    EXPECT_FALSE(pool.takeReady(2)) << "old work was dropped";
}

TEST(DecodePool, AFailureOrAnExceptionIsAnInvalidFrame) {
    FakeDecoder fake;
    fake.script->failing = {"f0"};
    fake.script->throwing = {"f1"};
    DecodePool pool(1, fake.decoder());
    pool.startSequence(paths(3), {});
    for (int i = 0; i < 3; ++i) {
        pool.readAhead({i, i + 1});
        std::optional<FrameImage> frame = pool.obtain(i);
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->valid, i == 2) << i;
    }
}

namespace {

// The viewer with a pool of fake workers and a sequence of `count` frames, activated; the
// frames `held` wait for their release from the first decode on.
struct ViewerWithWorkers {
    FakeDecoder fake;
    explicit ViewerWithWorkers(int count, int workers = 2,
                               std::initializer_list<const char*> held = {}) {
        gViewer = ViewerState();
        for (const char* path : held) fake.hold(path);
        startDecodePool(shownClip(), DecodeWorkersSetup{workers, fake.decoder(), nullptr});
        activateSequence(paths(count));
    }
    ~ViewerWithWorkers() {
        fake.releaseAll();  // a test that failed half-way must not leave a worker waiting
        shownClip().cache.decodePool.reset();
        shownClip().framePaths.clear();
        clearFrameCache(shownClip());
    }
};

// Ticks the loading pass until it ends (or shows `untilFrame`), as turns of the loop would, a
// millisecond of the test's clock `now` apart, for 30 s at most; the frames it moved to.
struct PassLog {
    bool ended = false;
    std::vector<int32_t> shown;
};
PassLog runLoadingPass(double& now, int32_t untilFrame = -1) {
    PassLog log;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (gViewer.loadingPass && gViewer.currentFrame != untilFrame &&
           std::chrono::steady_clock::now() < end) {
        int32_t before = gViewer.currentFrame;
        playbackTick(shownClip(), now += 1);
        if (gViewer.currentFrame != before) log.shown.push_back(gViewer.currentFrame);
        std::this_thread::sleep_for(50us);
    }
    log.ended = !gViewer.loadingPass;
    return log;
}
PassLog runLoadingPass(int32_t untilFrame = -1) {
    double now = 0;
    return runLoadingPass(now, untilFrame);
}

}  // namespace

// Frame 5 is held on its worker while the frames after it decode: the turns answer without it,
// the picture waits on frame 4, and moves on only once frame 5 has come.
TEST(DecodeAhead, TheLoadingPassTakesFramesAsTheyDecodeAndShowsTheNewestInOrder) {
    ViewerWithWorkers viewer(24, 3, {"f5"});
    double now = 0;
    PassLog pass = runLoadingPass(now, 4);
    ASSERT_EQ(gViewer.currentFrame, 4) << "the pass did not reach the frame before the held one";
    // Frames 5 and 6 are wished by turns after the one that took frame 4.
    ASSERT_TRUE(eventually([&] {
        playbackTick(shownClip(), now += 1);
        return viewer.fake.calls("f5") == 1 && frameAtHand(shownClip(), 6);
    })) << "frame 5 should be on a worker, and frame 6 waiting behind it";
    ASSERT_EQ(gViewer.currentFrame, 4);

    std::atomic<bool> released{false};
    std::promise<void> checked;
    std::thread releaser([&, done = checked.get_future()] {
        done.wait_for(3s);  // only a turn that waited would see the release come first
        released = true;
        viewer.fake.release("f5");
    });
    for (int turn = 0; turn < 40; ++turn) playbackTick(shownClip(), now += 1);
    EXPECT_FALSE(released) << "a turn waited for a frame instead of answering";
    EXPECT_EQ(gViewer.currentFrame, 4) << "a frame after the missing one was shown";
    EXPECT_TRUE(gViewer.loadingPass);
    checked.set_value();
    releaser.join();

    PassLog rest = runLoadingPass(now);
    ASSERT_TRUE(rest.ended) << "the loading pass never ended";
    pass.shown.insert(pass.shown.end(), rest.shown.begin(), rest.shown.end());
    ASSERT_GE(pass.shown.size(), 3u);
    EXPECT_EQ(pass.shown.back(), 0) << "then the clock starts at the In frame";
    for (size_t k = 1; k + 1 < pass.shown.size(); ++k)
        EXPECT_LT(pass.shown[k - 1], pass.shown[k]) << "the picture only moves forward";
    EXPECT_LE(pass.shown[pass.shown.size() - 2], 23);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(viewer.fake.calls("f" + std::to_string(i)), 1) << i;
    for (int i = 0; i < 24; ++i) ASSERT_TRUE(getFrame(shownClip(), i)->valid) << i;
}

// A pass of frames that decode in a tenth of a millisecond took a turn of the loop for every
// two of them, the workers stopping at their limit of two each until the turn came. Allowed a
// megabyte of small frames, the workers hold 32, and a turn takes them all.
TEST(DecodeAhead, SmallFramesLoadManyToATurn) {
    struct Case {
        uint64_t allowed;
        int leastTurns, mostTurns;
    };
    for (const Case& c : {Case{0, 50, 200}, Case{uint64_t{1} << 20, 1, 16}}) {
        SCOPED_TRACE(c.allowed);
        ViewerWithWorkers viewer(201, 2);
        clipDecodePool(shownClip())->setSmallFramesHeldBytes(c.allowed);
        startPlaybackAt(shownClip(), 0);
        int turns = 0;
        for (double now = 1; gViewer.loadingPass && turns < 1000; now += 1) {
            // Each turn finds what the workers could do since the last: all they were asked.
            ASSERT_TRUE(eventually([&] {
                for (int32_t i = 1; i <= 200; ++i)
                    if (frameBeingDecoded(shownClip(), i)) return false;
                return true;
            }));
            playbackTick(shownClip(), now);
            ++turns;
        }
        EXPECT_FALSE(gViewer.loadingPass);
        EXPECT_GE(turns, c.leastTurns);
        EXPECT_LE(turns, c.mostTurns);
        for (int i = 0; i < 201; ++i) EXPECT_EQ(viewer.fake.calls("f" + std::to_string(i)), 1) << i;
    }
}

// Drawing does not pace the pass: frames that arrive between two allowed window frames are all
// taken, and the picture moves once, to the newest, when drawing may again.
TEST(DecodeAhead, ManyFramesInOneDrawIntervalGiveOnePicture) {
    ViewerWithWorkers viewer(40, 2);
    gViewer.windowFrames = WindowFrameTiming{1000, 20, 1000.0 / 60};  // next draw from 1060
    EXPECT_EQ(loadingPassDrawNotBefore(gViewer.windowFrames), 1060);
    startPlaybackAt(shownClip(), 1000);
    gViewer.presentRequested = false;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (gViewer.loadedThrough < 12 && std::chrono::steady_clock::now() < end) {
        playbackTick(shownClip(), 1010);
        std::this_thread::sleep_for(100us);
    }
    ASSERT_GE(gViewer.loadedThrough, 12) << "the pass waited for a draw";
    EXPECT_TRUE(gViewer.loadingPass);
    EXPECT_EQ(gViewer.currentFrame, 0) << "no picture before drawing may";
    EXPECT_FALSE(gViewer.presentRequested);
    EXPECT_EQ(nextFrameDueMs(shownClip(), 1010), 1060) << "the loop sleeps until drawing may";
    playbackTick(shownClip(), 1060);
    EXPECT_TRUE(gViewer.presentRequested);
    EXPECT_EQ(gViewer.currentFrame, gViewer.loadedThrough) << "the newest frame, at once";
}

namespace {

// The frame clocked playback owes at `nowMs`, from its anchor (wrapped by the last tick).
int32_t frameDueNow(double nowMs) {
    const double rate = effectiveRate(gViewer.playbackFps, shownClip().frameStep);
    return gViewer.playStartFrame +
           static_cast<int32_t>(
               std::trunc(std::max(0.0, nowMs - gViewer.playStartTime) * rate / 1000));
}

// Clocked playback from frame 0 at `fps`, the loading pass over, ticked every `stepMs` of the
// test's clock up to `untilMs`; calls `each` after every tick. Playback never waits for the
// workers, and on a loaded machine they may fall behind any pace: a tick whose frame was not
// yet at hand is turned again, once the workers have brought it, so that every frame due is
// shown and what the workers did in the meantime does not hang on the machine's speed.
void playClocked(double fps, double untilMs, double stepMs,
                 const std::function<void(double)>& each = nullptr) {
    gViewer.loadingPass = false;
    gViewer.playbackFps = fps;
    startPlaybackAt(shownClip(), 0);
    for (double now = 0; now < untilMs; now += stepMs) {
        playbackTick(shownClip(), now);
        for (int turn = 0; gViewer.currentFrame != frameDueNow(now); ++turn) {
            const int32_t due = frameDueNow(now);
            ASSERT_LT(turn, 100) << "frame " << due << " is at hand but never shown";
            ASSERT_TRUE(eventually([&] { return frameAtHand(shownClip(), due); }))
                << "frame " << due << " never came at " << now << " ms";
            playbackTick(shownClip(), now);
        }
        if (each) each(now);
    }
}

int decodesOf(FakeDecoder& fake, int frames) {
    int total = 0;
    for (int i = 0; i < frames; ++i) total += fake.calls("f" + std::to_string(i));
    return total;
}

}  // namespace

TEST(DecodeAhead, ASequenceTwiceTheBudgetLoopsWithinTheBudget) {
    ViewerWithWorkers viewer(20, 2);
    shownClip().cache.cacheBudgetBytes = 10 * 8;  // ten 2 x 1 frames
    int32_t last = -1;
    int frames = 0;
    playClocked(50, 1000, 2, [&](double now) {  // 50 frames: two and a half cycles
        uint64_t held = clipDecodePool(shownClip())->heldBytes();
        ASSERT_LE(shownClip().cache.cacheBytes + held, shownClip().cache.cacheBudgetBytes) << now;
        if (gViewer.currentFrame != last) {
            last = gViewer.currentFrame;
            ++frames;
            ASSERT_EQ(nameOf(*getFrame(shownClip(), last)), last);
        }
    });
    EXPECT_EQ(frames, 50) << "every frame in turn";
}

// A slow turn skips frames, and so does a slow worker: the frame on screen stays until the
// frame due is decoded, the main thread never waits for it, and a frame passed over counts as
// dropped once.
TEST(DecodeAhead, PlaybackNeverWaitsForAFrameStillBeingDecoded) {
    ViewerWithWorkers viewer(8, 2);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(getFrame(shownClip(), i)->valid);
    viewer.fake.hold("f3");
    gViewer.loadingPass = false;
    gViewer.playbackFps = 10;  // a frame every 100 ms of the test's clock
    startPlaybackAt(shownClip(), 0);
    playbackTick(shownClip(), 150);
    playbackTick(shownClip(), 250);
    ASSERT_EQ(gViewer.currentFrame, 2);
    ASSERT_TRUE(eventually([&] { return viewer.fake.calls("f3") == 1; }));

    std::atomic<bool> released{false};
    std::promise<void> checked;
    std::thread releaser([&, done = checked.get_future()] {
        done.wait_for(3s);  // only a tick that waited would see the release come first
        released = true;
        viewer.fake.release("f3");
    });
    playbackTick(shownClip(), 350);  // frame 3 due, still on a worker
    playbackTick(shownClip(), 380);
    EXPECT_FALSE(released) << "the tick waited for the worker";
    EXPECT_EQ(gViewer.currentFrame, 2) << "the frame on screen stays";
    EXPECT_EQ(gViewer.playbackHealth.droppedFrames, 0);
    checked.set_value();

    ASSERT_TRUE(eventually([&] { return frameIfReady(shownClip(), 4) != nullptr; }));
    playbackTick(shownClip(), 450);  // frame 4 due and decoded: frame 3 was passed over
    EXPECT_EQ(gViewer.currentFrame, 4);
    EXPECT_EQ(gViewer.playbackHealth.droppedFrames, 1);
    releaser.join();
}

TEST(DecodeAhead, ActivationInTheMiddleOfALoadingPassDropsTheOldResults) {
    ViewerWithWorkers viewer(12, 2, {"f5"});
    double now = 0;
    ASSERT_EQ(runLoadingPass(now, 4).shown.back(), 4);
    // Frame 5 is wished by a turn after the one that took frame 4 (the pass waits for it).
    ASSERT_TRUE(eventually([&] {
        playbackTick(shownClip(), now += 1);
        return viewer.fake.calls("f5") == 1;
    })) << "frame 5 of the old sequence should be on a worker at the switch";
    std::vector<std::string> next = paths(6, 100);  // f100 ... f105
    activateSequence(next);
    viewer.fake.release("f5");
    ASSERT_TRUE(runLoadingPass().ended);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(nameOf(*getFrame(shownClip(), i)), 100 + i) << i;
}

TEST(DecodeAhead, GetFrameOnAFrameInFlightWaitsForIt) {
    ViewerWithWorkers viewer(6, 2);
    viewer.fake.hold("f2");
    readAheadFrames(shownClip(), {2});
    ASSERT_TRUE(eventually([&] { return viewer.fake.calls("f2") == 1; }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(30ms);
        viewer.fake.release("f2");
    });
    const FrameImage* frame = getFrame(shownClip(), 2);
    releaser.join();
    EXPECT_EQ(nameOf(*frame), 2);
    EXPECT_EQ(viewer.fake.calls("f2"), 1);
}

// A worker's failure reaches the main thread with its reason and is told there, once.
TEST(DecodeAhead, FailuresAreRememberedAsInvalid) {
    ViewerWithWorkers viewer(4, 1);
    viewer.fake.script->failing = {"f1"};
    viewer.fake.script->throwing = {"f2"};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(runLoadingPass().ended);
    EXPECT_FALSE(getFrame(shownClip(), 1)->valid);
    EXPECT_FALSE(getFrame(shownClip(), 2)->valid);
    EXPECT_TRUE(getFrame(shownClip(), 3)->valid);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Decode] f1: cannot be decoded\n[Decode] f2: decoder gave up\n");
    EXPECT_EQ(viewer.fake.calls("f1"), 1) << "a failed frame is not decoded again";
    EXPECT_EQ(viewer.fake.calls("f2"), 1);
}

TEST(DecodePool, WorkerCountFollowsTheMachineUnlessTheEnvironmentSaysOtherwise) {
    unsetenv("KINETTO_DECODE_THREADS");
    const int machine = decodeWorkerCount();
    int hardware = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(machine, std::clamp(hardware, 1, 16));
    struct Case {
        const char* value;
        int workers;
    };
    const Case cases[] = {{"3", 3},       {"1", 1},        {"16", 16},
                          {"0", machine}, {"17", machine}, {"many", machine}};
    for (const Case& c : cases) {
        setenv("KINETTO_DECODE_THREADS", c.value, 1);
        EXPECT_EQ(decodeWorkerCount(), c.workers) << c.value;
    }
    unsetenv("KINETTO_DECODE_THREADS");
}

// A value that was no number from 1 to 16 was dropped without a word: the user thought the
// setting took. One line says so; a valid value and an empty one say nothing.
TEST(DecodePool, AnInvalidWorkerCountIsToldOnceAndTheMachinesNumberTaken) {
    unsetenv("KINETTO_DECODE_THREADS");
    const int machine = decodeWorkerCount();
    const struct {
        const char* value;
        int workers;
        bool told;
    } cases[] = {{"4", 4, false},        {"", machine, false},   {"4x", machine, true},
                 {" 4", machine, true},  {"0", machine, true},   {"-3", machine, true},
                 {"016", machine, true}, {"a\nb", machine, true}};
    for (const auto& c : cases) {
        setenv("KINETTO_DECODE_THREADS", c.value, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(decodeWorkerCount(), c.workers) << c.value;
        const std::string told = testing::internal::GetCapturedStderr();
        if (!c.told) {
            EXPECT_EQ(told, "") << c.value;
            continue;
        }
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        EXPECT_EQ(told.rfind("[Decode] KINETTO_DECODE_THREADS=", 0), 0u) << told;
        EXPECT_NE(told.find("default of " + std::to_string(machine) + " decode workers"),
                  std::string::npos)
            << told;
    }
    unsetenv("KINETTO_DECODE_THREADS");
}

// Least recently used, a loop larger than the budget decoded every frame on every cycle: the
// frame evicted was always the one needed soonest. Keeping the frames farthest from the
// playhead's past leaves most of the budget to frames the next cycle shows from memory.
TEST(DecodeAhead, ALoopLargerThanTheBudgetKeepsFramesForTheNextCycle) {
    for (EvictionRule rule : {EvictionRule::LeastRecentlyUsed, EvictionRule::FarthestNextShowing}) {
        const bool farthest = rule == EvictionRule::FarthestNextShowing;
        SCOPED_TRACE(farthest ? "farthest next showing" : "least recently used");
        ViewerWithWorkers viewer(20, 2);
        shownClip().cache.evictionRule = rule;
        shownClip().cache.cacheBudgetBytes = 10 * 8;  // ten 2 x 1 frames
        int afterFirstCycle = 0, shown = 0;
        int32_t last = 0;
        playClocked(50, 1200, 2, [&](double now) {  // three cycles of 400 ms
            if (now == 400) afterFirstCycle = decodesOf(viewer.fake, 20);
            if (gViewer.currentFrame != last) ++shown, last = gViewer.currentFrame;
        });
        ASSERT_EQ(shown, 59) << "every frame in turn, from frame 1";
        const int laterCycles = decodesOf(viewer.fake, 20) - afterFirstCycle;
        if (farthest)
            EXPECT_LE(laterCycles, 2 * (20 - 4)) << "too few frames stayed for the next cycle";
        else
            EXPECT_GE(laterCycles, 2 * 20 - 4) << "least recently used keeps nothing";
    }
}

// Read-ahead that evicts a frame shown before the one it fetches only trades a decode now for
// the same decode later, sooner needed: the wish stops there.
TEST(DecodeAhead, ReadAheadStopsWhereItWouldPushOutAFrameShownSooner) {
    ViewerWithWorkers viewer(10, 1);
    shownClip().nativeWidth = 2;
    shownClip().nativeHeight = 1;
    gViewer.playing = true;
    clearFrameCache(shownClip());
    for (int32_t i : {6, 7, 8}) ASSERT_TRUE(getFrame(shownClip(), i)->valid);
    shownClip().cache.cacheBudgetBytes = 3 * 8;
    const int decodesBefore = decodesOf(viewer.fake, 10);
    followPlaybackOrder(shownClip(), PlaybackOrder{5, gViewer.inFrame, gViewer.outFrame, true});
    readAheadFrames(shownClip(),
                    {5, 6, 7, 8, 9});  // 5 due: 8, shown after it, makes room; 9 finds none
    // Only the wish queues work: 9, left out of it, is never started, whenever the worker runs.
    EXPECT_FALSE(clipDecodePool(shownClip())->isPending(9));
    ASSERT_TRUE(eventually([&] { return frameAtHand(shownClip(), 5); }));
    EXPECT_FALSE(clipDecodePool(shownClip())->isPending(9) ||
                 clipDecodePool(shownClip())->hasStarted(9));
    EXPECT_EQ(viewer.fake.calls("f9"), 0);
    EXPECT_EQ(decodesOf(viewer.fake, 10), decodesBefore + 1);
    std::vector<int32_t> cached;
    for (const auto& entry : shownClip().cache.cacheEntries) cached.push_back(entry.first);
    std::sort(cached.begin(), cached.end());
    EXPECT_EQ(cached, (std::vector<int32_t>{6, 7}));
}

// With decodes slower than the frames fall due, the workers chased the playhead: each frame they
// finished had been passed meanwhile and was thrown away, and nothing was shown from them. A
// frame that a decode begun now brings too late is not started; the first that comes in time is.
TEST(DecodeAhead, ADecodeThatWouldArriveAfterItsFrameIsNotStarted) {
    ViewerWithWorkers viewer(40, 1);
    viewer.fake.script->delay = 300ms;
    activateSequence(paths(40));  // timed afresh: frame 0 is decoded at the new pace
    gViewer.playing = true;
    readAheadFrames(shownClip(), {1});
    ASSERT_TRUE(eventually([&] { return frameAtHand(shownClip(), 1); }));
    ASSERT_GE(clipDecodePool(shownClip())->recentDecodeMs(), 300);
    // At 10 frames a second a 300 ms decode sees three frames fall due: 2 and 3 would come late.
    gViewer.loadingPass = false;
    gViewer.playbackFps = 10;
    startPlaybackAt(shownClip(), 0);
    playbackTick(shownClip(), 150);
    ASSERT_EQ(gViewer.currentFrame, 1);
    // Frame 0 twice (each activation) and frame 1; the worker's next is the first frame in time.
    ASSERT_TRUE(eventually([&] { return decodesOf(viewer.fake, 40) > 3; }));
    EXPECT_EQ(viewer.fake.calls("f2"), 0);
    EXPECT_EQ(viewer.fake.calls("f3"), 0);
}

// The part of the due frame's showing already gone counts: half of it gone, a 150 ms decode at
// 10 frames a second would bring the next frame after its showing ended, as late as the one due.
TEST(DecodeAhead, ADecodeBegunLateInAFramesShowingSkipsOneMore) {
    ViewerWithWorkers viewer(40, 1);
    viewer.fake.script->delay = 150ms;
    activateSequence(paths(40));  // timed afresh: frame 0 is decoded at the new pace
    gViewer.playing = true;
    readAheadFrames(shownClip(), {1});
    ASSERT_TRUE(eventually([&] { return frameAtHand(shownClip(), 1); }));
    ASSERT_GE(clipDecodePool(shownClip())->recentDecodeMs(), 150);
    gViewer.loadingPass = false;
    gViewer.playbackFps = 10;
    startPlaybackAt(shownClip(), 0);
    playbackTick(shownClip(), 150);  // frame 1 shown from 100 to 200, frame 2 to 300
    ASSERT_EQ(gViewer.currentFrame, 1);
    ASSERT_TRUE(eventually([&] { return decodesOf(viewer.fake, 40) > 3; }));
    EXPECT_EQ(viewer.fake.calls("f2"), 0);
}

// A due frame still with the workers used to make the loop poll without a pause, a core taken
// from the workers it waited for. The loop now sleeps until the next frame falls due (or a
// worker's wake); meanwhile the panel's rate falls, and the line is drawn again a few times a
// second, down to 0 after a second without a frame.
TEST(DecodeAhead, AStallSleepsUntilTheNextFrameFallsDueAndTheRateFalls) {
    ViewerWithWorkers viewer(20, 2);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(getFrame(shownClip(), i)->valid);
    for (int i = 3; i < 20; ++i) viewer.fake.hold("f" + std::to_string(i));
    playClocked(10, 260, 10);  // frames 1 and 2 shown at 100 and 200
    ASSERT_EQ(gViewer.currentFrame, 2);
    ASSERT_TRUE(eventually([&] { return viewer.fake.calls("f3") == 1; }));
    gViewer.presentRequested = false;
    playbackTick(shownClip(), 350);  // frame 3 due, on a worker
    EXPECT_EQ(gViewer.currentFrame, 2);
    EXPECT_NEAR(nextFrameDueMs(shownClip(), 355), 400, 0.01) << "the loop would poll";

    int redraws = 0;
    for (double now = 360; now <= 1400; now += 10) {
        gViewer.presentRequested = false;
        playbackTick(shownClip(), now);
        if (gViewer.presentRequested) ++redraws;
    }
    EXPECT_EQ(gViewer.currentFrame, 2);
    EXPECT_GE(redraws, 2);
    EXPECT_LE(redraws, 5) << "a window frame at every tick of a stall";
    EXPECT_EQ(shownFramesPerSecond(gViewer.playbackHealth, 1400), 0);
    EXPECT_EQ(gViewer.playbackHealth.lineDrawnFps, 0) << "the line last drawn reads 0";
}
