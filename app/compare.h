#pragma once
// Two versions at once: a second clip, B, opened beside the shown one, A. B has its own frames,
// layers, load settings, cache and decode workers; the frames' memory is shared between the
// clips that are open. A's frames are matched with B's by the files' own numbers. Main thread
// only, as the rest of the viewer's state.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/render.h"
#include "sequence/sequence.h"

struct Clip;
struct ViewerState;

// How A and B are shown while both are open: one of them (A/B, Tab switches), a wipe, side by
// side, or their difference. The wipe's divider is a place on the picture, a fraction of its
// width, so that it stays on the same picture pixel while zooming and panning.
enum class CompareMode : int32_t { flip, wipe, sideBySide, difference };
inline constexpr int32_t compareModeCount = 4;
struct CompareState {
    CompareMode mode = CompareMode::flip;
    bool showingB = false;  // A/B: B is the one shown
    float wipeAt = 0.5f;    // the divider, from the picture's left edge (0) to its right (1)
    bool wipeDragActive = false;
    // For each of A's frames, B's frame of the same file number, or -1 (matchFramesByNumber);
    // found again whenever A or B is loaded.
    std::vector<int32_t> bFrameForA;
    // "No next version of A": told in the panel for a moment after a version key found none.
    std::string versionNotice;
    double versionNoticeUntilMs = 0;  // on clockMs
};

// The next mode after `mode` (C), round.
CompareMode nextCompareMode(CompareMode mode);
// The mode's name as the panel shows it: "A/B", "Wipe", "Side by side", "Difference".
const char* compareModeName(CompareMode mode);
// How the renderer puts the two pictures together in `state`'s mode.
Composition compositionFor(const CompareState& state);

// The index of clip B in ViewerState::clips.
inline constexpr int32_t clipBIndex = 1;

// Whether a second sequence is open beside the shown one.
bool compareOpen(const ViewerState& viewer);
// Clip B, made (empty, without workers) when there is none yet.
Clip& clipB(ViewerState& viewer);

// How many of the viewer's clips hold a sequence (at least 1, so that a clip being loaded
// alone gets the whole budget).
int32_t openClipCount(const ViewerState& viewer);
// One clip's share of `budgetBytes` (0: no limit, which stays 0) among `openClips` clips.
uint64_t clipBudgetShare(uint64_t budgetBytes, int32_t openClips);
// Gives every open clip's cache its share of the viewer's budget; the frames over a smaller
// share go as the cache next stores one.
void shareCacheBudget(ViewerState& viewer);

// Loads `paths` as clip B with the load settings `sizeFactor`, `frameStep` and `keepFloat`,
// starting its decode workers (ViewerState::decodeWorkers) the first time; A, the transport and
// the view are not touched.
void loadClipB(const std::vector<std::string>& paths, int32_t sizeFactor, int32_t frameStep,
               bool keepFloat);
// Scans `options.path` afresh and loads its sequence (the In-Out range and step of `options`;
// the one file when not a sequence) as clip B. Does nothing at all when there is nothing to load
// and says why; none when it loaded.
PathProblem openAsB(const OpenOptions& options);
// Closes B: its workers stop, its frames are freed and A has the whole budget again. Nothing
// without a B.
void closeClipB();

// "A shot_v01.####.exr": the letter and the clip's first file with its frame digits as #.
std::string compareClipLabel(char letter, const Clip& clip);

// B's frame matched with A's frame `aIndex`; -1 where B has none (or no B is open).
int32_t matchedBFrame(const ViewerState& viewer, int32_t aIndex);
// Finds the match of A's frames with B's again (after either was loaded).
void rematchCompareFrames(ViewerState& viewer);
// Reads ahead B's frames matched with A's frames `aFrames`, as the transport reads A's ahead,
// so that B's frame is decoded by the time A's is shown. Nothing without a B.
void readAheadMatchedFrames(const std::vector<int32_t>& aFrames, size_t firstToStart = 0);

// "B: no 1012" while B has no frame matched with A's frame `aIndex` (its file's digits, else
// its position from 1); empty when it has one or no B is open.
std::string missingBFrameText(const ViewerState& viewer, int32_t aIndex);

// For each of A's frames, the index of B's frame with the same file number, or -1 where B has
// none: by number when the two share at least one, otherwise by position (A's k-th frame with
// B's k-th). Paths without a number match by position.
std::vector<int32_t> matchFramesByNumber(const std::vector<std::string>& aPaths,
                                         const std::vector<std::string>& bPaths);

// The path of the next (`direction` 1) or previous (-1) version of `path`: its last version
// number (v01, _v001, V3: a v or V after no letter or digit, then digits, in the file's name or
// a folder's) and every other one of the same value on the path, stepped to the nearest number
// in that direction for which `exists` answers true, written with the same digits' padding.
// None when the path has no version number or no such version exists (within 1000 numbers).
std::optional<std::string> steppedVersionPath(
    const std::string& path, int direction, const std::function<bool(const std::string&)>& exists);

// ] and [ (of A), Shift+] and Shift+[ (of B): opens the next (`direction` 1) or previous (-1)
// version of the clip's sequence (steppedVersionPath of its frame at the playhead, else of its
// first) with its load settings. A keeps the playhead's file number, the zoom and the pan; the
// look and the mode stay. Where there is none, nothing changes but the panel's notice; false.
bool stepVersion(bool ofB, int direction);
// The notice while it lasts at `nowMs`, else empty.
std::string versionNoticeAt(const CompareState& state, double nowMs);
