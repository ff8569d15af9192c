#pragma once
// Activation: a list of paths becomes the open sequence, from the Open dialog's choices, a
// dropped or named file, or a test driver. Everything the old sequence held is dropped in one
// place, so no viewer state survives it by accident. Main thread only.

#include <string>
#include <vector>

#include "sequence/sequence.h"

// Makes `paths` the open sequence: resets transport and view, empties the cache, forgets the
// failures told and the failed frames (opening the same files again tells them again), sets the
// budget, decodes frame 0, runs the post-activation step and rebuilds the title. `paths` may be
// the viewer's own frame list: it is copied before the old list is emptied.
void activateSequence(const std::vector<std::string>& paths);

// Scans `options.path` afresh, cuts the In-Out range with the step, stores frameStep and
// sizeFactor and activates the list. Does nothing at all when the scan comes back empty, and
// says so: folderUnreadable; none when it activated.
PathProblem openSequence(const OpenOptions& options);
// Activates the one file `options.path` with frameStep 1 when its extension is supported and
// it is a regular file (links followed); otherwise does nothing at all and says why
// (notAnImageType, notReadable); none when it activated.
PathProblem openSingle(const OpenOptions& options);
