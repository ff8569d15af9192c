#pragma once
// Two versions at once: a second clip, B, opened beside the shown one, A. B has its own frames,
// layers, load settings, cache and decode workers; the frames' memory is shared between the
// clips that are open. A's frames are matched with B's by the files' own numbers. Main thread
// only, as the rest of the viewer's state.

#include <cstdint>
#include <string>
#include <vector>

#include "sequence/sequence.h"

struct Clip;
struct ViewerState;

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

// For each of A's frames, the index of B's frame with the same file number, or -1 where B has
// none: by number when the two share at least one, otherwise by position (A's k-th frame with
// B's k-th). Paths without a number match by position.
std::vector<int32_t> matchFramesByNumber(const std::vector<std::string>& aPaths,
                                         const std::vector<std::string>& bPaths);
