#pragma once
// The OpenEXR layer shown (L, Shift+L): frame 0's layers in turn, the choice holding for every
// frame of the sequence.

#include <cstdint>
#include <string>
#include <vector>

struct Clip;

// Shows the clip's layer `steps` after the one shown (negative: before it), wrapping round frame
// 0's layers. The frames cached for the old layer are dropped and decoded again by the workers
// while paused, the one at the playhead first (playing, playback decodes what it reaches);
// the playhead, zoom and pan stay. Does nothing with fewer than two layers or while the Open
// dialog is up. Main thread.
// Stepping A's layer shows B's layer of the same name, where B has one.
void stepLayer(Clip& clip, int32_t steps);
// Shows B's layer named `name` as stepLayer would, where B has one; nothing otherwise (an
// empty name: each file's first, which a new clip shows already).
void showLayerNamed(Clip& clip, const std::string& name);

// The cached frames `cached` in the order to decode them again: from `currentFrame` on, then
// round from the first, as playback meets them.
std::vector<int32_t> framesFromPlayhead(std::vector<int32_t> cached, int32_t currentFrame);
