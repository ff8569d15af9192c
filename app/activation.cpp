#include "app/activation.h"

#include <algorithm>

#include "app/compare.h"
#include "app/frames.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/window.h"

namespace {

// Activation resets the transport and view; colours, channel view, LOOP/ONCE, the chosen rate,
// the load size and the frame step belong to the user and survive.
void resetTransportForNewSequence(int32_t frameCount) {
    ViewerState& v = gViewer;
    v.currentFrame = 0;
    v.inFrame = 0;
    v.outFrame = frameCount - 1;
    v.playing = false;
    v.zoom = 1.0f;
    v.panX = 0;
    v.panY = 0;
    v.presentRequested = false;
    v.loadingPass = true;
    v.lastShownFrame = -1;
    v.loadedThrough = 0;  // frame 0 is decoded with the activation
}

uint64_t nextClipSerial() {
    static uint64_t serial = 0;
    return ++serial;
}

// The load settings belong to the list that is activated with them, so they are stored only
// when a list is: a turned-down Accept must not relabel or retime the sequence still open.
void activateWithSettings(const std::vector<std::string>& frames, const OpenOptions& options,
                          int step) {
    Clip& clip = shownClip();
    clip.sizeFactor = std::max(options.sizeDivisor, 1);
    clip.frameStep = std::max(step, 1);
    clip.cache.cacheKeepsFloat = options.floatPixels;
    activateSequence(frames);
    clip.openedWith = options;
    if (options.sequence) watchRunForNewFiles(clip.runWatch, options.path);
}

}  // namespace

void loadClip(Clip& clip, const std::vector<std::string>& paths, int32_t sizeFactor,
              int32_t frameStep, bool keepFloat) {
    // Copied first: emptying the old list must not empty the new one if a caller passes it.
    std::vector<std::string> newPaths = paths;
    clip.framePaths.clear();
    clearFrameCache(clip);
    followPlaybackOrder(clip, std::nullopt);

    clip.serial = nextClipSerial();
    clip.frameCount = static_cast<int32_t>(newPaths.size());
    clip.sizeFactor = std::max(sizeFactor, 1);
    clip.frameStep = std::max(frameStep, 1);
    clip.nativeWidth = 0;
    clip.nativeHeight = 0;
    clip.nativeFormat = PixelFormat::Rgba8;
    clip.framePaths = std::move(newPaths);
    FrameCache& cache = clip.cache;
    // A new activation tells failures afresh, also of the same files opened again; a loop
    // coming round or an evicted frame decoded again does not.
    cache.reportedFailures.clear();
    cache.failedFrames.assign(clip.framePaths.size(), false);
    ++cache.failedFramesChanges;
    clip.frameGapsAfter = frameGapsAfter(clip.framePaths, clip.frameStep);
    // Set again by the caller that knows how the list was chosen; others cannot be reloaded.
    clip.openedWith = OpenOptions{};
    clip.framesToRecheck.clear();
    stopWatchingRun(clip.runWatch);
    cache.cacheSizeFactor = clip.sizeFactor;
    cache.cacheKeepsFloat = keepFloat;
    // Each file shows its own first layer until L chooses one from frame 0's.
    cache.cacheLayer.clear();
    clip.layers = clip.framePaths.empty() ? ImageLayers{} : probeImageLayers(clip.framePaths[0]);
    clip.layerShown = clip.layers.shownFirst;
    gViewer.cacheBudgetBytes = viewerCacheBudget();
    // Two clips open share the budget; one has it whole.
    cache.cacheBudgetBytes = clipBudgetShare(gViewer.cacheBudgetBytes, openClipCount(gViewer));
    shareCacheBudget(gViewer);
    // Work for the old sequence is dropped; whatever is still being decoded for it is thrown
    // away when it finishes, without waiting for it here.
    restartDecoding(clip);
    rematchCompareFrames(gViewer);
    // Frame 0 evicts nothing (the cache is empty); only a frame beyond the whole budget is
    // refused, as on any miss.
    if (clip.framePaths.empty()) return;
    primeFrame(cache, 0, clip.framePaths[0]);
    takeReferenceSize(clip, getFrame(clip, 0));
}

void activateSequence(const std::vector<std::string>& paths) {
    Clip& clip = shownClip();
    // A colour configuration's views take the files' own values: the 8-bit curve would mean
    // nothing there.
    const bool keepFloat = clip.cache.cacheKeepsFloat || colourConfigInUse(gViewer.colour.config);
    loadClip(clip, paths, clip.sizeFactor, clip.frameStep, keepFloat);
    chooseInputSpace(clip);
    showColourChoice();
    resetTransportForNewSequence(clip.frameCount);
    onSequenceActivated(clip);
    updateWindowTitle(clip);
}

PathProblem openSequence(const OpenOptions& options) {
    // The directory may have changed since the dialog counted it; this scan is the one used.
    std::vector<std::string> range = openedFrameRange(options);
    if (range.empty()) return PathProblem::folderUnreadable;
    activateWithSettings(range, options, options.step);
    return PathProblem::none;
}

PathProblem openSingle(const OpenOptions& options) {
    if (!isSupportedSingleFile(options.path)) return PathProblem::notAnImageType;
    if (!openableAsSingleFile(options.path)) return PathProblem::notReadable;
    activateWithSettings({options.path}, options, 1);
    return PathProblem::none;
}
