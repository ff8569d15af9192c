// The demo that `./run` opens for a new user: the generator's frames must form one sequence per
// format that the viewer's own scan finds and its decoders read, and the picture must move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "decode/frame_image.h"
#include "sequence/sequence.h"
#include "tests/support/temp_dir.h"

namespace {

int runDemoGenerator(const std::string& arguments) {
    std::string command = std::string(KINETTO_BUILD_DIR) + "/make_demo " + arguments;
    return std::system(command.c_str());
}

}  // namespace

TEST(DemoSequence, BothFormatsScanAndDecodeAndTheFramesDiffer) {
    TempDir dir;
    const std::string output = dir.file("demo");
    ASSERT_EQ(runDemoGenerator("'" + output + "' 4 64 36"), 0);

    for (const char* extension : {".exr", ".png"}) {
        std::vector<std::string> frames = scanSequence(output + "/demo_0001" + extension);
        ASSERT_EQ(frames.size(), 4u) << extension;
        FrameImage first = decodeFrame(frames[0], DecodeSettings{});
        FrameImage second = decodeFrame(frames[1], DecodeSettings{});
        ASSERT_TRUE(first.valid && second.valid) << extension;
        EXPECT_EQ(first.width, 64);
        EXPECT_EQ(first.height, 36);
        EXPECT_FALSE(std::equal(first.pixels.begin(), first.pixels.end(), second.pixels.begin()))
            << extension << ": the picture does not move";
    }
    // Nothing is left half-written beside the finished folder.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // A finished demo is kept as it is; bad arguments are refused.
    std::filesystem::remove(output + "/demo_0004.png");
    EXPECT_EQ(runDemoGenerator("'" + output + "'"), 0);
    EXPECT_FALSE(std::filesystem::exists(output + "/demo_0004.png"));
    EXPECT_NE(runDemoGenerator("'" + dir.file("other") + "' 0 2>/dev/null"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("other")));
}
