// Writes one small file of every format and layout the decoders handle into a directory, as
// the starting corpus of the decode fuzzer: write_seed_corpus DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"

// Runs every writer even after one has failed: `ok &=` evaluates its right side whatever `ok`
// holds, so one bad fixture costs only itself. The exit code is 2 for a wrong argument count, 1
// when a writer reported failure and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seed_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Makes missing parent folders too, and accepts a folder that is already there. This overload
    // throws on failure, and nothing here catches it.
    std::filesystem::create_directories(dir);
    auto at = [&](const char* name) { return dir + "/" + name; };
    const TestImage image = patternImage(7, 5, 200);
    bool ok = true;

    for (int channels = 1; channels <= 4; ++channels) {
        ok &= writePng(at(("png" + std::to_string(channels)).c_str()), image, channels);
        ok &= writeTiff8(at(("tiff8_" + std::to_string(channels)).c_str()), image, channels);
        std::vector<uint16_t> samples;
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            for (int c = 0; c < channels; ++c)
                samples.push_back(static_cast<uint16_t>(image.rgba[i + c] * 257));
        TiffOptions striped;
        striped.bitsPerSample = 16;
        striped.samplesPerPixel = channels;
        // Two rows a strip over five rows gives three strips, the last with a single row, so a
        // short final strip is covered.
        striped.rowsPerStrip = 2;
        ok &= writeTiff(at(("tiff16_" + std::to_string(channels)).c_str()), 7, 5, samples, striped);
        TiffOptions other = striped;
        other.compression = 5;  // LZW
        // With one channel, separate and interleaved planes hold the same bytes, so the separate
        // layout is asked for from two channels up.
        other.separatePlanes = channels > 1;
        ok &= writeTiff(at(("tiff16_lzw_planes_" + std::to_string(channels)).c_str()), 7, 5,
                        samples, other);
        // Starts again from the striped options, so that separate planes do not carry over into
        // the tiled file.
        other = striped;
        other.tiled = true;
        other.compression = 8;  // Deflate
        ok &= writeTiff(at(("tiff16_tiled_" + std::to_string(channels)).c_str()), 7, 5, samples,
                        other);
    }
    ok &= writeBmp(at("bmp3"), image, 3);
    ok &= writeBmp(at("bmp4"), image, 4);
    ok &= writeTga(at("tga3"), image, 3);
    ok &= writeTga(at("tga4"), image, 4);
    ok &= writeJpeg(at("jpeg444"), image, 90, false);
    ok &= writeJpeg(at("jpeg420"), image, 60, true);
    ok &= writeCmykJpeg(at("jpeg_cmyk"), 7, 5, image.rgba, false);
    ok &= writeCmykJpeg(at("jpeg_ycck"), 7, 5, image.rgba, true);

    std::vector<float> rgb, rgba;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) rgb.push_back(image.rgba[i + c] / 64.0f);
        // Bytes 0 to 255 become -0.5 to 3.484375, giving values below 0 and above 1. The `rgb`
        // values above get no offset, since Radiance's shared-exponent pixels cannot hold
        // negatives.
        for (int c = 0; c < 4; ++c) rgba.push_back(image.rgba[i + c] / 64.0f - 0.5f);
    }
    ok &= writeHdr(at("hdr"), 7, 5, rgb);
    const struct {
        const char* name;
        ExrOptions options;
    } exrs[] = {
        {"exr_zip", {}},
        {"exr_piz_window", {-3, 2, 4, true, 4}},
        {"exr_none_rgb", {0, 0, 0, false, 0}},
        {"exr_tiled", {5, -6, 0, true, 3, true}},
    };
    for (const auto& exr : exrs) ok &= writeExr(at(exr.name), 7, 5, rgba, exr.options);
    // Layers and parts as renderers write them, a data window placed in a display window, and
    // a file of deep data alone.
    auto part = [&](const std::string& name, const std::vector<std::string>& channels) {
        ExrPart p;
        p.name = name;
        p.dataWidth = 7;
        p.dataHeight = 5;
        for (size_t c = 0; c < channels.size(); ++c) {
            std::vector<float> values;
            for (size_t i = 0; i < rgba.size(); i += 4) values.push_back(rgba[i + c % 4]);
            p.channels.push_back({channels[c], values, channels[c].back() == 'Z'});
        }
        return p;
    };
    ok &= writeExrParts(at("exr_layers"),
                        {part("", {"ViewLayer.Combined.A", "ViewLayer.Combined.B",
                                   "ViewLayer.Combined.G", "ViewLayer.Combined.R",
                                   "ViewLayer.Depth.Z", "ViewLayer.Normal.X",
                                   "ViewLayer.Normal.Y", "ViewLayer.Normal.Z"})});
    ok &= writeExrParts(at("exr_parts"), {part("depth", {"Z"}), part("rgba", {"A", "B", "G", "R"})});
    ExrPart placed = part("", {"B", "G", "R", "Z"});
    // The data covers x -2 to 4 and y 3 to 7, the display 0 to 5 both ways. Data therefore sticks
    // out on the left and below, while column 5 and rows 0 to 2 of the display have none.
    placed.dataMinX = -2, placed.dataMinY = 3;
    placed.displayMinX = 0, placed.displayMinY = 0, placed.displayWidth = 6, placed.displayHeight = 6;
    ok &= writeExrParts(at("exr_placed"), {placed});
    ExrPart deep = part("deep", {"A", "Z"});
    deep.deep = true;
    // Only the first part is marked deep; the second, "y", is left as `part` made it.
    ok &= writeExrParts(at("exr_deep"), {deep, part("y", {"Y"})});
    // Hostile and unusual files: a display window of a billion pixels around the data, and
    // subsampled channels.
    ExrPart wide = part("", {"B", "G", "R"});
    // The window runs from -500000000 to 500000000, so both ends still fit a 32-bit integer. The
    // file stays small because OpenEXR stores pixels for the data window alone.
    wide.displayMinX = -500000000, wide.displayWidth = 1000000001, wide.displayHeight = 1;
    ok &= writeExrParts(at("exr_huge_display_window"), {wide});
    ExrPart subsampled;
    subsampled.dataWidth = 8, subsampled.dataHeight = 4;
    for (const char* name : {"A", "B", "G", "R"})
        subsampled.channels.push_back({name, std::vector<float>(name[0] == 'A' ? 32 : 8, 0.5f),
                                       false, name[0] == 'A' ? 1 : 2});
    ok &= writeExrParts(at("exr_subsampled"), {subsampled});
    // TIFFs as renderers and scanners write them, and those refused: min-is-white, associated
    // alpha, a quarter turn, half and float samples, 16-bit CMYK and YCbCr, signed samples.
    std::vector<uint16_t> samples16;
    for (size_t i = 0; i < image.rgba.size(); ++i)
        samples16.push_back(static_cast<uint16_t>(image.rgba[i] * 257));
    std::vector<float> floats;
    for (uint8_t byte : image.rgba) floats.push_back(byte / 64.0f - 0.5f);
    struct TiffSeed {
        const char* name;
        int bits, samplesPerPixel, photometric, alphaKind, sampleFormat, orientation;
        bool tiled;
    };
    // Rows are filled by position, so they must follow the field order of `TiffSeed`.
    const TiffSeed tiffs[] = {
        {"tiff16_miniswhite", 16, 1, 0, 2, 1, 0, false},
        {"tiff16_associated", 16, 4, 2, 1, 1, 0, true},
        {"tiff16_orientation6", 16, 3, 2, 2, 1, 6, false},
        {"tiff8_orientation7", 8, 4, 2, 2, 1, 7, true},
        {"tiff16_cmyk", 16, 4, 5, 2, 1, 0, false},
        {"tiff16_ycbcr", 16, 3, 6, 2, 1, 0, false},
        {"tiff16_signed", 16, 1, 1, 2, 2, 0, false},
        {"tiff_half", 16, 4, 2, 1, 3, 0, false},
        {"tiff_float", 32, 4, 2, 1, 3, 8, true},
        {"tiff_float_grey", 32, 1, 1, 2, 3, 0, false},
    };
    for (const TiffSeed& seed : tiffs) {
        TiffOptions options;
        options.bitsPerSample = seed.bits;
        options.samplesPerPixel = seed.samplesPerPixel;
        options.photometric = seed.photometric;
        options.alphaKind = seed.alphaKind;
        options.sampleFormat = seed.sampleFormat;
        options.orientation = seed.orientation;
        options.tiled = seed.tiled;
        options.rowsPerStrip = 2;
        // Takes a prefix of the shared samples: 35 for one channel, all 140 for four. More than
        // four samples per pixel would run past the end of both vectors.
        const size_t count = size_t(7) * 5 * static_cast<size_t>(seed.samplesPerPixel);
        // Format 3 takes the float samples at 16 bits as well as at 32. The signed seed goes the
        // other way with unsigned values, where 65535 has the same bits as -1.
        if (seed.sampleFormat == 3)
            ok &=
                writeFloatTiff(at(seed.name), 7, 5,
                               std::vector<float>(floats.begin(), floats.begin() + count), options);
        else
            ok &= writeTiff(at(seed.name), 7, 5,
                            std::vector<uint16_t>(samples16.begin(), samples16.begin() + count),
                            options);
    }
    // Orientation 3 is a half turn and keeps 7 x 5; 6 is a quarter turn, which shows the image as
    // 5 x 7.
    for (int orientation : {3, 6}) {
        const std::string name = "jpeg_exif" + std::to_string(orientation);
        ok &= writeJpegWithOrientation(at(name.c_str()), image, orientation, orientation == 6);
    }
    if (!ok) std::fprintf(stderr, "write_seed_corpus: some fixtures could not be written\n");
    return ok ? 0 : 1;
}
