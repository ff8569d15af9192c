/*
 * Holds a second clip, B, beside A and keeps the two in step: which B frame belongs to each A
 * frame, how they share the cache budget, and how either moves to another version on disk. A is
 * clips[0], B sits at clipBIndex, and B counts as open only once it has frames. Loading either
 * clip goes through loadClip, which calls back here to rebuild the frame match and split the
 * budget. The match table in gViewer.compare is what read-ahead and the missing-frame text then
 * consult. stepVersion finds a path by its version number and sends it through the ordinary open
 * functions.
 */
#include "app/compare.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "app/activation.h"
#include "app/frames.h"
#include "app/layers.h"
#include "app/presentation.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "platform/platform.h"

// The remainder wraps the last mode round to the first, which relies on the enum values running
// from 0 without gaps.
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
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new mode is left out.
    return "A/B";
}

// showingB matters in flip mode alone; the other modes draw from both clips whatever it says.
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

// Gives -1 for a closed B, an index outside the table and an A frame without a partner alike, so
// callers need one test only.
int32_t matchedBFrame(const ViewerState& viewer, int32_t aIndex) {
    if (!compareOpen(viewer) || aIndex < 0) return -1;
    const std::vector<int32_t>& match = viewer.compare.bFrameForA;
    return static_cast<size_t>(aIndex) < match.size() ? match[static_cast<size_t>(aIndex)] : -1;
}

// The table holds indices into both path lists, so it has to be rebuilt whenever either list
// changes; old indices could point past the end of a shorter one.
void rematchCompareFrames(ViewerState& viewer) {
    if (!compareOpen(viewer)) {
        viewer.compare.bFrameForA.clear();
        return;
    }
    viewer.compare.bFrameForA =
        matchFramesByNumber(viewer.clips[0].framePaths, clipB(viewer).framePaths);
}

// Translates a read-ahead order for A into one for B, leaving out frames B lacks. firstToStart is
// a position in A's list, so it shrinks by each frame dropped before it: for A frames 10, 11, 12
// with firstToStart 2 and no partner for 11, B gets two frames and starts at 1.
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
    // A path without a frame number is named by its position counted from 1, so index 4 reads "B:
    // no 5".
    return "B: no " + (digits.empty() ? std::to_string(aIndex + 1) : digits);
}

// The size alone is not enough: clipB adds an empty clip before anything is loaded into it.
bool compareOpen(const ViewerState& viewer) {
    return viewer.clips.size() > static_cast<size_t>(clipBIndex) &&
           viewer.clips[static_cast<size_t>(clipBIndex)].frameCount > 0;
}

// Asking for B creates it when it is absent, so a caller that only wants to know whether it is
// there uses compareOpen.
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
    // At least 1, so that with nothing open yet the budget is still given whole.
    return std::max(open, 1);
}

uint64_t clipBudgetShare(uint64_t budgetBytes, int32_t openClips) {
    return budgetBytes / static_cast<uint64_t>(std::max(openClips, 1));
}

// Has to run after a clip is opened or removed, as the share depends on the count: a budget of
// 8000 gives each of two clips 4000, and the one left alone 8000 again.
void shareCacheBudget(ViewerState& viewer) {
    const uint64_t share = clipBudgetShare(viewer.cacheBudgetBytes, openClipCount(viewer));
    for (Clip& clip : viewer.clips) clip.cache.cacheBudgetBytes = share;
}

void loadClipB(const std::vector<std::string>& paths, int32_t sizeFactor, int32_t frameStep,
               bool keepFloat) {
    Clip& b = clipB(gViewer);
    // The workers are started once, before loadClip sets them on the new list; a later B in the
    // same slot keeps its pool.
    if (!clipDecodePool(b)) startDecodePool(b, gViewer.decodeWorkers);
    loadClip(b, paths, sizeFactor, frameStep, keepFloat);
    // One look for both: B opens on A's layer, where it has one of that name.
    showLayerNamed(b, gViewer.clips[0].cache.cacheLayer);
    presentFrame();
}

// Every check comes before loadClipB, so a refused path leaves the present B and the dialog as
// they were.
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
    // Stored after the load because loadClip resets openedWith; set earlier, B could not be
    // reloaded.
    clipB(gViewer).openedWith = options;
    gViewer.openDialogActive = false;
    return PathProblem::none;
}

// The order matters: the workers and the watch are stopped while the clip still exists, then
// resize destroys it, and `b` must not be used from there on.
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
    // Follows the resize, so that the count no longer includes B and A gets the whole budget back.
    shareCacheBudget(gViewer);
    // Drops the match table, the mode and any version notice together, as all of them speak of a B
    // that is gone.
    gViewer.compare = CompareState{};
    presentFrame();
}

// Several frames are shown as one pattern: for shot_0012.exr the extension takes 4 of 13
// characters, the digits end at 9 and begin at 5, and the label reads "A shot_####.exr". A single
// file keeps its number. A minus sign is replaced along with its digits but gets no # of its own.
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

// Pairs frames by file number first: A with 1, 2, 3 and B with 2, 3, 4 gives -1, 0, 1. One number
// in common is enough to settle on this way; only when there is none are frames paired by
// position, where A frames past B's end stay at -1.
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

namespace {

// A version number on a path: where its digits begin and how many there are.
struct VersionDigits {
    // Index of the first digit, the one after the v.
    size_t at = 0;
    size_t count = 0;
};

bool asciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Lists the places in path order, which the caller relies on for the last one. In
// /shots/v002/shot_v002.0001.exr it finds 002 at 8 and at 18; a v inside a word does not count,
// because a letter or digit stands before it.
std::vector<VersionDigits> versionNumbersOf(const std::string& path) {
    std::vector<VersionDigits> found;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (path[i] != 'v' && path[i] != 'V') continue;
        if (i > 0 && asciiAlnum(path[i - 1])) continue;
        size_t end = i + 1;
        while (end < path.size() && path[end] >= '0' && path[end] <= '9') ++end;
        // A letter right after the digits makes a word of them (v2beta), not a version.
        const bool word = end < path.size() && asciiAlnum(path[end]);
        // At most nine digits, so the number fits the 64-bit conversion done later and stoll
        // cannot throw for its range.
        if (end > i + 1 && !word && end - i - 1 <= 9) found.push_back({i + 1, end - i - 1});
        // The loop's own increment then resumes at `end`; with no digits after the v, this leaves
        // i unchanged.
        i = end - 1;
    }
    return found;
}

}  // namespace

std::optional<std::string> steppedVersionPath(
    const std::string& path, int direction, const std::function<bool(const std::string&)>& exists) {
    const std::vector<VersionDigits> numbers = versionNumbersOf(path);
    if (numbers.empty() || direction == 0) return std::nullopt;
    // The last version on the path, the one nearest the file name, decides the number. Earlier
    // places step along only if they hold the same value, so in /v001/shot_v002.exr the folder
    // stays v001.
    const VersionDigits last = numbers.back();
    const std::string value = path.substr(last.at, last.count);
    const int64_t current = std::stoll(value);
    std::vector<VersionDigits> stepped;
    for (const VersionDigits& each : numbers)
        if (std::stoll(path.substr(each.at, each.count)) == current) stepped.push_back(each);
    // Bounds the search when no other version exists: at most this many calls of `exists`. Gaps up
    // to that size are skipped, so v002 can step to v005.
    constexpr int64_t farthest = 1000;
    for (int64_t distance = 1; distance <= farthest; ++distance) {
        const int64_t number = current + (direction > 0 ? distance : -distance);
        if (number < 0) break;
        std::string digits = std::to_string(number);
        std::string candidate = path;
        // From the end, so that the earlier places stay where they were found.
        for (auto it = stepped.rbegin(); it != stepped.rend(); ++it) {
            // Each place keeps its own width: 009 becomes 010, while 99 grows to 100, and that
            // growth is why the replacing runs from the end.
            const std::string padded =
                std::string(it->count > digits.size() ? it->count - digits.size() : 0, '0') +
                digits;
            candidate.replace(it->at, it->count, padded);
        }
        if (exists(candidate)) return candidate;
    }
    return std::nullopt;
}

namespace {

constexpr double versionNoticeMs = 3000;

// The index of the frame whose file number is `number` in `clip`, else the nearest position.
int32_t frameWithNumber(const Clip& clip, const std::optional<FrameNumber>& number,
                        int32_t fallback) {
    if (number)
        for (int32_t k = 0; k < clip.frameCount; ++k)
            if (signedFrameNumber(clip.framePaths[static_cast<size_t>(k)]) == number) return k;
    // The inner max keeps the upper bound from falling below 0, which clamp does not allow, when
    // the clip has no frames.
    return std::clamp(fallback, 0, std::max(clip.frameCount - 1, 0));
}

}  // namespace

std::string versionNoticeAt(const CompareState& state, double nowMs) {
    return nowMs < state.versionNoticeUntilMs ? state.versionNotice : std::string();
}

// Returns true only when another version was opened. A goes through the full activation, which
// resets the transport, so its view and position are saved and put back; B is swapped beside A
// without touching the transport.
bool stepVersion(bool ofB, int direction) {
    ViewerState& v = gViewer;
    if (ofB && !compareOpen(v)) return false;
    Clip& clip = ofB ? clipB(v) : v.clips[0];
    if (clip.frameCount == 0) return false;
    // For B, the frame paired with A's current one; without a partner, B's first frame stands in.
    const int32_t at = ofB ? std::max(matchedBFrame(v, v.currentFrame), 0) : v.currentFrame;
    std::optional<std::string> path =
        steppedVersionPath(clipFramePath(clip, at), direction, pathExists);
    // A version with fewer frames may lack the current one, so the first frame's path is tried
    // before giving up.
    if (!path) path = steppedVersionPath(clip.framePaths.front(), direction, pathExists);
    if (!path) {
        v.compare.versionNotice = std::string("No ") + (direction > 0 ? "next" : "previous") +
                                  " version of " + (ofB ? "B" : "A");
        v.compare.versionNoticeUntilMs = clockMs() + versionNoticeMs;
        presentFrame();
        return false;
    }
    // A copy, because loading the new list resets the clip's own openedWith.
    OpenOptions options = clip.openedWith;
    // A list that was not chosen through the dialog has no stored options, so they are rebuilt
    // from how the clip is loaded now.
    if (options.path.empty()) {
        options.sequence = clip.frameCount > 1;
        options.sizeDivisor = clip.sizeFactor;
        options.step = clip.frameStep;
        options.floatPixels = clip.cache.cacheKeepsFloat;
    }
    options.path = *path;
    // The whole run is asked for, since the old In and Out positions were counted in the other
    // version's files.
    options.inPosition = 1;
    options.outPosition = INT32_MAX;
    v.compare.versionNotice.clear();
    if (ofB) return openAsB(options) == PathProblem::none;
    // Read before the open, which replaces the path list. The same file number is sought in the
    // new version: from frame 1010 it lands on 1010 even if that run starts elsewhere, and on the
    // old position, cut to the list, if the number is absent.
    const std::optional<FrameNumber> number =
        signedFrameNumber(clipFramePath(clip, v.currentFrame));
    const int32_t position = v.currentFrame;
    const float zoom = v.zoom, panX = v.panX, panY = v.panY;
    // A refused open changes nothing, so returning here leaves the old sequence with its view and
    // frame.
    if ((options.sequence ? openSequence(options) : openSingle(options)) != PathProblem::none)
        return false;
    v.zoom = zoom;
    v.panX = panX;
    v.panY = panY;
    stopAndSeek(v.clips[0], frameWithNumber(v.clips[0], number, position));
    presentFrame();
    return true;
}
