// Writes one small file of every format and layout the decoders handle into a directory, as
// the starting corpus of the decode fuzzer: write_seed_corpus DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seed_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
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
        striped.rowsPerStrip = 2;
        ok &= writeTiff(at(("tiff16_" + std::to_string(channels)).c_str()), 7, 5, samples, striped);
        TiffOptions other = striped;
        other.compression = 5;  // LZW
        other.separatePlanes = channels > 1;
        ok &= writeTiff(at(("tiff16_lzw_planes_" + std::to_string(channels)).c_str()), 7, 5,
                        samples, other);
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
    placed.dataMinX = -2, placed.dataMinY = 3;
    placed.displayMinX = 0, placed.displayMinY = 0, placed.displayWidth = 6, placed.displayHeight = 6;
    ok &= writeExrParts(at("exr_placed"), {placed});
    ExrPart deep = part("deep", {"A", "Z"});
    deep.deep = true;
    ok &= writeExrParts(at("exr_deep"), {deep, part("y", {"Y"})});
    for (int orientation : {3, 6}) {
        const std::string name = "jpeg_exif" + std::to_string(orientation);
        ok &= writeJpegWithOrientation(at(name.c_str()), image, orientation, orientation == 6);
    }
    if (!ok) std::fprintf(stderr, "write_seed_corpus: some fixtures could not be written\n");
    return ok ? 0 : 1;
}
