#include "app/transport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "app/compare.h"
#include "app/frames.h"
#include "app/presentation.h"
#include "app/viewer_state.h"
#include "app/viewer_window.h"
#include "app/window.h"
#include "platform/platform.h"
#include "render/render.h"
#include "sequence/sequence.h"

namespace {

constexpr double rateAfterLoadingPass = 30;
constexpr size_t titleBufferBytes = 512;  // the title is cut to 511 bytes
constexpr size_t suffixBufferBytes = 64;
const char* const frameNumberMark = "####";

// Whole frames due after `elapsedMs` at `rate` frames per second, truncated toward zero.
// Kept in double precision so a far-off anchor cannot overflow a frame number.
double framesElapsed(double elapsedMs, double rate) {
    return std::trunc(elapsedMs * rate / 1000.0);
}

// Frame periods since the anchor at `nowMs`, with the part of the one under way; none before
// the anchor's time.
double periodsSinceAnchor(const ViewerState& v, double nowMs, double rate) {
    return std::max(0.0, nowMs - v.playStartTime) * rate / 1000.0;
}

// The frame the clock has due at `nowMs`, counted on from the anchor without wrapping: the
// anchor's frame until a whole period has passed (and before the anchor's time), then one more
// at each period.
double unwrappedFrameDue(const ViewerState& v, double nowMs, double rate) {
    return v.playStartFrame + std::trunc(periodsSinceAnchor(v, nowMs, rate));
}

// The order playback shows the clip's frames in from `next` on, for eviction and read-ahead.
PlaybackOrder playbackOrderFrom(int32_t next) {
    return PlaybackOrder{next, gViewer.inFrame, gViewer.outFrame, gViewer.loopPlayback,
                         gViewer.currentFrame};
}

std::string fileNameOf(const std::string& path) {
    return std::filesystem::u8path(path).filename().u8string();
}

// The extension starts at the last dot, unless the name is dots only or its only dot leads.
size_t extensionStart(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name.size();
    if (name.find_first_not_of('.') == std::string::npos) return name.size();
    return dot;
}

std::string titleSuffix(int32_t sizeFactor, int32_t frameStep) {
    char suffix[suffixBufferBytes] = {};
    double size = 1.0 / sizeFactor;
    if (sizeFactor > 1 && frameStep > 1)
        std::snprintf(suffix, sizeof suffix, " (size%g / step%d)", size, frameStep);
    else if (sizeFactor > 1)
        std::snprintf(suffix, sizeof suffix, " (size%g)", size);
    else if (frameStep > 1)
        std::snprintf(suffix, sizeof suffix, " (step%d)", frameStep);
    return suffix;
}

void finishLoadingPass(Clip& clip, double nowMs) {
    ViewerState& v = gViewer;
    v.playbackFps = rateAfterLoadingPass;
    int32_t target = v.loopPlayback ? v.inFrame : v.outFrame;
    v.loadingPass = false;
    v.playStartTime = nowMs;
    v.playStartFrame = target;
    v.currentFrame = target;
    v.lastShownFrame = -1;
    resetPlaybackHealth(v.playbackHealth, nowMs);
    getFrame(clip, target);
    updateWindowTitle(clip);
    presentFrame();
    v.lastShownFrame = target;
    if (!v.loopPlayback) stopPlayback(clip);
    // The decode workers' arenas keep what the decoders freed (file bytes, scratch rows, a whole
    // frame's scratch at their ends); the frames themselves are in the cache. Given back once
    // here, not on every frame: the arenas' insides now, their ends by each worker once idle.
    releaseFreedMemory();
    releaseDecodeWorkersFreedMemory(clip);
}

// How far ahead of the playhead the decode workers are asked to go.
constexpr int32_t readAheadDepth = 32;

// Frames whose showing is over before a decode begun now ends, at `rate` frames a second, the
// frame due now among them, `periodsSinceDue` of its period gone already; at most `frameCount`:
// such a frame arrives after its time and is passed over, its decode a worker's time lost to a
// frame that could have been shown. The part of the period gone counts: a 90 ms decode at 10
// frames a second, begun 50 ms into the due frame's showing, would bring that frame after its
// showing ended; the next one it brings in time. Before the workers have timed a decode, none.
int32_t framesPassedWhileDecoding(double decodeMs, double rate, int32_t frameCount,
                                  double periodsSinceDue) {
    if (!(decodeMs > 0) || !(rate > 0)) return 0;
    return static_cast<int32_t>(std::min(std::floor(decodeMs * rate / 1000.0 + periodsSinceDue),
                                         static_cast<double>(frameCount)));
}

// Whether the loading pass's next frame is still with the decode workers.
bool loadingPassWaitsForWorkers(const Clip& clip) {
    const ViewerState& v = gViewer;
    int32_t next = v.loadedThrough + 1;
    return next <= v.outFrame && frameBeingDecoded(clip, next);
}

// A frame decoded by the pass but not shown yet: the picture is behind the progress.
bool loadingPassPictureBehind() { return gViewer.loadedThrough > gViewer.currentFrame; }

// The loading pass takes the frames in order as fast as they are decoded: every frame the
// workers have finished, in one turn, and shows the newest when drawing may. Drawing every
// frame would pace the pass at the speed of drawing, which on a software rasteriser is slower
// than decoding. Without workers each turn decodes one frame itself.
void loadingPassTick(Clip& clip, double nowMs) {
    ViewerState& v = gViewer;
    const std::vector<int32_t> next =
        framesAfter(v.loadedThrough, v.inFrame, v.outFrame, false, readAheadDepth);
    if (!next.empty()) followPlaybackOrder(clip, playbackOrderFrom(next.front()));
    readAheadFrames(clip, next);
    readAheadMatchedFrames(next);
    const int32_t mostPerTurn = clipDecodePool(clip) ? v.outFrame : 1;
    for (int32_t taken = 0; taken < mostPerTurn && v.loadedThrough < v.outFrame; ++taken) {
        const FrameImage* frame = frameIfReady(clip, v.loadedThrough + 1);
        if (!frame) break;
        // A sequence whose frame 0 did not decode takes its window and scale from the first
        // frame that does, here as it comes, so the rest does not play at the Open dialog's size.
        adoptReferenceFrame(clip, frame);
        ++v.loadedThrough;
    }
    if (v.loadedThrough >= v.outFrame) {
        finishLoadingPass(clip, nowMs);
        return;
    }
    if (loadingPassPictureBehind() && nowMs >= loadingPassDrawNotBefore(v.windowFrames)) {
        seekTo(clip, v.loadedThrough);
        v.lastShownFrame = v.loadedThrough;
        presentFrame();
    }
}

// How many steps the playhead must take from the frame on screen to the one due at `nowMs`,
// counted on the anchor before the tick wraps it, so that a wrap from Out to In is one step and
// a stall of several cycles counts every period. Under ONCE nothing lies beyond Out.
double stepsToFrameDue(double nowMs, double rate) {
    const ViewerState& v = gViewer;
    double due = unwrappedFrameDue(v, nowMs, rate);
    if (!v.loopPlayback) due = std::min(due, static_cast<double>(v.outFrame));
    return due - v.currentFrame;
}

// The frame due at `nowMs`, wrapping the anchor under LOOP. A slow turn skips frames rather
// than slowing the sequence down.
int32_t frameDueAt(double nowMs, double rate) {
    ViewerState& v = gViewer;
    double due = unwrappedFrameDue(v, nowMs, rate);
    if (due <= v.outFrame) return static_cast<int32_t>(due);
    if (!v.loopPlayback) return v.outFrame;
    // The anchor moves by exactly one cycle of the play range, so the overshoot carries over.
    v.playStartFrame = v.inFrame;
    v.playStartTime += (v.outFrame - v.inFrame + 1) * 1000.0 / rate;
    due = v.inFrame + framesElapsed(nowMs - v.playStartTime, rate);
    if (due > v.outFrame || due < v.inFrame) {
        // More than a whole cycle behind (or anchored before the range): restart, don't race.
        v.playStartTime = nowMs;
        return v.inFrame;
    }
    return static_cast<int32_t>(due);
}

void clockedTick(Clip& clip, double nowMs) {
    ViewerState& v = gViewer;
    const double rate = effectiveRate(v.playbackFps, clip.frameStep);
    const double steps = stepsToFrameDue(nowMs, rate);
    int32_t due = frameDueAt(nowMs, rate);
    // Frames that do not all fit in memory are decoded just ahead of the playhead, from the
    // first that a decode begun now still brings in time.
    const double periods = periodsSinceAnchor(v, nowMs, rate);
    const int32_t late = framesPassedWhileDecoding(recentDecodeMs(clip), rate, clip.frameCount,
                                                   periods - std::trunc(periods));
    std::vector<int32_t> wanted = {due};
    for (int32_t next :
         framesAfter(due, v.inFrame, v.outFrame, v.loopPlayback, late + readAheadDepth))
        wanted.push_back(next);
    followPlaybackOrder(clip, playbackOrderFrom(due));
    readAheadFrames(clip, wanted, static_cast<size_t>(late));
    readAheadMatchedFrames(wanted, static_cast<size_t>(late));
    // A due frame the workers have not finished is not waited for: the frame on screen stays,
    // and the due one is passed over if the next comes due first. The turn never stalls.
    const bool moving = due != v.currentFrame;
    const bool dueFrameReady = moving && frameIfReady(clip, due) != nullptr;
    // Each step past the first passed over a frame whose time came while another was shown,
    // also when a stall of whole cycles lands on the frame on screen. They are counted when
    // the playhead lands, so a frame waited for over several turns counts once. A loop of one
    // frame shows its frame at every step and drops none.
    const bool loopOfOneFrame = v.loopPlayback && v.inFrame >= v.outFrame;
    if (steps > 1 && !loopOfOneFrame && (!moving || dueFrameReady))
        noteFramesDropped(v.playbackHealth, static_cast<int64_t>(steps) - 1);
    if (dueFrameReady) {
        v.currentFrame = due;
        if (due != v.lastShownFrame) {
            updateWindowTitle(clip);
            v.lastShownFrame = v.currentFrame;
        }
        presentFrame();
        noteFrameShown(v.playbackHealth, nowMs);
    } else if (v.currentFrame != v.lastShownFrame) {
        updateWindowTitle(clip);
        v.lastShownFrame = v.currentFrame;
    }
    // While no frame arrives the panel's rate falls towards 0; only a window frame shows it,
    // and nothing else on screen asks for one.
    if (!dueFrameReady && healthLineNeedsRedraw(v.playbackHealth, nowMs)) presentFrame();
    if (v.currentFrame == v.outFrame && !v.loopPlayback) stopPlayback(clip);
}

}  // namespace

std::vector<int32_t> framesAfter(int32_t frame, int32_t inFrame, int32_t outFrame, bool loop,
                                 int32_t limit) {
    std::vector<int32_t> order;
    int32_t next = frame + 1;
    while (static_cast<int32_t>(order.size()) < limit) {
        if (next > outFrame) {
            if (!loop || inFrame > outFrame) break;
            next = inFrame;
        }
        if (next == frame) break;  // a whole cycle
        order.push_back(next++);
    }
    return order;
}

double clockMs() {
    auto ns = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count()) /
           1000000.0;
}

void seekTo(const Clip& clip, int32_t index) {
    if (clip.frameCount == 0) return;
    gViewer.currentFrame = std::min(std::max(index, 0), clip.frameCount - 1);
    if (!gViewer.playing) updateWindowTitle(clip);
}

void seekKeepingPlayback(const Clip& clip, int32_t index) {
    seekTo(clip, index);
    if (gViewer.playing) reanchorPlaybackAt(clockMs());
    presentFrame();
}

void stopAndSeek(Clip& clip, int32_t index) {
    stopPlayback(clip);
    seekTo(clip, index);
    presentFrame();
}

void setInFrame(const Clip& clip, int32_t index) {
    if (clip.frameCount == 0) return;
    gViewer.inFrame = std::min(std::max(index, 0), gViewer.outFrame);
    if (gViewer.currentFrame < gViewer.inFrame) seekKeepingPlayback(clip, gViewer.inFrame);
}

void setOutFrame(const Clip& clip, int32_t index) {
    if (clip.frameCount == 0) return;
    gViewer.outFrame = std::max(std::min(index, clip.frameCount - 1), gViewer.inFrame);
    if (gViewer.currentFrame > gViewer.outFrame) seekKeepingPlayback(clip, gViewer.outFrame);
}

void startPlayback(Clip& clip) { startPlaybackAt(clip, clockMs()); }

void togglePlayback(Clip& clip) {
    if (gViewer.playing)
        stopPlayback(clip);
    else
        startPlayback(clip);
}

void startPlaybackAt(Clip& clip, double nowMs) {
    if (clip.frameCount == 0) return;
    if (gViewer.currentFrame >= gViewer.outFrame) seekTo(clip, gViewer.inFrame);
    gViewer.playStartFrame = gViewer.currentFrame;
    gViewer.playStartTime = nowMs;
    gViewer.lastShownFrame = -1;
    gViewer.playing = true;
    resetPlaybackHealth(gViewer.playbackHealth, nowMs);
    updateWindowTitle(clip);
}

void stopPlayback(Clip& clip) {
    gViewer.playing = false;
    // Stopped, the user steps and scrubs back and forth over what was just shown: recency is
    // the better guess then, and the playback order comes back with the next read-ahead.
    followPlaybackOrder(clip, std::nullopt);
    updateWindowTitle(clip);
}

void setPlaybackRate(double fps, double nowMs) {
    if (fps == gViewer.playbackFps) return;
    gViewer.playbackFps = fps;
    if (gViewer.playing) reanchorPlaybackAt(nowMs);
}

double loadingPassDrawNotBefore(const WindowFrameTiming& timing) {
    constexpr double drawShare = 0.25;  // of the time, at most
    const double cost = std::max(timing.lastCostMs, 0.0);
    const double idleAfter = cost * (1.0 - drawShare) / drawShare;
    return timing.lastEndMs + std::max(timing.displayIntervalMs - cost, idleAfter);
}

void reanchorPlaybackAt(double nowMs) {
    gViewer.playStartFrame = gViewer.currentFrame;
    gViewer.playStartTime = nowMs;
    resetPlaybackHealth(gViewer.playbackHealth, nowMs);
}

double effectiveRate(double playbackFps, int32_t frameStep) {
    return frameStep > 1 ? playbackFps / frameStep : playbackFps;
}

void playbackTick(Clip& clip, double nowMs) {
    if (!gViewer.playing || clip.frameCount == 0) return;
    if (gViewer.loadingPass)
        loadingPassTick(clip, nowMs);
    else
        clockedTick(clip, nowMs);
}

double nextFrameDueMs(const Clip& clip, double nowMs) {
    const ViewerState& v = gViewer;
    constexpr double never = std::numeric_limits<double>::infinity();
    if (!v.playing || clip.frameCount == 0) return never;
    // The loading pass takes each frame as the workers finish it (the worker that finishes one
    // wakes the loop) and shows the newest when drawing may.
    if (v.loadingPass) {
        if (loadingPassPictureBehind())
            return std::max(nowMs, loadingPassDrawNotBefore(v.windowFrames));
        return loadingPassWaitsForWorkers(clip) ? never : nowMs;
    }
    if (v.inFrame >= v.outFrame && v.currentFrame == v.inFrame) return never;
    double rate = effectiveRate(v.playbackFps, clip.frameStep);
    if (!(rate > 0)) return never;
    // The tick's frame number steps at whole periods after the anchor, wraps included; a frame
    // already due (a slow turn, a playhead moved while playing) is due now, unless the workers
    // have yet to bring it: then it can be shown only once one of them finishes, and its wake
    // ends the wait, or once the next frame falls due. Turning the loop meanwhile took a core
    // from them.
    const double due = unwrappedFrameDue(v, nowMs, rate);
    if (due != v.currentFrame && (due > v.outFrame || frameAtHand(clip, static_cast<int32_t>(due))))
        return nowMs;
    const double steps = due - v.playStartFrame;
    // A microsecond late, so that the tick's own rounding already counts the new period.
    constexpr double roundingMarginMs = 0.001;
    return v.playStartTime + (steps + 1) * 1000.0 / rate + roundingMarginMs;
}

void updateWindowTitle(const Clip& clip) {
    // While the Open dialog is up its own title stands, even as the sequence behind it plays
    // or is moved by keys; activation clears the dialog before it rebuilds the title.
    if (!gViewer.window || gViewer.openDialogActive) return;
    const ViewerState& v = gViewer;
    const std::string& path = clipFramePath(clip, v.currentFrame);
    std::string title =
        windowTitleText(clip.frameCount, path, v.playing, clip.sizeFactor, clip.frameStep);
    v.window->setTitle(title);
}

std::string titleDisplayName(const std::string& framePath, bool playing) {
    std::string name = fileNameOf(framePath);
    if (!playing) return name;
    const size_t extension = extensionStart(name);
    // The number with its sign: a pre-roll frame (s.-0005) names the same run as s.0005.
    const size_t digits = frameNumberStart(std::string_view(name).substr(0, extension));
    if (digits == extension) return name;
    return name.substr(0, digits) + frameNumberMark + name.substr(extension);
}

std::string windowTitleText(int32_t frameCount, const std::string& framePath, bool playing,
                            int32_t sizeFactor, int32_t frameStep) {
    if (frameCount == 0) return "Kinetto";
    std::string title = "Kinetto \u2014 " + titleDisplayName(framePath, playing) + " / " +
                        std::to_string(frameCount) + "f" + titleSuffix(sizeFactor, frameStep);
    return truncateUtf8(std::move(title), titleBufferBytes - 1);
}

std::string truncateUtf8(std::string text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    text.resize(maxBytes);
    // Step back over continuation bytes to the lead byte of the last character.
    size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80 &&
           text.size() - lead < 3)
        --lead;
    if (lead == 0) return text;
    unsigned char first = static_cast<unsigned char>(text[lead - 1]);
    size_t length = first < 0x80    ? 1
                    : first >= 0xF0 ? 4
                    : first >= 0xE0 ? 3
                    : first >= 0xC0 ? 2
                                    : 1;
    if (text.size() - (lead - 1) < length) text.resize(lead - 1);
    return text;
}
