#pragma once
// Decoding ahead of need on worker threads. The workers only turn paths into FrameImages with
// the decoder they were given and keep the results here until the main thread takes them; the
// frame cache, the viewer's state and every GL and GUI call stay on the main thread. Every
// member function is called from the main thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "decode/frame_image.h"

// What a worker runs for one frame, decodeFrame's form. It may throw: the pool then hands over an
// invalid frame.
using FrameDecoder = std::function<FrameImage(const std::string& path, const DecodeSettings&)>;

class DecodePool {
public:
    DecodePool(int workerCount, FrameDecoder decoder);
    // Stops the workers, after the decodes in flight finish.
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    int workerCount() const { return static_cast<int>(workers.size()); }

    // Stops the workers: queued work is dropped and each ends once its decode in flight is
    // done. Waits at most `patience` for that; true when every worker has ended. Otherwise
    // they are left to end on their own, still using the pool: it must then never be
    // destroyed, and the process ends without waiting for them (a large frame can take
    // seconds, and quitting must not).
    bool stopWithin(std::chrono::milliseconds patience);

    // Called on a worker each time a frame is finished (to wake the main loop); set it before
    // the first request.
    void setFrameReadyHook(std::function<void()> hook);

    // A new sequence. Queued work and finished frames are dropped; a decode in flight runs on,
    // and its result is thrown away. Never waits.
    void startSequence(std::vector<std::string> paths, const DecodeSettings& settings);

    // The frames wanted next, most urgent first. Replaces the earlier wish: queued frames not
    // wished any more are dropped, and so are finished ones not yet taken. Frames in flight
    // or finished are not decoded again. At most `holdLimit()` frames are queued, in flight or
    // held at once; the rest of the wish is ignored until the next call.
    void readAhead(const std::vector<int32_t>& indices);
    // Two frames a worker; small frames (as the last one finished was) up to
    // setSmallFramesHeldBytes' worth, at most 32.
    int holdLimit() const;
    // Lets the workers hold small frames beyond two a worker, up to `bytes` of them (0, as at the
    // start: never), so that workers decoding a frame in a fraction of a millisecond do not stop
    // every few frames to wait for the main loop to take them.
    void setSmallFramesHeldBytes(uint64_t bytes);

    // The finished frame for `index`, moved out of the pool; nothing when it is not finished.
    std::optional<FrameImage> takeReady(int32_t index);
    // The frame for `index` now: a finished one, or the one queued (it goes first) or in flight
    // once a worker finishes it, so a frame is never decoded twice; otherwise it is decoded on
    // the calling thread. Nothing only when `index` is outside the sequence.
    std::optional<FrameImage> obtain(int32_t index);
    // Whether `index` is queued or in flight.
    bool isPending(int32_t index) const;
    // Whether a worker has begun `index` (in flight) or finished it, not yet taken.
    bool hasStarted(int32_t index) const;
    // Whether `index` is finished and not yet taken.
    bool isFinished(int32_t index) const;
    // How long a decode of this sequence has taken lately, wall time from its start to its end
    // (a running average, the latest weighing a quarter): what a frame asked for now waits at
    // least. 0 before the first.
    double recentDecodeMs() const;

    // Bytes of finished frames not yet taken: they count against the cache's budget.
    uint64_t heldBytes() const;

    // Asks every worker to give the memory its decodes freed back to the system once it has
    // nothing to decode (releaseThisThreadsFreedMemory): at the end of a burst of decoding, the
    // loading pass, each keeps its largest decode's scratch otherwise. Never waits.
    void releaseFreedMemoryWhenIdle();

private:
    void workerLoop();
    FrameImage decodeGuarded(const std::string& path, const DecodeSettings& settings) const;
    void noteDecodeTime(std::chrono::steady_clock::duration took);  // with the lock held
    size_t occupied() const;  // queued + in flight + held, with the lock held
    int holdLimitLocked() const;

    const FrameDecoder decoder;
    std::function<void()> frameReadyHook;

    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable frameFinished;
    bool stopping = false;
    int decoding = 0;  // workers inside the decoder now, whatever sequence it is for
    uint64_t generation = 0;
    std::vector<std::string> paths;
    DecodeSettings settings;
    std::deque<int32_t> queue;
    std::set<int32_t> inFlight;
    std::map<int32_t, FrameImage> finished;
    uint64_t finishedBytes = 0;
    uint64_t lastFrameBytes = 0;  // of the last frame finished for this sequence; 0: none yet
    uint64_t smallFramesHeldBytes = 0;
    double decodeMsAverage = 0;
    uint64_t memoryReleasesAsked = 0;  // each worker counts the ones it has carried out

    std::vector<std::thread> workers;
};

// `decoder` on the path; any exception (out of memory on a huge frame, a decoder's own
// failure) becomes an invalid frame with the exception's text as its failure, which the cache
// then remembers like any failed decode.
FrameImage decodeCatchingFailures(const FrameDecoder& decoder, const std::string& path,
                                  const DecodeSettings& settings);

// Decode workers for this machine: one per hardware thread, at least 1, at most 16; the
// environment variable KINETTO_DECODE_THREADS (1 to 16) overrides it. Any other value (empty
// is none) gives one warning line on standard error and the machine's number.
int decodeWorkerCount();
