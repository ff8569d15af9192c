// Decoding against the bare library calls on the same bytes, with the memory of each result used
// again and into fresh memory (as in the loading pass), OpenEXR and Radiance kept as half floats
// against their 8-bit decode, the reduction (8-bit and half frames) against a memcpy of the
// 8-bit frame, a cache hit, an OpenEXR render of eight layers (one part, and a part a layer)
// against a file of its Combined layer alone, and a data window placed in a larger display
// window against the same pixels without one, and a TIFF of float samples against an OpenEXR
// file of the same float channels, and the range of a float frame's values against its decode.
// Prints tables of ratios after the runs:
//   build-release/decode_bench --benchmark_min_time=0.5
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stb_image.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frames.h"
#include "cache/frame_cache.h"
#include "decode/frame_image.h"
#include "decode/mem_istream.h"
#include "tests/support/fixtures.h"

namespace {

// OpenExrCombined: the library reading the first part's Combined channels (R, G, B, A of the
// layer ViewLayer.Combined, or without a layer name) as halves, and nothing else.
enum class Library { StbImage, TurboJpeg, TiffRgba, TiffScanlines, OpenExr, OpenExrCombined };

struct Sample {
    std::string name;
    Library library;
    std::string path;
    std::string bytes;
};

std::string gDir;
std::vector<Sample> gSamples;

// A frame that compresses like a render: smooth light with a little grain.
float lightAt(int x, int y, int width, int height, int channel, uint32_t& noise) {
    noise = noise * 1664525u + 1013904223u;
    float grain = static_cast<float>(noise >> 24) / 255.0f - 0.5f;
    float u = static_cast<float>(x) / static_cast<float>(width);
    float v = static_cast<float>(y) / static_cast<float>(height);
    float base = channel == 0 ? u : channel == 1 ? v : 0.5f + 0.5f * std::sin(6 * u + 3 * v);
    return std::fmax(0.0f, base + grain * 0.03f);
}

TestImage renderLike8(int width, int height) {
    TestImage image = solidImage(width, height, 0, 0, 0);
    uint32_t noise = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.at(x, y)[c] = static_cast<uint8_t>(
                    std::fmin(255.0f, lightAt(x, y, width, height, c, noise) * 255.0f));
    return image;
}

std::vector<float> renderLikeFloat(int width, int height, int channels, float scale) {
    std::vector<float> out;
    out.reserve(static_cast<size_t>(width) * height * channels);
    uint32_t noise = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                out.push_back(c == 3 ? 1.0f : lightAt(x, y, width, height, c, noise) * scale);
    return out;
}

void addSample(const std::string& name, Library library, bool written) {
    if (!written) {
        std::fprintf(stderr, "could not write %s\n", name.c_str());
        std::exit(1);
    }
    std::string path = gDir + "/" + name;
    gSamples.push_back({name, library, path, readWholeFile(path)});
}

// A render's layers as Blender names them, with their channels; Combined first.
const std::vector<std::pair<std::string, std::string>> kRenderLayers = {
    {"Combined", "RGBA"}, {"Depth", "Z"},      {"Normal", "XYZ"}, {"Vector", "XYZW"},
    {"DiffCol", "RGB"},   {"GlossCol", "RGB"}, {"Emit", "RGB"},   {"AO", "RGB"},
};

// The layer's channels of a width x height render, each with its own grain, in one part
// (`part` named, channel names without the layer) or with the layer in their names.
ExrPart renderLayer(int width, int height, const std::string& layer, const std::string& channels,
                    bool ownPart, uint32_t seed) {
    ExrPart part;
    part.dataWidth = width;
    part.dataHeight = height;
    if (ownPart) part.name = layer;
    for (size_t c = 0; c < channels.size(); ++c) {
        ExrChannel channel;
        channel.name = (ownPart ? "" : "ViewLayer." + layer + ".") + channels[c];
        channel.asFloat = layer == "Depth";
        channel.values.reserve(static_cast<size_t>(width) * height);
        uint32_t noise = seed + static_cast<uint32_t>(c);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                channel.values.push_back(channels[c] == 'A'
                                             ? 1.0f
                                             : lightAt(x, y, width, height, int(c % 3), noise) * 4);
        part.channels.push_back(std::move(channel));
    }
    return part;
}

void writeLayerSamples(int w, int h) {
    auto at = [](const char* name) { return gDir + "/" + name; };
    ExrPart combined = renderLayer(w, h, "Combined", "RGBA", false, 1);
    for (int compression : {0, 3}) {
        const std::string suffix = compression == 0 ? "_none" : "_zip";
        ExrPart all;
        all.dataWidth = w;
        all.dataHeight = h;
        std::vector<ExrPart> parts;
        uint32_t seed = 1;
        for (const auto& [layer, channels] : kRenderLayers) {
            ExrPart one = renderLayer(w, h, layer, channels, false, seed);
            all.channels.insert(all.channels.end(), one.channels.begin(), one.channels.end());
            parts.push_back(renderLayer(w, h, layer, channels, true, seed));
            seed += 7;
        }
        const std::string alone = "exr_combined" + suffix, layers = "exr_8layers" + suffix,
                          partsName = "exr_8parts" + suffix;
        addSample(alone, Library::OpenExrCombined,
                  writeExrParts(at(alone.c_str()), {combined}, compression));
        addSample(layers, Library::OpenExrCombined,
                  writeExrParts(at(layers.c_str()), {all}, compression));
        addSample(partsName, Library::OpenExrCombined,
                  writeExrParts(at(partsName.c_str()), parts, compression));
    }
}

void writeSamples() {
    gDir = (std::filesystem::temp_directory_path() / "kinetto-decode-bench").string();
    std::filesystem::create_directories(gDir);
    auto at = [](const char* name) { return gDir + "/" + name; };
    const int w = 1920, h = 1080;
    TestImage hd = renderLike8(w, h);
    TestImage uhd = renderLike8(2 * w, 2 * h);
    addSample("png_rgb", Library::StbImage, writePng(at("png_rgb"), hd, 3));
    addSample("png_rgba", Library::StbImage, writePng(at("png_rgba"), hd, 4));
    addSample("jpeg", Library::TurboJpeg, writeJpeg(at("jpeg"), hd, 90, true));
    addSample("jpeg_4k", Library::TurboJpeg, writeJpeg(at("jpeg_4k"), uhd, 90, true));
    std::vector<uint16_t> samples8, samples16;
    std::vector<float> light = renderLikeFloat(w, h, 3, 1.0f);
    for (size_t i = 0; i < light.size(); ++i) {
        samples8.push_back(hd.rgba[(i / 3) * 4 + i % 3]);
        samples16.push_back(static_cast<uint16_t>(std::fmin(light[i], 1.0f) * 65535.0f));
    }
    TiffOptions tiff;
    tiff.samplesPerPixel = 3;
    tiff.rowsPerStrip = 16;
    addSample("tiff8_none", Library::TiffRgba, writeTiff(at("tiff8_none"), w, h, samples8, tiff));
    tiff.compression = COMPRESSION_LZW;
    addSample("tiff8_lzw", Library::TiffRgba, writeTiff(at("tiff8_lzw"), w, h, samples8, tiff));
    tiff.bitsPerSample = 16;
    tiff.compression = COMPRESSION_NONE;
    addSample("tiff16_none", Library::TiffScanlines,
              writeTiff(at("tiff16_none"), w, h, samples16, tiff));
    tiff.compression = COMPRESSION_ADOBE_DEFLATE;
    addSample("tiff16_zip", Library::TiffScanlines,
              writeTiff(at("tiff16_zip"), w, h, samples16, tiff));
    std::vector<float> hdr = renderLikeFloat(w, h, 4, 4.0f);
    // Float samples as renderers write them, against an OpenEXR file of the same 32-bit float
    // channels, both uncompressed: the same bytes to read and the same rounding to halves.
    TiffOptions floats;
    floats.bitsPerSample = 32;
    floats.samplesPerPixel = 4;
    floats.alphaKind = EXTRASAMPLE_ASSOCALPHA;
    floats.rowsPerStrip = 16;
    addSample("tiff_float_none", Library::TiffScanlines,
              writeFloatTiff(at("tiff_float_none"), w, h, hdr, floats));
    ExrPart floatPart;
    floatPart.dataWidth = w;
    floatPart.dataHeight = h;
    for (size_t c = 0; c < 4; ++c) {
        ExrChannel channel{std::string(1, "RGBA"[c]), {}, true};
        for (size_t i = c; i < hdr.size(); i += 4) channel.values.push_back(hdr[i]);
        floatPart.channels.push_back(std::move(channel));
    }
    addSample("exr_float_none", Library::OpenExrCombined,
              writeExrParts(at("exr_float_none"), {floatPart}, 0));
    ExrOptions zip, piz;
    piz.compression = 4;
    addSample("exr_zip", Library::OpenExr, writeExr(at("exr_zip"), w, h, hdr, zip));
    addSample("exr_piz", Library::OpenExr, writeExr(at("exr_piz"), w, h, hdr, piz));
    addSample(
        "exr_zip_4k", Library::OpenExr,
        writeExr(at("exr_zip_4k"), 2 * w, 2 * h, renderLikeFloat(2 * w, 2 * h, 4, 4.0f), zip));
    addSample("hdr", Library::StbImage, writeHdr(at("hdr"), w, h, light));
    // The same pixels with the display window 32 pixels larger on each side: placed in it.
    ExrOptions placed = zip;
    placed.displayMargin = 32;
    addSample("exr_zip_placed", Library::OpenExr,
              writeExr(at("exr_zip_placed"), w, h, hdr, placed));
    writeLayerSamples(w, h);
}

// What a bare library call leaves: its result, kept or given back by the caller.
struct LibraryResult {
    void* block = nullptr;
    void (*release)(void*) = nullptr;
    void free() {
        if (block != nullptr) release(block);
        block = nullptr;
    }
};

void deleteHalfs(void* halfs) { delete[] static_cast<Imf::Rgba*>(halfs); }

// The library's own decode of bytes already in memory (libtiff: of the file by path, as in
// the viewer), into a freshly allocated frame as the viewer needs one.
LibraryResult libraryDecode(const Sample& s) {
    auto bytes = reinterpret_cast<const uint8_t*>(s.bytes.data());
    switch (s.library) {
        case Library::StbImage: {
            int w, h, n;
            stbi_uc* rgba =
                stbi_load_from_memory(bytes, static_cast<int>(s.bytes.size()), &w, &h, &n, 4);
            benchmark::DoNotOptimize(rgba);
            return {rgba, stbi_image_free};
        }
        case Library::TurboJpeg: {
            tjhandle handle = tjInitDecompress();
            int w, h, sub, cs;
            tjDecompressHeader3(handle, bytes, s.bytes.size(), &w, &h, &sub, &cs);
            auto* rgba = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4));
            tjDecompress2(handle, bytes, s.bytes.size(), rgba, w, 0, h, TJPF_RGBA, TJFLAG_FASTDCT);
            benchmark::DoNotOptimize(rgba);
            tjDestroy(handle);
            return {rgba, std::free};
        }
        case Library::TiffRgba: {
            TIFF* tiff = TIFFOpen(s.path.c_str(), "r");
            uint32_t w = 0, h = 0;
            TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
            TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
            auto* raster = static_cast<uint32_t*>(std::malloc(size_t(w) * h * 4));
            TIFFReadRGBAImageOriented(tiff, w, h, raster, ORIENTATION_TOPLEFT, 0);
            benchmark::DoNotOptimize(raster);
            TIFFClose(tiff);
            return {raster, std::free};
        }
        case Library::TiffScanlines: {
            TIFF* tiff = TIFFOpen(s.path.c_str(), "r");
            uint32_t h = 0;
            TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
            std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tiff)));
            for (uint32_t row = 0; row < h; ++row) TIFFReadScanline(tiff, line.data(), row, 0);
            benchmark::DoNotOptimize(line.data());
            TIFFClose(tiff);
            return {};
        }
        case Library::OpenExr: {
            MemIStream stream(bytes, s.bytes.size());
            Imf::RgbaInputFile file(stream, Imf::globalThreadCount());
            const Imath::Box2i& dw = file.dataWindow();
            const long w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
            std::unique_ptr<Imf::Rgba[]> halfs(new Imf::Rgba[size_t(w) * size_t(h)]);
            file.setFrameBuffer(halfs.get() - dw.min.y * w - dw.min.x, 1, size_t(w));
            file.readPixels(dw.min.y, dw.max.y);
            benchmark::DoNotOptimize(halfs.get());
            return {halfs.release(), deleteHalfs};
        }
        case Library::OpenExrCombined: {
            MemIStream stream(bytes, s.bytes.size());
            Imf::MultiPartInputFile file(stream, Imf::globalThreadCount());
            Imf::InputPart part(file, 0);
            const Imath::Box2i& dw = part.header().dataWindow();
            const long w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
            std::unique_ptr<Imf::Rgba[]> halfs(new Imf::Rgba[size_t(w) * size_t(h)]);
            const bool layered = part.header().channels().findChannel("ViewLayer.Combined.R");
            Imf::FrameBuffer buffer;
            char* base = reinterpret_cast<char*>(halfs.get() - dw.min.y * w - dw.min.x);
            for (int c = 0; c < 4; ++c)
                buffer.insert((layered ? "ViewLayer.Combined." : "") + std::string(1, "RGBA"[c]),
                              Imf::Slice(Imf::HALF, base + c * 2, sizeof(Imf::Rgba),
                                         sizeof(Imf::Rgba) * size_t(w)));
            part.setFrameBuffer(buffer);
            part.readPixels(dw.min.y, dw.max.y);
            benchmark::DoNotOptimize(halfs.get());
            return {halfs.release(), deleteHalfs};
        }
    }
    return {};
}

// Results kept until a batch is full, so that every decode writes fresh memory as in the
// loading pass, where each frame stays in the cache (a block freed at once would come back with
// its pages in place). A full batch is given back outside the timing, malloc's free memory too.
template <typename Result>
class FreshMemory {
public:
    FreshMemory(benchmark::State& state, void (*release)(Result&))
        : state(state), release(release) {}
    ~FreshMemory() { releaseAll(); }
    void keep(Result result) {
        kept.push_back(std::move(result));
        if (kept.size() < kBatch) return;
        state.PauseTiming();
        releaseAll();
        state.ResumeTiming();
    }

private:
    static constexpr size_t kBatch = 24;
    void releaseAll() {
        for (Result& r : kept) release(r);
        kept.clear();
        malloc_trim(0);
    }
    benchmark::State& state;
    void (*release)(Result&);
    std::vector<Result> kept;
};

void BM_DecodeFrame(benchmark::State& state, const Sample* s) {
    for (auto _ : state) {
        FrameImage frame = decodeFrame(s->path, DecodeSettings{});
        if (!frame.valid) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}

// The same file kept as half floats: OpenEXR with no tone step, Radiance through the float
// loader.
void BM_DecodeFrameFloat(benchmark::State& state, const Sample* s) {
    for (auto _ : state) {
        FrameImage frame = decodeFrame(s->path, DecodeSettings{1, 0, true});
        if (!frame.valid || frame.format != PixelFormat::RgbaHalf)
            state.SkipWithError("float decode failed");
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}

void BM_Library(benchmark::State& state, const Sample* s) {
    for (auto _ : state) libraryDecode(*s).free();
}

void BM_DecodeFrameFresh(benchmark::State& state, const Sample* s) {
    FreshMemory<FrameImage> fresh(state, [](FrameImage& frame) { frame.pixels.clear(); });
    for (auto _ : state) {
        FrameImage frame = decodeFrame(s->path, DecodeSettings{});
        if (!frame.valid) state.SkipWithError("decode failed");
        fresh.keep(std::move(frame));
    }
}

void BM_LibraryFresh(benchmark::State& state, const Sample* s) {
    FreshMemory<LibraryResult> fresh(state, [](LibraryResult& result) { result.free(); });
    for (auto _ : state) fresh.keep(libraryDecode(*s));
}

void noRelease(void*) {}

void reduceLent(benchmark::State& state, FrameImage& source) {
    const auto factor = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        // The source buffer is lent, not copied: the reduction frees it through a no-op.
        FrameImage frame;
        frame.pixels = ByteBuffer::adopt(source.pixels.data(), source.pixels.size(), noRelease);
        frame.width = source.width;
        frame.height = source.height;
        frame.format = source.format;
        frame.valid = true;
        downscaleFrame(frame, factor);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}

const Sample& sampleNamed(const std::string& name) {
    for (const Sample& s : gSamples)
        if (s.name == name) return s;
    std::fprintf(stderr, "no sample %s\n", name.c_str());
    std::exit(1);
}

void BM_Downscale(benchmark::State& state) {
    static FrameImage source = decodeFrame(gSamples.front().path, DecodeSettings{});
    reduceLent(state, source);
}

// A 1080p render kept as half floats.
void BM_DownscaleHalf(benchmark::State& state) {
    static FrameImage source = decodeFrame(sampleNamed("exr_zip").path, DecodeSettings{1, 0, true});
    reduceLent(state, source);
}

// The range of values decodeFrame finds in every float frame, on a 1080p render.
void BM_ValueRange(benchmark::State& state) {
    static FrameImage source = decodeFrame(sampleNamed("exr_zip").path, DecodeSettings{1, 0, true});
    for (auto _ : state) benchmark::DoNotOptimize(frameValueRange(source));
}

// Comparing two versions of a 1080p OpenEXR frame as the compare workers do, the worst case:
// equal everywhere but the last value, so every byte is read. range(0): 1 float, 0 8-bit.
void BM_FramesDiffer(benchmark::State& state) {
    const bool keepFloat = state.range(0) != 0;
    static FrameImage floatA = decodeFrame(sampleNamed("exr_zip").path, {1, 0, true});
    static FrameImage floatB = decodeFrame(sampleNamed("exr_zip").path, {1, 0, true});
    static FrameImage byteA = decodeFrame(sampleNamed("exr_zip").path, {1, 0, false});
    static FrameImage byteB = decodeFrame(sampleNamed("exr_zip").path, {1, 0, false});
    FrameImage& a = keepFloat ? floatA : byteA;
    FrameImage& b = keepFloat ? floatB : byteB;
    b.pixels[frameByteSize(b) - 2] = static_cast<uint8_t>(a.pixels[frameByteSize(a) - 2] ^ 0x40);
    for (auto _ : state) benchmark::DoNotOptimize(framesDiffer(a, b));
}

void BM_MemcpyFrame(benchmark::State& state) {
    static FrameImage source = decodeFrame(gSamples.front().path, DecodeSettings{});
    std::vector<uint8_t> copy(source.pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.pixels.data(), source.pixels.size());
        benchmark::ClobberMemory();
    }
}

void BM_CacheHit(benchmark::State& state) {
    const auto entries = static_cast<int32_t>(state.range(0));
    std::string tiny = gDir + "/tiny.png";
    writePng(tiny, solidImage(4, 4, 1, 2, 3), 4);
    std::vector<std::string> paths(static_cast<size_t>(entries), tiny);
    FrameCache cache;
    for (int32_t i = 0; i < entries; ++i) getFrame(cache, paths, i);
    int32_t index = 0;
    for (auto _ : state) {
        // Playback order: each hit finds the least recently used entry and moves it last.
        benchmark::DoNotOptimize(getFrame(cache, paths, index));
        if (++index == entries) index = 0;
    }
}

// Keeps the real and processor time of each run by name for the ratio tables.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) {
                seconds[withoutSuffix(run.benchmark_name())] = run.GetAdjustedRealTime();
                cpuSeconds[withoutSuffix(run.benchmark_name())] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        for (const char* memory : {"", "_fresh"}) {
            std::printf("\n%-14s %14s %14s %8s   %s\n", "family", "decodeFrame", "library", "ratio",
                        *memory ? "fresh memory" : "memory used again");
            for (const Sample& s : gSamples) {
                auto ours = seconds.find("decodeFrame" + std::string(memory) + "/" + s.name);
                auto bare = seconds.find("library" + std::string(memory) + "/" + s.name);
                if (ours == seconds.end() || bare == seconds.end()) continue;
                std::printf("%-14s %11.3f ms %11.3f ms %8.3f\n", s.name.c_str(), ours->second / 1e6,
                            bare->second / 1e6, ours->second / bare->second);
            }
        }
        std::printf("\n%-14s %14s %14s %8s %10s   %s\n", "family", "float", "8-bit", "ratio",
                    "cpu ratio", "floats kept against the tone step");
        for (const Sample& s : gSamples) {
            const std::string kept = "decodeFrame_float/" + s.name, toned = "decodeFrame/" + s.name;
            if (!seconds.count(kept) || !seconds.count(toned)) continue;
            std::printf("%-14s %11.3f ms %11.3f ms %8.3f %10.3f\n", s.name.c_str(),
                        seconds.at(kept) / 1e6, seconds.at(toned) / 1e6,
                        seconds.at(kept) / seconds.at(toned),
                        cpuSeconds.at(kept) / cpuSeconds.at(toned));
        }
        auto copy = seconds.find("memcpy_frame_1920x1080");
        for (const char* name : {"downscale_1920x1080/2", "downscale_1920x1080/4",
                                 "downscale_half_1920x1080/2", "downscale_half_1920x1080/4"}) {
            auto reduce = seconds.find(name);
            if (reduce != seconds.end() && copy != seconds.end())
                std::printf("%-26s %8.3f ms  memcpy (8-bit frame) %8.3f ms  ratio %6.3f\n", name,
                            reduce->second / 1e6, copy->second / 1e6,
                            reduce->second / copy->second);
        }
        printAgainst("an OpenEXR render of 8 layers, Combined shown, against Combined alone",
                     {{"exr_8layers_none", "exr_combined_none"},
                      {"exr_8parts_none", "exr_combined_none"},
                      {"exr_8layers_zip", "exr_combined_zip"},
                      {"exr_8parts_zip", "exr_combined_zip"}});
        auto range = seconds.find("value_range_1920x1080");
        for (const char* decode : {"decodeFrame_float/exr_zip", "decodeFrame/exr_zip"}) {
            auto whole = seconds.find(decode);
            if (range != seconds.end() && whole != seconds.end())
                std::printf("%-26s %8.3f ms  %-26s %8.3f ms  ratio %6.3f\n",
                            "value_range_1920x1080", range->second / 1e6, decode,
                            whole->second / 1e6, range->second / whole->second);
        }
        for (const auto& [compare, decode] :
             {std::pair<const char*, const char*>{"frames_differ_1920x1080/1",
                                                  "decodeFrame_float/exr_zip"},
              {"frames_differ_1920x1080/0", "decodeFrame/exr_zip"}}) {
            auto compared = seconds.find(compare);
            auto whole = seconds.find(decode);
            if (compared != seconds.end() && whole != seconds.end())
                std::printf("%-26s %8.3f ms  %-26s %8.3f ms  ratio %6.3f\n", compare,
                            compared->second / 1e6, decode, whole->second / 1e6,
                            compared->second / whole->second);
        }
        printAgainst("a data window placed in a display window against the same pixels alone",
                     {{"exr_zip_placed", "exr_zip"}});
        printAgainst("a TIFF of 32-bit floats against an OpenEXR file of the same float channels",
                     {{"tiff_float_none", "exr_float_none"}});
        for (const auto& entry : seconds)
            if (entry.first.rfind("cache_hit", 0) == 0)
                std::printf("%-24s %8.1f ns\n", entry.first.c_str(), entry.second);
    }

private:
    // decodeFrame of each file against decodeFrame of the other, 8-bit and half floats.
    void printAgainst(const char* title,
                      const std::vector<std::pair<std::string, std::string>>& pairs) const {
        std::printf("\n%-18s %-18s %10s %10s %10s %10s   %s\n", "file", "against", "8-bit", "cpu",
                    "float", "cpu", title);
        for (const auto& [file, other] : pairs) {
            double ratio[4] = {0, 0, 0, 0};
            int k = 0;
            for (const char* kind : {"decodeFrame/", "decodeFrame_float/"}) {
                const std::string a = kind + file, b = kind + other;
                if (seconds.count(a) && seconds.count(b)) {
                    ratio[k] = seconds.at(a) / seconds.at(b);
                    ratio[k + 1] = cpuSeconds.at(a) / cpuSeconds.at(b);
                }
                k += 2;
            }
            std::printf("%-18s %-18s %10.3f %10.3f %10.3f %10.3f\n", file.c_str(), other.c_str(),
                        ratio[0], ratio[1], ratio[2], ratio[3]);
        }
    }
    static std::string withoutSuffix(std::string name) {
        const std::string suffix = "/real_time";
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.resize(name.size() - suffix.size());
        return name;
    }
    std::map<std::string, double> seconds;  // in the runs' time unit
    // The same runs' processor time: on a shared machine the real time of a single-threaded
    // decode also counts the time others held the processor.
    std::map<std::string, double> cpuSeconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    writeSamples();
    for (const Sample& s : gSamples) {
        benchmark::RegisterBenchmark(("decodeFrame/" + s.name).c_str(), BM_DecodeFrame, &s)
            ->Unit(benchmark::kNanosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("library/" + s.name).c_str(), BM_Library, &s)
            ->Unit(benchmark::kNanosecond)
            ->UseRealTime();
        if (s.library == Library::OpenExr || s.library == Library::OpenExrCombined ||
            s.name == "hdr" || s.name == "tiff_float_none")
            benchmark::RegisterBenchmark(("decodeFrame_float/" + s.name).c_str(),
                                         BM_DecodeFrameFloat, &s)
                ->Unit(benchmark::kNanosecond)
                ->UseRealTime();
    }
    for (const Sample& s : gSamples) {
        benchmark::RegisterBenchmark(("decodeFrame_fresh/" + s.name).c_str(), BM_DecodeFrameFresh,
                                     &s)
            ->Unit(benchmark::kNanosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("library_fresh/" + s.name).c_str(), BM_LibraryFresh, &s)
            ->Unit(benchmark::kNanosecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("downscale_1920x1080", BM_Downscale)
        ->Arg(2)
        ->Arg(4)
        ->UseRealTime();
    benchmark::RegisterBenchmark("downscale_half_1920x1080", BM_DownscaleHalf)
        ->Arg(2)
        ->Arg(4)
        ->UseRealTime();
    benchmark::RegisterBenchmark("memcpy_frame_1920x1080", BM_MemcpyFrame)->UseRealTime();
    benchmark::RegisterBenchmark("value_range_1920x1080", BM_ValueRange)->UseRealTime();
    benchmark::RegisterBenchmark("frames_differ_1920x1080", BM_FramesDiffer)
        ->Arg(1)
        ->Arg(0)
        ->UseRealTime();
    benchmark::RegisterBenchmark("cache_hit", BM_CacheHit)->Arg(300)->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    std::filesystem::remove_all(gDir);
    benchmark::Shutdown();
    return 0;
}
