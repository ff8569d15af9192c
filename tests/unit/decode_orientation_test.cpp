// JPEG orientation: a camera held upright stores its picture turned, with an EXIF tag that says
// how to show it. Such photographs were shown lying on their side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "decode/decoders.h"
#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

enum Quadrant { TL, TR, BL, BR };
const uint8_t kQuadrantColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// 32 x 16, a flat colour in each quadrant (whole JPEG blocks, so they come back nearly exact).
TestImage quadrantPicture() {
    TestImage image = solidImage(32, 16, 0, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t* colour = kQuadrantColours[(y >= 8 ? 2 : 0) + (x >= 16 ? 1 : 0)];
            uint8_t* p = image.at(x, y);
            p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
        }
    return image;
}

bool near(const FrameImage& frame, int x, int y, Quadrant quadrant) {
    const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4];
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(kQuadrantColours[quadrant][c])) > 24) return false;
    return true;
}

int orientationOf(const std::string& bytes) {
    return jpegExifOrientation(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(JpegOrientation, EachOrientationIsShownUpright) {
    // Which stored quadrant each upright corner shows, as the EXIF definition words it (the
    // stored first row is the upright top, right, bottom or left side, and so on).
    const struct {
        int orientation;
        Quadrant upright[4];  // top-left, top-right, bottom-left, bottom-right
    } cases[] = {
        {1, {TL, TR, BL, BR}}, {2, {TR, TL, BR, BL}}, {3, {BR, BL, TR, TL}}, {4, {BL, BR, TL, TR}},
        {5, {TL, BL, TR, BR}}, {6, {BL, TL, BR, TR}}, {7, {BR, TR, BL, TL}}, {8, {TR, BR, TL, BL}},
    };
    const TestImage stored = quadrantPicture();
    TempDir dir;
    for (bool bigEndian : {false, true})
        for (const auto& c : cases) {
            const std::string path = dir.file("photo.jpg");
            ASSERT_TRUE(writeJpegWithOrientation(path, stored, c.orientation, bigEndian));
            FrameImage frame = decodeFrame(path, DecodeSettings{});
            ASSERT_TRUE(frame.valid) << c.orientation << ": " << frame.failure;
            const bool quarter = c.orientation >= 5;
            EXPECT_EQ(frame.width, quarter ? 16 : 32) << c.orientation;
            EXPECT_EQ(frame.height, quarter ? 32 : 16) << c.orientation;
            // The window follows the oriented size: the probe says it too.
            int32_t width = 0, height = 0;
            EXPECT_TRUE(probeImageSize(path, width, height));
            EXPECT_EQ(width, frame.width) << c.orientation;
            EXPECT_EQ(height, frame.height) << c.orientation;
            const int w = frame.width, h = frame.height;
            const int points[4][2] = {
                {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
            for (int corner = 0; corner < 4; ++corner)
                EXPECT_TRUE(near(frame, points[corner][0], points[corner][1], c.upright[corner]))
                    << "orientation " << c.orientation << ", corner " << corner
                    << (bigEndian ? ", big-endian" : "");
            // The reduction works on the upright frame.
            FrameImage half = decodeFrame(path, DecodeSettings{2});
            EXPECT_EQ(half.width, w / 2) << c.orientation;
            EXPECT_EQ(half.height, h / 2) << c.orientation;
        }
}

TEST(JpegOrientation, AMalformedExifBlockIsIgnored) {
    const std::string good = exifOrientationBlock(6);
    ASSERT_EQ(orientationOf(withApp1Segment("\xFF\xD8\xFF\xD9", good)), 6);
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string block = good;
        block.replace(at, bytes.size(), bytes);
        return block;
    };
    // Offsets inside the block: "Exif\0\0" (6), then TIFF: order (2), 42 (2), directory (4),
    // count (2), entries of 12.
    const struct {
        const char* what;
        std::string block;
    } cases[] = {
        {"cut inside the TIFF header", good.substr(0, 10)},
        {"cut inside the orientation entry", good.substr(0, 6 + 8 + 2 + 12 + 6)},
        {"unknown byte order", patched(6, "XX")},
        {"not 42", patched(8, std::string("\x2B\0", 2))},
        {"directory beyond the block", patched(10, std::string("\xF0\xFF\0\0", 4))},
        {"directory at the last byte", patched(10, std::string("\x1D\0\0\0", 4))},
        // The walk ends at the block's end: an orientation entry further on is never read.
        {"more entries than the block holds, the orientation not among them",
         patched(14, std::string("\xE8\x03", 2)).replace(28, 2, "\x13\x01")},
        {"orientation 9", patched(6 + 8 + 2 + 12 + 8, std::string("\x09\0", 2))},
        {"orientation 0", patched(6 + 8 + 2 + 12 + 8, std::string("\0\0", 2))},
        {"orientation as a long", patched(6 + 8 + 2 + 12 + 2, std::string("\x04\0", 2))},
        {"two values", patched(6 + 8 + 2 + 12 + 4, std::string("\x02\0", 2))},
        {"not Exif", patched(0, "Exit")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orientationOf(withApp1Segment("\xFF\xD8\xFF\xD9", c.block)), 1) << c.what;
    // Segments that are not what they claim end the search, never a read past the bytes.
    const std::string start("\xFF\xD8", 2);
    EXPECT_EQ(orientationOf(start + "\xFF\xE1\xFF\xFF" + good), 1);  // longer than the file
    EXPECT_EQ(orientationOf(start + std::string("\xFF\xE1\0\x01", 4) + good), 1);  // below 2
    EXPECT_EQ(orientationOf(start + "\x12\x34" + good), 1);                        // no marker
    EXPECT_EQ(
        orientationOf(start + std::string("\xFF\xDA\0\x04\0\0", 6) + withApp1Segment(start, good)),
        1);
    EXPECT_EQ(orientationOf(start), 1);

    // A photograph with a damaged block is shown as stored.
    TempDir dir;
    const std::string path = dir.file("damaged.jpg");
    ASSERT_TRUE(writeJpeg(path, quadrantPicture()));
    writeFile(path, withApp1Segment(readWholeFile(path), patched(10, "\xF0\xFF\xFF\xFF")));
    FrameImage frame = decodeFrame(path, DecodeSettings{});
    ASSERT_TRUE(frame.valid) << frame.failure;
    EXPECT_EQ(frame.width, 32);
    EXPECT_TRUE(near(frame, 4, 4, TL));
}
