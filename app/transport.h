#pragma once
// Playback transport and the window title. Every control moves the playhead through these.
// The transport is the viewer's; each operation is told the clip whose frames it plays (the
// shown clip). The clock is read only at the edges: the *At forms and playbackTick take the
// time as a value, so tests drive playback with a clock of their own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Clip;
struct WindowFrameTiming;

// Milliseconds of the monotonic clock, with sub-millisecond precision.
double clockMs();

void seekTo(const Clip& clip,
            int32_t index);  // clamps to the clip; rebuilds the title while stopped
// seekTo, and while playing the clock starts again from there (reanchorPlaybackAt). Presents.
void seekKeepingPlayback(const Clip& clip, int32_t index);
// Stops playback and shows frame `index` (clamped): the step and jump keys and buttons.
void stopAndSeek(Clip& clip, int32_t index);
// The play range from the keyboard or the timeline's markers: In never passes Out and Out never
// passes In, both within the sequence. Playback goes on; a playhead the range leaves behind
// follows the marker that moved.
void setInFrame(const Clip& clip, int32_t index);
void setOutFrame(const Clip& clip, int32_t index);
void startPlayback(Clip& clip);  // startPlaybackAt(clockMs())
// Stops and rebuilds the title; the loading pass stays as it is. The clip's cache goes back to
// least recently used out first, for the stepping and scrubbing that follow.
void stopPlayback(Clip& clip);
// Space, the play button and a double-click on the picture: stops while playing, else starts.
void togglePlayback(Clip& clip);
// Gives the window the title windowTitleText (below) makes of the frame shown now; nothing
// without a window or while the Open dialog (which has its own title) is up.
void updateWindowTitle(const Clip& clip);

// Starts playback anchored at `nowMs`, from the In frame when the playhead is at or past Out.
void startPlaybackAt(Clip& clip, double nowMs);
// Sets the chosen rate (frames per second, above 0). While playing, the anchor moves to the
// frame now shown and `nowMs`, so the new rate applies from there without a jump.
void setPlaybackRate(double fps, double nowMs);
// Playback runs on from the frame now shown as if started there at `nowMs`, and its count of
// frames shown and dropped starts afresh. For a playhead moved while playing: without it the
// next tick goes back to the frame the old anchor has due.
void reanchorPlaybackAt(double nowMs);
// Frames of the sequence shown per second: the rate divided by a frame step above 1.
double effectiveRate(double playbackFps, int32_t frameStep);

// The frames playback shows after `frame`, in order, at most `limit`: up to `outFrame`, then
// from `inFrame` again under LOOP; a whole cycle at most.
std::vector<int32_t> framesAfter(int32_t frame, int32_t inFrame, int32_t outFrame, bool loop,
                                 int32_t limit);

// When playback next changes the frame shown, in ms on clockMs, seen at `nowMs`: `nowMs`
// itself during the loading pass (a frame every turn), the start of the next frame period of
// the clock while clocked (`nowMs` when a frame is due and at hand; the next period when the
// frame due is still with the decode workers, whose wake comes first if they finish it), and
// infinity while stopped or while the play range is one frame that is already shown (a still
// image under LOOP).
double nextFrameDueMs(const Clip& clip, double nowMs);

// One turn of playback (loading pass or clocked), at time `nowMs`. The main loop calls it
// with clockMs() while playing; tests call it with a clock of their own. It never waits for a
// decode worker: a frame due but not decoded yet leaves the frame on screen where it is.
void playbackTick(Clip& clip, double nowMs);

// The title for the given state, as updateWindowTitle sets it (without the window).
std::string windowTitleText(int32_t frameCount, const std::string& framePath, bool playing,
                            int32_t sizeFactor, int32_t frameStep);
// The name the title shows for a path: the file name, with the digits that end its stem
// replaced by "####" while playing.
std::string titleDisplayName(const std::string& framePath, bool playing);
// `text` cut to at most `maxBytes` bytes without leaving half a UTF-8 character at the end.
std::string truncateUtf8(std::string text, size_t maxBytes);

// When the loading pass may next draw its picture: a display interval after the last window
// frame began, and no sooner than three times its cost after it ended, so that drawing takes
// at most a quarter of the time and leaves the decode workers their cores (a 1080p window
// frame costs 16-22 ms of processor time on a software rasteriser).
double loadingPassDrawNotBefore(const WindowFrameTiming& timing);
