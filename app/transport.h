#pragma once
// Playback transport and the window title. Every control moves the playhead through these.

#include <cstdint>
#include <string>

// Milliseconds of the monotonic clock, with sub-millisecond precision.
double clockMs();

void seekTo(int32_t index);  // clamps to the sequence; rebuilds the title while stopped
void startPlayback();
void stopPlayback();
void updateWindowTitle();

// One turn of playback (loading pass or clocked), at time `nowMs`. The main loop calls it
// with clockMs() while playing; tests call it with a clock of their own.
void playbackTick(double nowMs);

// The title for the given state, as updateWindowTitle sets it (without the window).
std::string windowTitleText(int32_t frameCount, const std::string& framePath, bool playing,
                            int32_t sizeFactor, int32_t frameStep);
