#pragma once
// The Open dialog's own state and its drawing apart from the window, so that the viewer and the
// tests (a GUI context without a display) run the same code. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "sequence/sequence.h"

// What keeps the pending path from being opened, found once when the dialog is set up for it.
enum class PathProblem { none, notFound, notReadable };

// Kept between frames and between showings; set up afresh only when the pending path changes.
struct OpenDialogState {
    std::string dialogPath;               // the pending path the fields below were set up for
    PathProblem pathProblem = PathProblem::none;  // shown in place of the count; Accept is off
    std::vector<std::string> candidates;  // scanSequence of dialogPath
    int inputType = 0;                    // 0 "Sequence", 1 "Single"
    int sizeChoice = 0;                   // index into sizeDivisors
    int stepChoice = 0;                   // index into stepChoices
    int inPosition = 1;                   // 1-based positions in candidates
    int outPosition = 1;
    int candidateCount = 1;  // number of candidates, 1 when there are none; Out's upper bound
    int probeWidth = 0;      // size of the first candidate; 0 = unknown
    int probeHeight = 0;
    bool windowSizedForSequence = true;  // the window is created at the Sequence size
    // The Missing line for the range it was found for, found again only when In, Out or the
    // candidates change rather than on every frame (ten thousand names take a while to read).
    bool missingKnown = false;
    int missingIn = 0, missingOut = 0;
    std::string missingLine;  // empty: nothing missing
};

extern OpenDialogState gOpenDialog;

// When `pendingPath` differs from state.dialogPath: Sequence, size "1", step "1", a fresh scan,
// In 1, Out the number of candidates, the probe of the first candidate, and whether the path is
// a file that can be read; the Missing line is found afresh. True when it set up anew (the caller
// then retitles the window); false for the same path, which keeps everything.
bool setUpOpenDialog(OpenDialogState& state, const std::string& pendingPath);

// Emits the dialog over a window of `width` x `height` window units, inside a GUI frame.
// The choices when Accept (the button, Enter or keypad Enter) was pressed this frame with a
// non-empty `pendingPath` and no state.pathProblem; nothing otherwise.
std::optional<OpenOptions> drawOpenDialogWindow(OpenDialogState& state,
                                                const std::string& pendingPath, float width,
                                                float height);
