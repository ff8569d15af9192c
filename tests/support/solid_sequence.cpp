/*
 * Writes numbered single-colour PNG files, counting from 1, and returns their paths in frame
 * order.
 */
#include "tests/support/solid_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "tests/support/fixtures.h"

std::vector<std::string> writeSolidSequence(const std::string& folder, const std::string& prefix,
                                            int count, int width, int height) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        paths.push_back(folder + "/" + prefix + number + ".png");
        // The second colour value tells frames apart: 20, 40, 60 and so on, modulo 256, so frame
        // 13 gets 4.
        EXPECT_TRUE(writePng(paths.back(),
                             solidImage(width, height, 200, static_cast<uint8_t>(20 * i), 40)));
    }
    return paths;
}
