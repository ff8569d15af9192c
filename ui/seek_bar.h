#pragma once
// The timeline: the whole sequence as a track with the play range, the played part, the in and
// out markers with their 1-based labels, the playhead and, during the loading pass, the load
// progress. A press chooses what the drag moves (the playhead, the in point or the out point)
// and keeps it until release. Drawn by hand over an invisible button; the arithmetic is plain
// functions below, so tests reach it without a GUI.

#include <cstdint>
#include <vector>

#include "app/viewer_state.h"

struct ImVec2;

// Draws the timeline of `frameCount` frames (2 or more) at the cursor, `size` window units, and
// applies this frame's mouse to the three frame indices. True when one of them changed. Keeps
// 0 <= inPoint <= outPoint <= frameCount - 1 while it moves them. Inside a GUI window.
// `gapsAfter` (frames after which numbers are missing, ascending) and `failedFrames` (one flag
// per frame) are marked with red ticks over the track, the gaps only after the loading pass.
bool seekBar(int32_t& current, int32_t& inPoint, int32_t& outPoint, int32_t frameCount,
             const ImVec2& size, bool loadingPass, const std::vector<int32_t>& gapsAfter = {},
             const std::vector<bool>& failedFrames = {});

// The mode chosen at the last press, None after the release; the panel reads it after seekBar.
SeekDragMode seekDragMode();

// The track of a bar whose left edge is at `left` and which is `width` units wide.
struct SeekTrack {
    float x0 = 0;      // left end
    float length = 0;  // width - 8
};
SeekTrack seekTrack(float left, float width);
// Where frame `k` of `frameCount` sits on the track: the first at x0, the last at its right end.
float seekFrameX(const SeekTrack& track, int32_t k, int32_t frameCount);
// The frame nearest to mouse x `m`, halves rounding up; positions off the track clamp to its ends.
int32_t seekFrameAt(const SeekTrack& track, float m, int32_t frameCount);
// Where the red ticks go: whole columns (x rounded down), each at most once and ascending, so
// that ten thousand frames cost no more than the bar is wide. A gap after frame k sits halfway
// between k and k + 1; a failure at its frame. Indices outside the frames are ignored.
struct SeekTicks {
    std::vector<float> gapColumns;
    std::vector<float> failureColumns;
};
SeekTicks seekTicks(const SeekTrack& track, int32_t frameCount,
                    const std::vector<int32_t>& gapsAfter, const std::vector<bool>& failedFrames);
// The mode for a press at `m`: a marker within 7 units (the in marker on a tie), else Scrub;
// always Scrub during the loading pass.
SeekDragMode seekModeForPress(float m, float inX, float outX, bool loadingPass);
// The in point a drag to frame `k` gives: not past the out point, not below 0.
int32_t draggedInPoint(int32_t k, int32_t outPoint);
// The out point a drag to frame `k` gives: not past the last frame, not below the in point.
int32_t draggedOutPoint(int32_t k, int32_t inPoint, int32_t frameCount);
