#include "app/compare.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "app/activation.h"
#include "app/frames.h"
#include "app/presentation.h"
#include "app/viewer_state.h"

CompareMode nextCompareMode(CompareMode mode) {
    return static_cast<CompareMode>((static_cast<int32_t>(mode) + 1) % compareModeCount);
}

const char* compareModeName(CompareMode mode) {
    switch (mode) {
        case CompareMode::flip:
            return "A/B";
        case CompareMode::wipe:
            return "Wipe";
        case CompareMode::sideBySide:
            return "Side by side";
        case CompareMode::difference:
            return "Difference";
    }
    return "A/B";
}

Composition compositionFor(const CompareState& state) {
    switch (state.mode) {
        case CompareMode::flip:
            return state.showingB ? Composition::onlySecond : Composition::onlyFirst;
        case CompareMode::wipe:
            return Composition::wipe;
        case CompareMode::sideBySide:
            return Composition::sideBySide;
        case CompareMode::difference:
            return Composition::difference;
    }
    return Composition::onlyFirst;
}

int32_t matchedBFrame(const ViewerState& viewer, int32_t aIndex) {
    if (!compareOpen(viewer) || aIndex < 0) return -1;
    const std::vector<int32_t>& match = viewer.compare.bFrameForA;
    return static_cast<size_t>(aIndex) < match.size() ? match[static_cast<size_t>(aIndex)] : -1;
}

void rematchCompareFrames(ViewerState& viewer) {
    if (!compareOpen(viewer)) {
        viewer.compare.bFrameForA.clear();
        return;
    }
    viewer.compare.bFrameForA =
        matchFramesByNumber(viewer.clips[0].framePaths, clipB(viewer).framePaths);
}

void readAheadMatchedFrames(const std::vector<int32_t>& aFrames, size_t firstToStart) {
    if (!compareOpen(gViewer)) return;
    std::vector<int32_t> bFrames;
    size_t bFirstToStart = 0;
    for (size_t k = 0; k < aFrames.size(); ++k) {
        const int32_t b = matchedBFrame(gViewer, aFrames[k]);
        if (b < 0) continue;
        if (k < firstToStart) ++bFirstToStart;
        bFrames.push_back(b);
    }
    if (!bFrames.empty()) readAheadFrames(clipB(gViewer), bFrames, bFirstToStart);
}

std::string missingBFrameText(const ViewerState& viewer, int32_t aIndex) {
    if (!compareOpen(viewer) || matchedBFrame(viewer, aIndex) >= 0) return {};
    const std::string digits = frameDigits(clipFramePath(viewer.clips[0], aIndex));
    return "B: no " + (digits.empty() ? std::to_string(aIndex + 1) : digits);
}

bool compareOpen(const ViewerState& viewer) {
    return viewer.clips.size() > static_cast<size_t>(clipBIndex) &&
           viewer.clips[static_cast<size_t>(clipBIndex)].frameCount > 0;
}

Clip& clipB(ViewerState& viewer) {
    // The vector has room for both (ViewerState), so A stays where it is as B is added: the
    // shown clip is held by reference across the calls that open B.
    while (viewer.clips.size() <= static_cast<size_t>(clipBIndex)) viewer.clips.emplace_back();
    return viewer.clips[static_cast<size_t>(clipBIndex)];
}

int32_t openClipCount(const ViewerState& viewer) {
    int32_t open = 0;
    for (const Clip& clip : viewer.clips)
        if (clip.frameCount > 0) ++open;
    return std::max(open, 1);
}

uint64_t clipBudgetShare(uint64_t budgetBytes, int32_t openClips) {
    return budgetBytes / static_cast<uint64_t>(std::max(openClips, 1));
}

void shareCacheBudget(ViewerState& viewer) {
    const uint64_t share = clipBudgetShare(viewer.cacheBudgetBytes, openClipCount(viewer));
    for (Clip& clip : viewer.clips) clip.cache.cacheBudgetBytes = share;
}

void loadClipB(const std::vector<std::string>& paths, int32_t sizeFactor, int32_t frameStep,
               bool keepFloat) {
    Clip& b = clipB(gViewer);
    if (!clipDecodePool(b)) startDecodePool(b, gViewer.decodeWorkers);
    loadClip(b, paths, sizeFactor, frameStep, keepFloat);
    presentFrame();
}

PathProblem openAsB(const OpenOptions& options) {
    std::vector<std::string> paths;
    if (options.sequence) {
        paths = openedFrameRange(options);
        if (paths.empty()) return PathProblem::folderUnreadable;
    } else {
        if (!isSupportedSingleFile(options.path)) return PathProblem::notAnImageType;
        if (!openableAsSingleFile(options.path)) return PathProblem::notReadable;
        paths = {options.path};
    }
    loadClipB(paths, std::max(options.sizeDivisor, 1), options.sequence ? options.step : 1,
              options.floatPixels);
    clipB(gViewer).openedWith = options;
    gViewer.openDialogActive = false;
    return PathProblem::none;
}

void closeClipB() {
    if (gViewer.clips.size() <= static_cast<size_t>(clipBIndex)) return;
    Clip& b = gViewer.clips[static_cast<size_t>(clipBIndex)];
    // Quit's patience is not needed: a worker still busy is left to finish on its own, its
    // frame thrown away.
    stopDecodePoolWithin(b.cache, 0);
    stopWatchingRun(b.runWatch);
    b.framePaths.clear();
    clearFrameCache(b);
    gViewer.clips.resize(static_cast<size_t>(clipBIndex));
    shareCacheBudget(gViewer);
    gViewer.compare = CompareState{};
    presentFrame();
}

std::string compareClipLabel(char letter, const Clip& clip) {
    std::string name;
    if (!clip.framePaths.empty()) {
        name = std::filesystem::u8path(clip.framePaths.front()).filename().u8string();
        const std::string digits = frameDigits(clip.framePaths.front());
        if (clip.frameCount > 1 && !digits.empty()) {
            // The digits are the stem's last: the last run of them before the extension.
            const std::string extension = std::filesystem::u8path(name).extension().u8string();
            const size_t end = name.size() - extension.size();
            if (end >= digits.size() &&
                name.compare(end - digits.size(), digits.size(), digits) == 0)
                name.replace(end - digits.size(), digits.size(),
                             std::string(digits.size() - (digits[0] == '-' ? 1 : 0), '#'));
        }
    }
    return std::string(1, letter) + " " + name;
}

std::vector<int32_t> matchFramesByNumber(const std::vector<std::string>& aPaths,
                                         const std::vector<std::string>& bPaths) {
    std::vector<int32_t> match(aPaths.size(), -1);
    std::map<FrameNumber, int32_t> bByNumber;
    for (size_t k = 0; k < bPaths.size(); ++k)
        if (std::optional<FrameNumber> number = signedFrameNumber(bPaths[k]))
            bByNumber.emplace(*number, static_cast<int32_t>(k));  // the first of a number
    bool shared = false;
    for (size_t k = 0; k < aPaths.size(); ++k) {
        const std::optional<FrameNumber> number = signedFrameNumber(aPaths[k]);
        if (!number) continue;
        auto found = bByNumber.find(*number);
        if (found == bByNumber.end()) continue;
        match[k] = found->second;
        shared = true;
    }
    if (shared) return match;
    // Two renders numbered differently (1001... against 1...) still line up frame by frame.
    for (size_t k = 0; k < aPaths.size(); ++k)
        match[k] = k < bPaths.size() ? static_cast<int32_t>(k) : -1;
    return match;
}
