#include "app/playback_health.h"

#include <cinttypes>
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
}

void noteFrameShown(PlaybackHealth& health, double nowMs) {
    health.shownAtMs[static_cast<size_t>(health.nextSlot)] = nowMs;
    health.nextSlot = (health.nextSlot + 1) % PlaybackHealth::capacity;
    if (health.shownHeld < PlaybackHealth::capacity) ++health.shownHeld;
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
    const double spanMs = shownBefore(health, 0) - fromMs;
    return spanMs > 0 ? frames * 1000.0 / spanMs : 0;
}

PlaybackHealthText playbackHealthText(double framesPerSecond, int64_t droppedFrames) {
    PlaybackHealthText line;
    std::snprintf(line.text, sizeof line.text, "%.1f fps \xC2\xB7 %" PRId64 " dropped",
                  framesPerSecond, droppedFrames);
    return line;
}
