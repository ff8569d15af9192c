#include "tests/support/viewer_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "tests/support/fixtures.h"
#include "tests/support/patterns.h"

namespace {

const std::string dash = "\xE2\x80\x94";  // the em dash of the titles

}  // namespace

std::vector<std::string> writeSolidSequence(const std::string& folder, const std::string& prefix,
                                            int count, int width, int height) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        paths.push_back(folder + "/" + prefix + number + ".png");
        EXPECT_TRUE(writePng(paths.back(),
                             solidImage(width, height, 200, static_cast<uint8_t>(20 * i), 40)));
    }
    return paths;
}

std::string sequenceTitle(const std::string& prefix, int count) {
    return "^Kinetto " + dash + " " + prefix + "(####|\\d{4})\\.png / " + std::to_string(count) +
           "f$";
}

std::optional<WindowId> startAndAccept(Process& viewer, const std::string& prefix, int count) {
    auto window = waitForWindow(viewer, "^Open " + dash + " " + prefix + "0001\\.png$");
    if (!window) return std::nullopt;
    pressKeys(*window, "Return");
    const std::string title = sequenceTitle(prefix, count);
    if (!matchesWhole(waitForTitle(*window, title), title)) return std::nullopt;
    return window;
}
