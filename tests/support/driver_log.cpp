/*
 * Parses the standard output a driver process has written to a file. Each call reads the file from
 * the start, so a log taken while the driver runs is a snapshot, and waitForLoaded polls by
 * replacing its log with a newer one. Lines with an unknown first word or unreadable numbers are
 * skipped.
 */
#include "tests/support/driver_log.h"

#include <sstream>
#include <string>

#include "tests/support/fixtures.h"

DriverLog readDriverLog(const Process& driver) {
    DriverLog log;
    std::istringstream in(readWholeFile(driver.stdoutPath));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "shown") {
            DriverLog::Shown s{};
            // Ties the frame to an anchor: 0 means it was drawn before the first one.
            s.anchorsBefore = log.anchors.size();
            if (words >> s.frame >> s.turnStartMs >> s.timeMs) log.shown.push_back(s);
        } else if (kind == "loaded") {
            double t = 0;
            if (words >> t) log.loadedMs = t;
        } else if (kind == "anchor") {
            DriverLog::Anchor a{};
            if (words >> a.frame >> a.timeMs >> a.fps) {
                if (!log.anchor) log.anchor = a;
                log.anchors.push_back(a);
            }
        } else if (kind == "stopped") {
            int frame = 0;
            if (words >> frame) log.stoppedOn = frame;
        }
    }
    return log;
}

DriverLog waitForLoaded(const Process& driver) {
    DriverLog log;
    waitUntil([&] {
        log = readDriverLog(driver);
        // Tests that a time was reported, so a time of 0 counts too.
        return log.loadedMs && (log.anchor || log.stoppedOn || !isRunning(driver));
    });
    return log;
}

std::vector<int> framesShown(const DriverLog& log) {
    std::vector<int> frames;
    // Folds neighbours only: 1, 1, 2, 1 gives 1, 2, 1.
    for (const DriverLog::Shown& s : log.shown)
        if (frames.empty() || frames.back() != s.frame) frames.push_back(s.frame);
    return frames;
}
