#pragma once
// Reload (R): the open sequence scanned again with the choices it was opened with, keeping
// what can be kept, so that frames a render has written since are picked up without losing
// the place.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sequence/sequence.h"

struct Clip;

struct TransportPlaces {
    int32_t currentFrame = 0;
    int32_t inFrame = 0;
    int32_t outFrame = 0;
};

// Where the playhead and the play range land when a list of `oldCount` frames is replaced by
// one of `newCount` (>= 1), `moved` giving each old index's new one (-1: gone). The playhead
// and In stay on their files (a file gone: its old index, within the new list); Out follows
// the new last frame when it was at the old last, else stays on its file; In never passes Out.
TransportPlaces transportAfterReload(const TransportPlaces& old, int32_t oldCount,
                                     const std::vector<int32_t>& moved, int32_t newCount);

// Scans the clip's folder again with its opening choices: unchanged files keep their
// decoded frames (nothing is decoded for them), rewritten and failed ones are decoded again
// when next needed (those that had failed at once, see recheckFailedFrames), new files of the run
// are appended. Zoom, pan, adjustments and playing state stay; the title follows. Does nothing
// without a sequence opened through the Open dialog's choices, while the dialog is up, or when the
// folder now gives no frames. Main thread.
void reloadSequence(Clip& clip);
// reloadSequence with the folder read by `rescan` in place of rescanForReload (same arguments
// and contract): the seam for tests that change the folder while it is read.
using ReloadRescan = std::function<std::vector<std::string>(const OpenOptions& openedWith,
                                                            const std::string& firstPath)>;
void reloadSequenceWith(Clip& clip, const ReloadRescan& rescan);

// Takes in the clip's frames that failed before the last reload as the workers finish decoding them
// again (without workers, decodes them now), so a completed file loses its mark and a cut one
// keeps it. While playing there is nothing to do: playback decodes what it reaches. Called
// once per loop turn; main thread.
void recheckFailedFrames(Clip& clip);
