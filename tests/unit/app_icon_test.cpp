// The icon the window carries and the build writes for the desktop: one drawing at any size.
#include "ui/app_icon.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct Pixel {
    int r, g, b, a;
};

Pixel pixelAt(const std::vector<unsigned char>& rgba, int size, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * size + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

}  // namespace

// At every size the window and the desktop ask for: a square tile, clear in the corners, opaque
// inside, with the white play mark on the warm front frame.
TEST(AppIcon, EverySizeIsTheSameTile) {
    for (int size : {16, 22, 32, 48, 64, 256}) {
        const std::vector<unsigned char> rgba = drawAppIcon(size);
        ASSERT_EQ(rgba.size(), static_cast<size_t>(size) * size * 4) << size;
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(pixelAt(rgba, size, x, y).a, 0) << size << ": corner " << x << "," << y;
        // The play mark sits on the front frame's centre, at (0.44, 0.58) of the side.
        const Pixel mark = pixelAt(rgba, size, static_cast<int>(0.44f * static_cast<float>(size)),
                                   static_cast<int>(0.58f * static_cast<float>(size)));
        EXPECT_EQ(mark.a, 255) << size;
        EXPECT_GT(mark.r + mark.g + mark.b, 3 * 200) << size << ": the play mark is white";
        // The tile's dark edge, left of the frames.
        const Pixel tile = pixelAt(rgba, size, size / 10, size / 2);
        EXPECT_EQ(tile.a, 255) << size;
        EXPECT_LT(tile.r + tile.g + tile.b, 3 * 64) << size << ": the tile is dark";
    }
}

TEST(AppIcon, SizesOutsideTheRangeGiveNothing) {
    for (int size : {0, -1, 1025, 1 << 30}) EXPECT_TRUE(drawAppIcon(size).empty()) << size;
    EXPECT_EQ(drawAppIcon(1).size(), 4u);
}
