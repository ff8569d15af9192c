#include "app/reload.h"

#include <algorithm>

#include "app/frames.h"
#include "app/presentation.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "platform/platform.h"
#include "render/render.h"
#include "sequence/sequence.h"

namespace {

int32_t placeOf(int32_t oldIndex, const std::vector<int32_t>& moved, int32_t newCount) {
    int32_t place = oldIndex;
    if (oldIndex >= 0 && static_cast<size_t>(oldIndex) < moved.size() &&
        moved[static_cast<size_t>(oldIndex)] >= 0)
        place = moved[static_cast<size_t>(oldIndex)];
    return std::min(std::max(place, 0), newCount - 1);
}

std::vector<int32_t> failedIndices(const std::vector<bool>& failedFrames) {
    std::vector<int32_t> indices;
    for (size_t k = 0; k < failedFrames.size(); ++k)
        if (failedFrames[k]) indices.push_back(static_cast<int32_t>(k));
    return indices;
}

}  // namespace

TransportPlaces transportAfterReload(const TransportPlaces& old, int32_t oldCount,
                                     const std::vector<int32_t>& moved, int32_t newCount) {
    TransportPlaces places;
    if (newCount < 1) return places;
    places.currentFrame = placeOf(old.currentFrame, moved, newCount);
    places.inFrame = placeOf(old.inFrame, moved, newCount);
    places.outFrame =
        old.outFrame >= oldCount - 1 ? newCount - 1 : placeOf(old.outFrame, moved, newCount);
    places.outFrame = std::max(places.outFrame, places.inFrame);
    return places;
}

void reloadSequence(Clip& clip) { reloadSequenceWith(clip, rescanForReload); }

void reloadSequenceWith(Clip& clip, const ReloadRescan& rescan) {
    ViewerState& v = gViewer;
    // Behind the Open dialog the next sequence is being chosen; the one below it stays as it is.
    if (v.openDialogActive || clip.frameCount == 0 || clip.framePaths.empty() ||
        clip.openedWith.path.empty())
        return;
    // Forgotten before the folder is read: a file closed while it is read is noticed again
    // and keeps its note, even if the listing missed it. Forgotten after, its note was lost.
    forgetNoticedFiles(clip.runWatch);
    std::vector<std::string> paths = rescan(clip.openedWith, clip.framePaths.front());
    // A folder emptied or gone: what is shown stays rather than a black window.
    if (paths.empty()) return;
    const int32_t newCount = static_cast<int32_t>(std::min<size_t>(paths.size(), INT32_MAX));
    const std::vector<int32_t> moved = indicesAfterReload(clip.framePaths, paths);
    const TransportPlaces places = transportAfterReload({v.currentFrame, v.inFrame, v.outFrame},
                                                        clip.frameCount, moved, newCount);
    carryCacheOverReload(clip.cache, moved, paths, fileStampAtPath);
    clip.framePaths = std::move(paths);
    clip.frameCount = newCount;
    clip.frameGapsAfter = frameGapsAfter(clip.framePaths, clip.frameStep);
    v.currentFrame = places.currentFrame;
    v.inFrame = places.inFrame;
    v.outFrame = places.outFrame;
    restartDecoding(clip);
    clip.framesToRecheck = failedIndices(clip.cache.failedFrames);
    recheckFailedFrames(clip);
    // The current frame's file may have been rewritten: it is drawn again from the new decode.
    v.lastShownFrame = -1;
    if (v.playing && !v.loadingPass) reanchorPlaybackAt(clockMs());
    updateWindowTitle(clip);
    presentFrame();
}

void recheckFailedFrames(Clip& clip) {
    if (clip.framesToRecheck.empty()) return;
    // Playback decodes every frame it reaches, and its read-ahead replaces any other wish.
    if (gViewer.playing) {
        clip.framesToRecheck.clear();
        return;
    }
    std::vector<int32_t>& pending = clip.framesToRecheck;
    pending.erase(
        std::remove_if(pending.begin(), pending.end(),
                       [&](int32_t k) { return k >= clip.frameCount || frameIfReady(clip, k); }),
        pending.end());
    // Asked again only when the workers hold none of them: a stepped frame's read-ahead may
    // have replaced the wish.
    const bool noneUnderWay = std::none_of(pending.begin(), pending.end(),
                                           [&](int32_t k) { return frameBeingDecoded(clip, k); });
    if (!pending.empty() && noneUnderWay) readAheadFrames(clip, pending);
}
