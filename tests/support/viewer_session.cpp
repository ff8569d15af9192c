/*
 * Builds the title pattern of an open sequence and uses it to tell when the viewer has accepted
 * the Open dialog.
 */
#include "tests/support/viewer_session.h"

#include "tests/support/patterns.h"

namespace {

const std::string dash = "\xE2\x80\x94";  // the em dash of the titles

}  // namespace

std::string sequenceTitle(const std::string& prefix, int count) {
    // The frame number may stand as #### or as four digits.
    return "^Kinetto " + dash + " " + prefix + "(####|\\d{4})\\.png / " + std::to_string(count) +
           "f$";
}

std::optional<WindowId> startAndAccept(Process& viewer, const std::string& prefix, int count) {
    auto window = waitForWindow(viewer, "^Open " + dash + " " + prefix + "0001\\.png$");
    if (!window) return std::nullopt;
    pressKeys(*window, "Return");
    const std::string title = sequenceTitle(prefix, count);
    // waitForTitle returns the last title even after a timeout, so it is matched again.
    if (!matchesWhole(waitForTitle(*window, title), title)) return std::nullopt;
    return window;
}
