#include "app/playback_health.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

constexpr double trailingMs = 1000;

// The entry `back` places before the newest (0 is the newest); `back` < shownHeld.
double shownBefore(const PlaybackHealth& health, int32_t back) {
    const int32_t slot =
        (health.nextSlot - 1 - back + 2 * PlaybackHealth::capacity) % PlaybackHealth::capacity;
    return health.shownAtMs[static_cast<size_t>(slot)];
}

}  // namespace

void resetPlaybackHealth(PlaybackHealth& health, double nowMs) {
    health.shownHeld = 0;
    health.nextSlot = 0;
    health.restartedAtMs = nowMs;
    health.droppedFrames = 0;
    health.lineDrawnAtMs = nowMs;
    health.lineDrawnFps = 0;
}

void noteFrameShown(PlaybackHealth& health, double nowMs) {
    health.shownAtMs[static_cast<size_t>(health.nextSlot)] = nowMs;
    health.nextSlot = (health.nextSlot + 1) % PlaybackHealth::capacity;
    if (health.shownHeld < PlaybackHealth::capacity) ++health.shownHeld;
    // The window frame that shows the new frame draws the line too.
    health.lineDrawnAtMs = nowMs;
    health.lineDrawnFps = shownFramesPerSecond(health, nowMs);
}

void noteFramesDropped(PlaybackHealth& health, int64_t count) {
    if (count > 0) health.droppedFrames += count;
}

// A bare count of the frames in the trailing second would flicker: at 24 fps the frame 24
// periods back lies on the edge of that second, and a fraction of a millisecond of lateness
// puts it inside (25) or outside (24). Dividing the frames by the time they took, measured from
// the frame before them, reads 24.0 either way.
double shownFramesPerSecond(const PlaybackHealth& health, double nowMs) {
    int32_t inSecond = 0;
    while (inSecond < health.shownHeld && shownBefore(health, inSecond) > nowMs - trailingMs)
        ++inSecond;
    if (inSecond == 0) return 0;
    int32_t frames = inSecond;
    double fromMs = health.restartedAtMs;  // the frame on screen when the count restarted
    if (inSecond < health.shownHeld) {
        fromMs = shownBefore(health, inSecond);
    } else if (health.shownHeld == PlaybackHealth::capacity) {
        // More frames in a second than the ring holds: the oldest is the start.
        fromMs = shownBefore(health, inSecond - 1);
        --frames;
    }
    // Within the frames' own mean interval the next frame is not late yet; past it, the wait
    // counts, beyond that one interval: a stall then reads lower at every moment, and 0 once a
    // whole second has passed without a frame.
    const double lastMs = shownBefore(health, 0);
    const double meanIntervalMs = (lastMs - fromMs) / frames;
    const double spanMs = std::max(lastMs - fromMs, nowMs - fromMs - meanIntervalMs);
    return spanMs > 0 ? frames * 1000.0 / spanMs : 0;
}

bool healthLineNeedsRedraw(PlaybackHealth& health, double nowMs) {
    constexpr double refreshMs = 250;
    if (nowMs - health.lineDrawnAtMs < refreshMs) return false;
    const double fps = shownFramesPerSecond(health, nowMs);
    if (std::lround(fps * 10) == std::lround(health.lineDrawnFps * 10)) return false;
    health.lineDrawnAtMs = nowMs;
    health.lineDrawnFps = fps;
    return true;
}

PlaybackHealthText playbackHealthText(double framesPerSecond, int64_t droppedFrames) {
    PlaybackHealthText line;
    std::snprintf(line.text, sizeof line.text, "%.1f fps \xC2\xB7 %" PRId64 " dropped",
                  framesPerSecond, droppedFrames);
    return line;
}
