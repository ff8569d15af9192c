#pragma once
// Activation: a list of paths becomes a clip's sequence, from the Open dialog's choices, a
// dropped or named file, or a test driver. Everything the clip's old sequence held is dropped in
// one place, so no state survives it by accident. Main thread only.

#include <string>
#include <vector>

#include "app/clip.h"
#include "sequence/sequence.h"

// Makes `paths` the clip's sequence, with the load settings `sizeFactor` and `frameStep`
// (clamped to at least 1) and `keepFloat` (high-dynamic-range files stay half floats): empties
// its cache, forgets the failures told and the failed frames (opening the same files again
// tells them again), gives it the viewer's budget, starts its workers on the new list and decodes
// frame 0. `paths` may be the clip's own frame list: it is copied before the old list is emptied.
// The clip is a new one to the renderer (a new serial). The viewer's transport is not touched:
// activateSequence does that for the shown clip.
void loadClip(Clip& clip, const std::vector<std::string>& paths, int32_t sizeFactor,
              int32_t frameStep, bool keepFloat);

// Makes `paths` the shown clip's sequence with its current load settings (loadClip), and resets
// the transport and view for it: runs the post-activation step and rebuilds the title.
void activateSequence(const std::vector<std::string>& paths);

// Scans `options.path` afresh, cuts the In-Out range with the step and activates the list with
// the options' load settings. Does nothing at all when the scan comes back empty, and says so:
// folderUnreadable; none when it activated.
PathProblem openSequence(const OpenOptions& options);
// Activates the one file `options.path` with frameStep 1 when its extension is supported and
// it is a regular file (links followed); otherwise does nothing at all and says why
// (notAnImageType, notReadable); none when it activated.
PathProblem openSingle(const OpenOptions& options);
