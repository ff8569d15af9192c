#pragma once
// What the real-loop test driver (tests/gui/drivers/play_sequence_driver) reports on standard
// output, parsed: the frames it drew with their times on the viewer's clock, and the moments
// the loading pass ended and clocked playback was anchored.

#include <optional>
#include <vector>

#include "tests/support/window_harness.h"

struct DriverLog {
    struct Shown {
        int frame;
        double turnStartMs;    // the turn that drew it began here (its tick read the clock after)
        double timeMs;         // and ended here
        size_t anchorsBefore;  // how many anchor lines came before it
    };
    struct Anchor {
        int frame;
        double timeMs;
        double fps;
    };
    std::vector<Shown> shown;  // in the order drawn
    std::optional<double> loadedMs;
    std::optional<Anchor> anchor;  // the first
    std::vector<Anchor> anchors;   // every one, in order
    std::optional<int> stoppedOn;
};

DriverLog readDriverLog(const Process& driver);
// Waits until the driver reports the loading pass over and says how playback went on; the log.
DriverLog waitForLoaded(const Process& driver);
// The frames drawn, in order, with repeats of the same frame folded.
std::vector<int> framesShown(const DriverLog& log);
