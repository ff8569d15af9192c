#pragma once
// Steps shared by the real-window tests that start the viewer on a sequence of their own.
#include <optional>
#include <string>
#include <vector>

#include "tests/support/solid_sequence.h"
#include "tests/support/window_harness.h"

// The viewer's title pattern (a regular expression) while the sequence `prefix####.png` of
// `count` frames is open.
std::string sequenceTitle(const std::string& prefix, int count);

// Waits for the Open dialog of `prefix0001.png`, accepts it with Return and waits for the
// sequence's title; the window once the sequence plays, nothing if either never came.
std::optional<WindowId> startAndAccept(Process& viewer, const std::string& prefix, int count);
