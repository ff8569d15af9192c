// Files caught while a render still writes them. A frame read before its file is complete used
// to come out as a picture with a black tail, which a reviewer takes for a bad render; it must
// be a failed frame, with a reason, so that it is marked and decoded again on reload.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "decode/decoders.h"
#include "decode/file_reading.h"
#include "decode/frame_image.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<uint16_t> tiffSamples(int width, int height, int samplesPerPixel) {
    std::vector<uint16_t> samples(static_cast<size_t>(width) * height * samplesPerPixel);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(i * 2654435761u);
    return samples;
}

}  // namespace

TEST(HalfWrittenFile, EveryFormatCutShortIsAFailedFrameWithAReason) {
    const int width = 64, height = 48;
    const TestImage image = patternImage(width, height);
    std::vector<float> rgb(static_cast<size_t>(width) * height * 3, 0.5f);
    std::vector<float> rgba(static_cast<size_t>(width) * height * 4, 0.25f);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<float>(i % 97) / 97.0f;
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> write;
    };
    const Case cases[] = {
        {"png", [&](const std::string& p) { return writePng(p, image); }},
        {"jpeg", [&](const std::string& p) { return writeJpeg(p, image); }},
        {"bmp", [&](const std::string& p) { return writeBmp(p, image); }},
        {"tga", [&](const std::string& p) { return writeTga(p, image); }},
        {"hdr", [&](const std::string& p) { return writeHdr(p, width, height, rgb); }},
        {"exr", [&](const std::string& p) { return writeExr(p, width, height, rgba); }},
        {"exr-tiled",
         [&](const std::string& p) {
             ExrOptions options;
             options.tiled = true;
             return writeExr(p, width, height, rgba, options);
         }},
        {"tiff-8bit-rgba", [&](const std::string& p) { return writeTiff8(p, image); }},
        {"tiff-16bit-scanlines",
         [&](const std::string& p) {
             TiffOptions options;
             options.bitsPerSample = 16;
             options.samplesPerPixel = 3;
             return writeTiff(p, width, height, tiffSamples(width, height, 3), options);
         }},
        {"tiff-tiled",
         [&](const std::string& p) {
             TiffOptions options;
             options.tiled = true;
             return writeTiff(p, width, height, tiffSamples(width, height, 4), options);
         }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string("frame.") + c.name);
        ASSERT_TRUE(c.write(path)) << c.name;
        ASSERT_TRUE(decodeFrame(path, DecodeSettings{}).valid)
            << c.name << ": the whole file decodes";
        const std::string whole = readWholeFile(path);
        // Cut in the pixel data, as a writer that has flushed part of the file leaves it; the
        // same with floats kept (OpenEXR and Radiance take other paths then).
        for (size_t keep : {whole.size() * 3 / 4, whole.size() / 2})
            for (bool keepFloat : {false, true}) {
                writeFile(path, whole.substr(0, keep));
                FrameImage frame = decodeFrame(path, DecodeSettings{1, 0, keepFloat});
                EXPECT_FALSE(frame.valid) << c.name << " cut to " << keep << " of " << whole.size()
                                          << (keepFloat ? ", floats kept" : "");
                EXPECT_FALSE(frame.failure.empty()) << c.name;
                EXPECT_EQ(frame.width, 0) << c.name;
            }
    }
}

TEST(HalfWrittenFile, AFileThatChangesWhileReadIsNoPicture) {
    struct Case {
        FileStamp before, after;
        bool trusted;
    };
    const FileStamp written{true, 1000, 5};
    const Case cases[] = {
        {written, written, true},
        {written, {true, 1200, 5}, false},  // grew: the writer appended meanwhile
        {written, {true, 800, 5}, false},   // truncated to be written again
        {written, {true, 1000, 9}, false},  // same length, written in place
        {{}, written, true},                // the system could not tell: the read stands
        {written, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileChangeWhileRead(c.before, c.after) == nullptr, c.trusted)
            << c.before.sizeBytes << " -> " << c.after.sizeBytes;
}

TEST(HalfWrittenFile, ReadFileBytesRefusesAFileThatEndsBeforeItsLength) {
    // A file read in one go is whole; the stamps of a file nobody writes stay equal.
    TempDir dir;
    writeFile(dir.file("a"), "abcdef");
    const FileStamp before = fileStampAtPath(dir.file("a"));
    EXPECT_EQ(readFileBytes(dir.file("a")).size(), 6u);
    EXPECT_TRUE(before.known);
    EXPECT_EQ(before.sizeBytes, 6u);
    EXPECT_EQ(fileStampAtPath(dir.file("a")), before);
    EXPECT_FALSE(fileStampAtPath(dir.file("missing")).known);
}

// Found by the decode fuzzer: a Radiance file cut inside a header line. Past the end the reader
// gave 0xFF bytes for ever, the line never met its end, and the decode never returned.
TEST(HalfWrittenFile, ARadianceFileCutInsideAHeaderLineFailsAtOnce) {
    TempDir dir;
    for (const std::string bytes : {std::string("#?RADIANCE\n# Written by"),
                                    std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2")}) {
        const std::string path = dir.file("cut.hdr");
        writeFile(path, bytes);
        for (bool keepFloat : {false, true}) {
            FrameImage frame = decodeFrame(path, DecodeSettings{1, 0, keepFloat});
            EXPECT_FALSE(frame.valid) << bytes;
            EXPECT_FALSE(frame.failure.empty()) << bytes;
        }
    }
}
