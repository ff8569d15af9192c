#pragma once
// How well clocked playback keeps up, as the viewer measures it on its own loop: the frames
// actually shown over the last second and the frames whose time passed unseen since playback
// last (re)started. Plain data and functions on a clock given as a value (ms on clockMs), so
// tests drive them with a clock of their own.

#include <array>
#include <cstdint>

struct PlaybackHealth {
    // When the last frames were shown, a ring: the oldest is overwritten first. It holds more
    // than the fastest rate shows in a second and then one, so the trailing second is always
    // whole; fixed, so that noting a frame never allocates.
    static constexpr int32_t capacity = 256;
    std::array<double, capacity> shownAtMs{};
    int32_t shownHeld = 0;  // entries in use, up to capacity
    int32_t nextSlot = 0;   // the entry the next shown frame takes
    double restartedAtMs = 0;
    int64_t droppedFrames = 0;
    // The panel's figure as the last window frame that showed a new frame, or a redraw for the
    // line alone, left it: a stall changes it with nothing else on screen changing.
    double lineDrawnAtMs = 0;
    double lineDrawnFps = 0;
};

// Forgets every frame shown and dropped; the frame on screen at `nowMs` is where the count
// starts from.
void resetPlaybackHealth(PlaybackHealth& health, double nowMs);
// A new frame reached the screen at `nowMs` (not before the last one noted).
void noteFrameShown(PlaybackHealth& health, double nowMs);
// `count` frames fell due and were passed over unseen.
void noteFramesDropped(PlaybackHealth& health, int64_t count);
// Frames shown per second at `nowMs`: the frames shown in the trailing second divided by the
// time they took, from the frame before the first of them (or from the restart) to the last,
// or to `nowMs` once the wait for the next frame has outlasted their mean interval, so that a
// stall reads lower and lower. 0 when none was shown in the trailing second.
double shownFramesPerSecond(const PlaybackHealth& health, double nowMs);
// Whether the panel's line should be drawn again at `nowMs` though no new frame reached the
// screen: its figure, to the tenth it is shown with, has changed since it was last drawn (a
// stall reads less and less, then 0), and a quarter of a second has passed since, so that a
// stall costs a few window frames a second rather than one a turn. When it says so, the line
// counts as drawn.
bool healthLineNeedsRedraw(PlaybackHealth& health, double nowMs);

// The panel's line, e.g. "23.9 fps · 0 dropped" (a middle dot, U+00B7); no allocation.
struct PlaybackHealthText {
    char text[64];
};
PlaybackHealthText playbackHealthText(double framesPerSecond, int64_t droppedFrames);
