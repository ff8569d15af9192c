#pragma once
// Steps shared by the real-window tests that start the viewer on a sequence of their own.
#include <optional>
#include <string>
#include <vector>

#include "tests/support/window_harness.h"

// prefix0001.png ... in `folder` (made if missing): `count` frames of one colour each, a
// different one per frame; their paths.
std::vector<std::string> writeSolidSequence(const std::string& folder, const std::string& prefix,
                                            int count, int width = 320, int height = 200);

// The viewer's title pattern (a regular expression) while the sequence `prefix####.png` of
// `count` frames is open.
std::string sequenceTitle(const std::string& prefix, int count);

// Waits for the Open dialog of `prefix0001.png`, accepts it with Return and waits for the
// sequence's title; the window once the sequence plays, nothing if either never came.
std::optional<WindowId> startAndAccept(Process& viewer, const std::string& prefix, int count);
