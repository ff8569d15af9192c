#include "app/activation.h"

#include <algorithm>

#include "app/frames.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/window.h"

namespace {

// Activation resets the sequence, transport and view; colours, channel view, LOOP/ONCE, the
// chosen rate, the load size and the frame step belong to the user and survive.
void resetForNewSequence(int32_t frameCount) {
    ViewerState& v = gViewer;
    v.frameCount = frameCount;
    v.currentFrame = 0;
    v.inFrame = 0;
    v.outFrame = frameCount - 1;
    v.playing = false;
    v.zoom = 1.0f;
    v.panX = 0;
    v.panY = 0;
    v.nativeWidth = 0;
    v.nativeHeight = 0;
    v.nativeFormat = PixelFormat::Rgba8;
    v.presentRequested = false;
    v.loadingPass = true;
    v.lastShownFrame = -1;
    v.loadedThrough = 0;  // frame 0 is decoded with the activation
}

// The load settings belong to the list that is activated with them, so they are stored only
// when a list is: a turned-down Accept must not relabel or retime the sequence still open.
void activateWithSettings(const std::vector<std::string>& frames, const OpenOptions& options,
                          int step) {
    gViewer.frameStep = std::max(step, 1);
    gViewer.sizeFactor = std::max(options.sizeDivisor, 1);
    gViewer.cache.cacheKeepsFloat = options.floatPixels;
    activateSequence(frames);
    gViewer.openedWith = options;
    if (options.sequence) watchRunForNewFiles(gViewer.runWatch, options.path);
}

}  // namespace

void activateSequence(const std::vector<std::string>& paths) {
    // Copied first: emptying the old list must not empty the new one if a caller passes it.
    std::vector<std::string> newPaths = paths;
    gViewer.framePaths.clear();
    clearFrameCache();
    resetForNewSequence(static_cast<int32_t>(newPaths.size()));

    const int32_t sizeFactor = gViewer.sizeFactor;
    gViewer.framePaths = std::move(newPaths);
    FrameCache& cache = gViewer.cache;
    // A new activation tells failures afresh, also of the same files opened again; a loop
    // coming round or an evicted frame decoded again does not.
    cache.reportedFailures.clear();
    cache.failedFrames.assign(gViewer.framePaths.size(), false);
    ++cache.failedFramesChanges;
    gViewer.frameGapsAfter = frameGapsAfter(gViewer.framePaths, gViewer.frameStep);
    // Set again by the caller that knows how the list was chosen; others cannot be reloaded.
    gViewer.openedWith = OpenOptions{};
    gViewer.framesToRecheck.clear();
    stopWatchingRun(gViewer.runWatch);
    cache.cacheSizeFactor = sizeFactor;
    // Each file shows its own first layer until L chooses one from frame 0's.
    cache.cacheLayer.clear();
    gViewer.layers =
        gViewer.framePaths.empty() ? ImageLayers{} : probeImageLayers(gViewer.framePaths[0]);
    gViewer.layerShown = gViewer.layers.shownFirst;
    cache.cacheBudgetBytes = viewerCacheBudget();
    // Work for the old sequence is dropped; whatever is still being decoded for it is thrown
    // away when it finishes, without waiting for it here.
    if (DecodePool* pool = viewerDecodePool())
        pool->startSequence(gViewer.framePaths, cacheDecodeSettings(cache));
    // Frame 0 evicts nothing (the cache is empty); only a frame beyond the whole budget is
    // refused, as on any miss.
    if (!gViewer.framePaths.empty()) primeFrame(cache, 0, gViewer.framePaths[0]);

    onSequenceActivated();
    updateWindowTitle();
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
