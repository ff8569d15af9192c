#include "cache/decode_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "platform/printable_text.h"

namespace {

uint64_t frameBytes(const FrameImage& frame) { return frameByteSize(frame); }

// Never throws: it runs in the handlers that keep exceptions off the workers.
FrameImage failedDecode(const char* reason) noexcept {
    FrameImage frame;
    try {
        frame.failure = reason;
    } catch (...) {  // not even room for the words: the frame is invalid all the same
    }
    return frame;
}

// "1" to "16" as written, nothing else: "4x" or " 4" is a mistake to tell, not a 4.
std::optional<int> workerCountFrom(const std::string& text) {
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int n = std::stoi(text);
    if (n < 1 || n > 16) return std::nullopt;
    return n;
}

}  // namespace

int decodeWorkerCount() {
    // One per hardware thread, the main thread's included: the main thread sleeps in the event
    // wait between frames, and a worker fewer left that share of the machine idle through the
    // loading pass.
    const int machine = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 16);
    const std::optional<std::string> chosen = environmentValue("KINETTO_DECODE_THREADS");
    if (!chosen || chosen->empty()) return machine;
    if (const std::optional<int> n = workerCountFrom(*chosen)) return *n;
    // Said once, at start-up: a value that silently did nothing was a setting that seemed
    // to work. On one line, whatever the value holds.
    const std::string shown = printableText(*chosen);
    std::fprintf(stderr,
                 "[Decode] KINETTO_DECODE_THREADS=%s is not a number from 1 to 16: using the "
                 "default of %d decode workers\n",
                 shown.c_str(), machine);
    return machine;
}

DecodePool::DecodePool(int workerCount, FrameDecoder decodeOne) : decoder(std::move(decodeOne)) {
    for (int i = 0; i < std::max(workerCount, 1); ++i)
        workers.emplace_back([this] { workerLoop(); });
}

DecodePool::~DecodePool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        queue.clear();
    }
    workAvailable.notify_all();
    for (std::thread& worker : workers) worker.join();
}

bool DecodePool::stopWithin(std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> lock(mutex);
    stopping = true;
    queue.clear();
    workAvailable.notify_all();
    const bool idle = frameFinished.wait_for(lock, patience, [&] { return decoding == 0; });
    lock.unlock();
    for (std::thread& worker : workers) {
        if (idle)
            worker.join();
        else
            worker.detach();
    }
    workers.clear();
    return idle;
}

void DecodePool::setFrameReadyHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex);
    frameReadyHook = std::move(hook);
}

void DecodePool::startSequence(std::vector<std::string> newPaths,
                               const DecodeSettings& newSettings) {
    std::lock_guard<std::mutex> lock(mutex);
    ++generation;  // what is in flight now belongs to the old sequence
    paths = std::move(newPaths);
    settings = newSettings;
    queue.clear();
    inFlight.clear();
    finished.clear();
    finishedBytes = 0;
    lastFrameBytes = 0;
    decodeMsAverage = 0;  // another sequence may decode at another pace
}

size_t DecodePool::occupied() const { return queue.size() + inFlight.size() + finished.size(); }

int DecodePool::holdLimit() const {
    std::lock_guard<std::mutex> lock(mutex);
    return holdLimitLocked();
}

void DecodePool::setSmallFramesHeldBytes(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    smallFramesHeldBytes = bytes;
}

int DecodePool::holdLimitLocked() const {
    // Frames of 64 x 64 decode in a tenth of a millisecond: held four at a time, the workers
    // waited for the main loop after every few, and a pass of them took twice its decoding.
    constexpr int mostHeld = 32;
    const int least = 2 * workerCount();
    if (lastFrameBytes == 0 || smallFramesHeldBytes == 0) return least;
    const uint64_t fit = smallFramesHeldBytes / lastFrameBytes;
    return static_cast<int>(std::clamp<uint64_t>(fit, static_cast<uint64_t>(least),
                                                 static_cast<uint64_t>(std::max(least, mostHeld))));
}

void DecodePool::readAhead(const std::vector<int32_t>& indices) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::set<int32_t> wished(indices.begin(), indices.end());
        queue.clear();
        for (auto it = finished.begin(); it != finished.end();) {
            if (wished.count(it->first)) {
                ++it;
                continue;
            }
            finishedBytes -= frameBytes(it->second);
            it = finished.erase(it);
        }
        // The first frame wished is the one needed now: it is taken on even when the frames
        // held and in flight fill the limit, or a wish that starts behind them (a seek back)
        // would wait for ever.
        const size_t limit = static_cast<size_t>(holdLimitLocked());
        for (int32_t index : indices) {
            if (occupied() >= limit && index != indices.front()) break;
            bool skip = index < 0 || static_cast<size_t>(index) >= paths.size() ||
                        inFlight.count(index) || finished.count(index) ||
                        std::find(queue.begin(), queue.end(), index) != queue.end();
            if (!skip) queue.push_back(index);
        }
    }
    workAvailable.notify_all();
}

std::optional<FrameImage> DecodePool::takeReady(int32_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = finished.find(index);
    if (found == finished.end()) return std::nullopt;
    FrameImage frame = std::move(found->second);
    finishedBytes -= frameBytes(frame);
    finished.erase(found);
    return frame;
}

std::optional<FrameImage> DecodePool::obtain(int32_t index) {
    std::unique_lock<std::mutex> lock(mutex);
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) return std::nullopt;
    auto queued = std::find(queue.begin(), queue.end(), index);
    if (queued != queue.end()) {
        queue.erase(queued);
        queue.push_front(index);
        workAvailable.notify_one();
    }
    const uint64_t wanted = generation;
    frameFinished.wait(lock, [&] {
        return generation != wanted || finished.count(index) ||
               (!inFlight.count(index) &&
                std::find(queue.begin(), queue.end(), index) == queue.end());
    });
    auto found = finished.find(index);
    if (generation == wanted && found != finished.end()) {
        FrameImage frame = std::move(found->second);
        finishedBytes -= frameBytes(frame);
        finished.erase(found);
        return frame;
    }
    // Nobody is on it: decode here, marked as in flight so no worker starts it meanwhile.
    inFlight.insert(index);
    const std::string path = paths[static_cast<size_t>(index)];
    const DecodeSettings asked = settings;
    const uint64_t ownGeneration = generation;
    lock.unlock();
    const auto began = std::chrono::steady_clock::now();
    FrameImage frame = decodeGuarded(path, asked);
    const auto took = std::chrono::steady_clock::now() - began;
    lock.lock();
    if (ownGeneration == generation) {
        noteDecodeTime(took);
        inFlight.erase(index);
    }
    return frame;
}

bool DecodePool::isPending(int32_t index) const {
    std::lock_guard<std::mutex> lock(mutex);
    return inFlight.count(index) || std::find(queue.begin(), queue.end(), index) != queue.end();
}

bool DecodePool::hasStarted(int32_t index) const {
    std::lock_guard<std::mutex> lock(mutex);
    return inFlight.count(index) || finished.count(index);
}

bool DecodePool::isFinished(int32_t index) const {
    std::lock_guard<std::mutex> lock(mutex);
    return finished.count(index) > 0;
}

double DecodePool::recentDecodeMs() const {
    std::lock_guard<std::mutex> lock(mutex);
    return decodeMsAverage;
}

void DecodePool::noteDecodeTime(std::chrono::steady_clock::duration took) {
    const double ms = std::chrono::duration<double, std::milli>(took).count();
    // A running average: one slow file (a cold disk, a busy moment) moves it only a quarter.
    decodeMsAverage = decodeMsAverage == 0 ? ms : 0.75 * decodeMsAverage + 0.25 * ms;
}

uint64_t DecodePool::heldBytes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return finishedBytes;
}

FrameImage DecodePool::decodeGuarded(const std::string& path, const DecodeSettings& asked) const {
    return decodeCatchingFailures(decoder, path, asked);
}

FrameImage decodeCatchingFailures(const FrameDecoder& decoder, const std::string& path,
                                  const DecodeSettings& settings) {
    // Out of memory, or a decoder's own failure: an invalid frame saying which.
    try {
        return decoder(path, settings);
    } catch (const std::bad_alloc&) {
        return failedDecode("out of memory");
    } catch (const std::length_error&) {  // a container asked for more than it can ever hold
        return failedDecode("out of memory");
    } catch (const std::exception& error) {
        return failedDecode(error.what());
    } catch (...) {
        return failedDecode("the decoder failed");
    }
}

void DecodePool::releaseFreedMemoryWhenIdle() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++memoryReleasesAsked;
    }
    workAvailable.notify_all();
}

void DecodePool::workerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    uint64_t memoryReleasesDone = 0;
    for (;;) {
        workAvailable.wait(lock, [&] {
            return stopping || !queue.empty() || memoryReleasesDone != memoryReleasesAsked;
        });
        if (stopping) return;
        if (queue.empty()) {  // idle, and asked to give back what its decodes freed
            memoryReleasesDone = memoryReleasesAsked;
            lock.unlock();
            releaseThisThreadsFreedMemory();
            lock.lock();
            continue;
        }
        const int32_t index = queue.front();
        queue.pop_front();
        inFlight.insert(index);
        const uint64_t jobGeneration = generation;
        const std::string path = paths[static_cast<size_t>(index)];
        const DecodeSettings asked = settings;

        ++decoding;
        lock.unlock();
        const auto began = std::chrono::steady_clock::now();
        FrameImage frame = decodeGuarded(path, asked);
        const auto took = std::chrono::steady_clock::now() - began;
        lock.lock();
        --decoding;
        if (jobGeneration == generation) noteDecodeTime(took);
        if (stopping) {
            // Nobody takes the frame any more, and the loop the hook would wake may be gone.
            frameFinished.notify_all();
            return;
        }

        if (jobGeneration == generation) {
            inFlight.erase(index);
            lastFrameBytes = frameBytes(frame);
            finishedBytes += lastFrameBytes;
            finished[index] = std::move(frame);
        }
        std::function<void()> hook = frameReadyHook;
        frameFinished.notify_all();
        if (hook) {
            lock.unlock();
            hook();
            lock.lock();
        }
    }
}
