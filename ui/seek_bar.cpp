/*
 * Lays out, paints and drags the timeline in one call per GUI frame. seekBar reserves the area
 * with an invisible button, turns the three frame indices into x positions through seekTrack and
 * seekFrameX, paints them, and only then handles the mouse, so a drag shows in the next call's
 * picture. The mouse goes the other way, through seekFrameAt to a frame and through followPress
 * into an index. What a press chose lives in gViewer.controls.seekDragMode between frames and is
 * cleared once the button is no longer held.
 */
#include "ui/seek_bar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Keeps the first and last frame far enough inside the bar that the playhead, 2 units to either
// side of its x, stays within the edges there.
constexpr float trackInset = 4.0f;
constexpr float trackHalfHeight = 2.0f;
constexpr float markerGrabDistance = 7.0f;

constexpr ImU32 barBackground = IM_COL32(58, 56, 74, 255);
constexpr ImU32 barOutline = IM_COL32(104, 98, 138, 180);
constexpr ImU32 trackColour = IM_COL32(74, 72, 94, 255);
constexpr ImU32 rangeColour = IM_COL32(26, 74, 85, 255);
constexpr ImU32 playedColour = IM_COL32(42, 143, 160, 255);  // also the load progress
constexpr ImU32 markerColour = IM_COL32(255, 221, 0, 255);
constexpr ImU32 markerLabelColour = IM_COL32(255, 221, 0, 220);
constexpr ImU32 playheadColour = IM_COL32(255, 255, 255, 240);
constexpr ImU32 tickColour = IM_COL32(235, 48, 48, 255);
constexpr float tickHalfHeight = 6.0f;

// Screen x of the three frames, in the same space as the mouse position, so one set of values
// serves both the drawing and the grab test.
struct MarkerX {
    float current, in, out;
};

// Whether the frames under the In and Out markers failed: a failure tick there would hide
// under the marker, so the marker itself turns the tick's red. The last frame of a render in
// progress, cut short, is the usual case.
struct MarkerFailures {
    bool in = false, out = false;
};

// An index outside the flags counts as not failed, so an empty vector, seekBar's default, means no
// failures.
bool frameFailed(const std::vector<bool>& failedFrames, int32_t k) {
    return k >= 0 && static_cast<size_t>(k) < failedFrames.size() &&
           failedFrames[static_cast<size_t>(k)];
}

void fillTrack(ImDrawList* draw, float from, float to, float yc, ImU32 colour) {
    draw->AddRectFilled(ImVec2(from, yc - trackHalfHeight), ImVec2(to, yc + trackHalfHeight),
                        colour);
}

void drawRangeAndMarkers(ImDrawList* draw, const ImVec2& p, const ImVec2& size, float yc,
                         const MarkerX& x, int32_t inPoint, int32_t outPoint,
                         MarkerFailures failed) {
    if (x.out > x.in) fillTrack(draw, x.in, x.out, yc, rangeColour);
    // The played part starts at In and stops at the playhead or Out, whichever comes first. With
    // In at x 100 and Out at 300, a playhead at 180 fills 100 to 180, one at 350 fills the whole
    // range, and one at 90 fills nothing.
    const float playedEnd = std::min(x.out, x.current);
    if (playedEnd > x.in) fillTrack(draw, x.in, playedEnd, yc, playedColour);
    draw->AddLine(ImVec2(x.in, p.y + 2), ImVec2(x.in, p.y + size.y - 2),
                  failed.in ? tickColour : markerColour, 2.0f);
    draw->AddLine(ImVec2(x.out, p.y + 2), ImVec2(x.out, p.y + size.y - 2),
                  failed.out ? tickColour : markerColour, 2.0f);
    char inLabel[16], outLabel[16];  // frames count from 1 for the user
    std::snprintf(inLabel, sizeof inLabel, "%d", inPoint + 1);
    std::snprintf(outLabel, sizeof outLabel, "%d", outPoint + 1);
    draw->AddText(ImVec2(x.in + 4, p.y + 2), markerLabelColour, inLabel);
    // The Out label is right-aligned to end 4 units before its marker, so it does not run off the
    // bar when Out is the last frame.
    const float outWidth = ImGui::CalcTextSize(outLabel).x;
    draw->AddText(ImVec2(x.out - 4 - outWidth, p.y + 2), markerLabelColour, outLabel);
}

// Appends column `x` unless it is the last one taken.
void addColumn(std::vector<float>& columns, float x) {
    // Comparing with the last column alone removes duplicates only because the callers pass x in
    // ascending order. 12.2 and 12.9 both become column 12, which is added once.
    const float column = std::floor(x);
    if (columns.empty() || columns.back() != column) columns.push_back(column);
}

void drawTicks(ImDrawList* draw, const std::vector<float>& columns, float yc) {
    for (float x : columns)
        draw->AddRectFilled(ImVec2(x, yc - tickHalfHeight), ImVec2(x + 1, yc + tickHalfHeight),
                            tickColour);
}

void drawBar(const ImVec2& p, const ImVec2& size, const SeekTrack& track, const MarkerX& x,
             int32_t inPoint, int32_t outPoint, bool loadingPass, const SeekTicks& ticks,
             MarkerFailures failed) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 end(p.x + size.x, p.y + size.y);
    draw->AddRectFilled(p, end, barBackground, 3.0f);
    draw->AddRect(p, end, barOutline, 3.0f, 0, 1.0f);
    const float yc = p.y + size.y * 0.5f;
    fillTrack(draw, track.x0, track.x0 + track.length, yc, trackColour);
    // During the loading pass the fill runs from the track's start to the playhead, and the range,
    // markers and gap ticks are left out. Failure ticks are drawn either way.
    if (loadingPass) {
        if (x.current > track.x0) fillTrack(draw, track.x0, x.current, yc, playedColour);
    } else {
        drawRangeAndMarkers(draw, p, size, yc, x, inPoint, outPoint, failed);
        drawTicks(draw, ticks.gapColumns, yc);
    }
    drawTicks(draw, ticks.failureColumns, yc);
    // Painted last so that the playhead stays visible over ticks and markers.
    draw->AddRectFilled(ImVec2(x.current - 2, p.y + 3), ImVec2(x.current + 2, p.y + size.y - 3),
                        playheadColour);
}

// Moves what the press chose to the frame under the mouse; true when that changed something.
bool followPress(int32_t k, int32_t& current, int32_t& inPoint, int32_t& outPoint,
                 int32_t frameCount) {
    switch (gViewer.controls.seekDragMode) {
        case SeekDragMode::Scrub:
            if (k == current) return false;
            current = k;
            return true;
        case SeekDragMode::InPoint: {
            // The limit is applied before the comparison, so a drag held beyond it reports no
            // further change. With Out at 20, frames 25 and 30 both give 20, and the second
            // returns false.
            int32_t v = draggedInPoint(k, outPoint);
            if (v == inPoint) return false;
            inPoint = v;
            return true;
        }
        case SeekDragMode::OutPoint: {
            int32_t v = draggedOutPoint(k, inPoint, frameCount);
            if (v == outPoint) return false;
            outPoint = v;
            return true;
        }
        case SeekDragMode::None:
            break;
    }
    return false;
}

}  // namespace

SeekTrack seekTrack(float left, float width) { return {left + trackInset, width - 2 * trackInset}; }

float seekFrameX(const SeekTrack& track, int32_t k, int32_t frameCount) {
    // At least 1, so a single frame sits at x0 instead of dividing by zero.
    const float last = static_cast<float>(std::max(frameCount - 1, 1));
    return track.x0 + static_cast<float>(k) / last * track.length;
}

int32_t seekFrameAt(const SeekTrack& track, float m, int32_t frameCount) {
    if (track.length <= 0 || frameCount < 2) return 0;
    const float t = std::clamp((m - track.x0) / track.length, 0.0f, 1.0f);
    // Adding a half before the cut rounds to the nearest frame. With 5 frames on a track 200 long,
    // a mouse 125 units in gives t 0.625, then 2.5 + 0.5, so frame 3.
    return static_cast<int32_t>(static_cast<float>(frameCount - 1) * t + 0.5f);
}

SeekTicks seekTicks(const SeekTrack& track, int32_t frameCount,
                    const std::vector<int32_t>& gapsAfter, const std::vector<bool>& failedFrames) {
    SeekTicks ticks;
    if (frameCount < 2) return ticks;
    const float last = static_cast<float>(frameCount - 1);
    for (int32_t k : gapsAfter) {
        // The last frame has no successor, so no gap can follow it.
        if (k < 0 || k >= frameCount - 1) continue;
        addColumn(ticks.gapColumns,
                  track.x0 + (static_cast<float>(k) + 0.5f) / last * track.length);
    }
    // The flags may be fewer or more than the frames; only the indices both have are looked at.
    const size_t flagged = std::min(failedFrames.size(), static_cast<size_t>(frameCount));
    for (size_t k = 0; k < flagged; ++k)
        if (failedFrames[k])
            addColumn(ticks.failureColumns, seekFrameX(track, static_cast<int32_t>(k), frameCount));
    return ticks;
}

SeekDragMode seekModeForPress(float m, float inX, float outX, bool loadingPass) {
    // The markers are not drawn during the loading pass, so they cannot be grabbed either.
    if (loadingPass) return SeekDragMode::Scrub;
    const float toIn = std::fabs(m - inX), toOut = std::fabs(m - outX);
    // With In at 100 and Out at 104, a press at 102 is 2 from both and takes In, while one at 103
    // is 3 and 1 away and takes Out.
    if (toIn <= markerGrabDistance && toIn <= toOut) return SeekDragMode::InPoint;
    if (toOut <= markerGrabDistance) return SeekDragMode::OutPoint;
    return SeekDragMode::Scrub;
}

int32_t draggedInPoint(int32_t k, int32_t outPoint) {
    // With Out at 20, frame 25 gives 20 and frame -3 gives 0.
    return k > outPoint ? outPoint : std::max(k, 0);
}

int32_t draggedOutPoint(int32_t k, int32_t inPoint, int32_t frameCount) {
    // With 100 frames and In at 10, frame 120 gives 99 and frame 4 gives 10.
    return k > frameCount - 1 ? frameCount - 1 : std::max(k, inPoint);
}

SeekDragMode seekDragMode() { return gViewer.controls.seekDragMode; }

bool seekBar(int32_t& current, int32_t& inPoint, int32_t& outPoint, int32_t frameCount,
             const ImVec2& size, bool loadingPass, const std::vector<int32_t>& gapsAfter,
             const std::vector<bool>& failedFrames) {
    // Read before the button is emitted, because the button moves the cursor on.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##seek", size);
    const SeekTrack track = seekTrack(p.x, size.x);
    const MarkerX x{seekFrameX(track, current, frameCount), seekFrameX(track, inPoint, frameCount),
                    seekFrameX(track, outPoint, frameCount)};
    drawBar(p, size, track, x, inPoint, outPoint, loadingPass,
            seekTicks(track, frameCount, gapsAfter, failedFrames),
            {frameFailed(failedFrames, inPoint), frameFailed(failedFrames, outPoint)});
    // The item queries here and below refer to the invisible button: painting through the draw
    // list adds no item in between.
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);

    const float m = ImGui::GetIO().MousePos.x;
    // True only in the frame of the press, and handled before followPress, so a plain click
    // already moves something.
    if (ImGui::IsItemActivated())
        gViewer.controls.seekDragMode = seekModeForPress(m, x.in, x.out, loadingPass);
    if (!ImGui::IsItemActive()) {
        gViewer.controls.seekDragMode = SeekDragMode::None;
        return false;
    }
    // No grab offset is kept: a press a few units beside a marker moves it to the frame under the
    // mouse at once.
    return followPress(seekFrameAt(track, m, frameCount), current, inPoint, outPoint, frameCount);
}
