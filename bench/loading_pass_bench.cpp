// The loading pass on a real window, per format: 48-frame 1920 x 1080 sequences of PNG, JPEG,
// 8- and 16-bit TIFF and OpenEXR (ZIP, PIZ, uncompressed), written here. For each format it
// reports the pass per frame (from activation to the end of the pass, divided by the frames),
// decodeFrame alone on this one thread into fresh memory, one window frame alone (the draw of a
// cached frame), the ratio of the pass to their sum and to the decode alone, and where the
// pass's CPU went: the main thread, the software rasteriser's threads, the decode workers. Then
// the private (anonymous) memory after loading 48 and 240 frames against the cache's bytes, and
// after each pass of OpenEXR kept as half floats (the Open dialog's Pixels "Float", the names
// ending in _f), with that pass against the 8-bit pass of the same files. First of all, 10 000
// PNGs of 64 x 64: the pass against a one-thread decode of the same files, where the per-frame
// work of the loop and the cache shows instead of the decoding, and the memory each frame adds.
// For OpenEXR it also gives the pass against OpenEXR's own decode of the same files on one
// thread, as a program without the viewer would read them.
// Each pass is what the user waits for: the Open dialog is up for the sequence's first file, as
// a file dropped on the window puts it, Enter is pressed (the Accept key) through the window's
// key handler, and the loop turns until the last frame is in the cache and drawn in a window
// frame; the scan on Accept, the activation, the window frames and the panel all count.
// Medians of several runs; wall clock and the process's CPU (the software rasteriser draws on
// threads of its own), with the load average beside them: on a shared machine the CPU ratios
// hold where the wall times do not.
//
//   DISPLAY=:NN [KINETTO_DECODE_THREADS=N] ./loading_pass_bench [--runs 3] [--only FORMAT] [--uhd]
//   (--only small: the small PNGs alone; --small-count N: N of them instead of 10 000)
#include <OpenEXR/ImfRgbaFile.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/activation.h"
#include "app/frames.h"
#include "app/input.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "decode/frame_image.h"
#include "platform/platform.h"
#include "shell/frame_render.h"
#include "shell/redraw.h"
#include "shell/shell.h"
#include "tests/support/fixtures.h"

namespace {

int width = 1920, height = 1080;  // --uhd: 3840 x 2160
constexpr int frames = 48;

struct Cost {
    double wallMs = 0, cpuMs = 0;
};

// The whole process's CPU, every thread's (the decode workers', the rasteriser's).
double cpuMsNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 +
           usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

template <typename Work>
Cost measure(Work work) {
    double wall = clockMs(), cpu = cpuMsNow();
    work();
    return {clockMs() - wall, cpuMsNow() - cpu};
}

// CPU time of this process's threads by what they do, from /proc: the main thread, the
// software rasteriser's (named llvmpipe-N), and the others, which during a loading pass are
// the decode workers (they keep the program's name).
struct ThreadCpu {
    double mainMs = 0, rasterMs = 0, workersMs = 0;
};

ThreadCpu threadCpuNow() {
    ThreadCpu cpu;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return cpu;
    const std::string self = std::to_string(getpid());
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream schedstat(dir + "/schedstat");
        std::ifstream commFile(dir + "/comm");
        double ns = 0;
        std::string comm;
        if (!(schedstat >> ns) || !std::getline(commFile, comm)) continue;
        if (self == entry->d_name)
            cpu.mainMs += ns / 1e6;
        else if (comm.rfind("llvmpipe", 0) == 0)
            cpu.rasterMs += ns / 1e6;
        else
            cpu.workersMs += ns / 1e6;
    }
    closedir(tasks);
    return cpu;
}

Cost median(std::vector<Cost> costs) {
    auto mid = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> wall, cpu;
    for (const Cost& c : costs) {
        wall.push_back(c.wallMs);
        cpu.push_back(c.cpuMs);
    }
    return {mid(wall), mid(cpu)};
}

// Smooth light with a little grain, so that every codec works as it would on a render.
float lightAt(int x, int y, int c, uint32_t& noise) {
    noise = noise * 1664525u + 1013904223u;
    float grain = static_cast<float>(noise >> 24) / 255.0f - 0.5f;
    float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
    float base = c == 0 ? u : c == 1 ? v : 0.5f + 0.5f * std::sin(6 * u + 3 * v);
    return std::fmax(0.0f, base + grain * 0.03f);
}

struct Format {
    const char* name;
    const char* extension;
    bool (*write)(const std::string& path);
    bool keepFloat = false;  // the Open dialog's Pixels "Float": frames kept as half floats
};

std::vector<float> lightFloats(int channels, float scale) {
    std::vector<float> out;
    out.reserve(static_cast<size_t>(width) * height * channels);
    uint32_t noise = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                out.push_back(c == 3 ? 1.0f : lightAt(x, y, c, noise) * scale);
    return out;
}

TestImage light8() {
    TestImage image = solidImage(width, height, 0, 0, 0);
    std::vector<float> light = lightFloats(3, 1.0f);
    for (size_t i = 0; i < light.size(); ++i)
        image.rgba[(i / 3) * 4 + i % 3] = static_cast<uint8_t>(std::fmin(255.0f, light[i] * 255));
    return image;
}

std::vector<uint16_t> lightSamples(int bits) {
    std::vector<uint16_t> samples;
    float top = bits == 8 ? 255.0f : 65535.0f;
    for (float f : lightFloats(3, 1.0f))
        samples.push_back(static_cast<uint16_t>(std::fmin(f, 1.0f) * top));
    return samples;
}

bool writeTiffBits(const std::string& path, int bits, int compression) {
    TiffOptions o;
    o.bitsPerSample = bits;
    o.samplesPerPixel = 3;
    o.rowsPerStrip = 16;
    o.compression = compression;
    return writeTiff(path, width, height, lightSamples(bits), o);
}

bool writeExrWith(const std::string& path, int compression) {
    ExrOptions o;
    o.compression = compression;
    return writeExr(path, width, height, lightFloats(4, 4.0f), o);
}

const Format formats[] = {
    {"png", "png", [](const std::string& p) { return writePng(p, light8(), 3); }},
    {"jpeg", "jpg", [](const std::string& p) { return writeJpeg(p, light8(), 90, true); }},
    {"tiff8_lzw", "tif", [](const std::string& p) { return writeTiffBits(p, 8, 5); }},
    {"tiff16_zip", "tif", [](const std::string& p) { return writeTiffBits(p, 16, 8); }},
    {"exr_zip", "exr", [](const std::string& p) { return writeExrWith(p, 3); }},
    {"exr_piz", "exr", [](const std::string& p) { return writeExrWith(p, 4); }},
    {"exr_zip_f", "exr", [](const std::string& p) { return writeExrWith(p, 3); }, true},
    {"exr_piz_f", "exr", [](const std::string& p) { return writeExrWith(p, 4); }, true},
    {"exr_none", "exr", [](const std::string& p) { return writeExrWith(p, 0); }},
};

// One file written, then copied to `count` numbered names: every frame decodes the same way.
std::vector<std::string> writeSequence(const std::string& dir, const Format& f, int count) {
    std::string first = dir + "/" + f.name + "_0000." + f.extension;
    if (!f.write(first)) return {};
    std::vector<std::string> paths{first};
    for (int i = 1; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s_%04d.%s", f.name, i, f.extension);
        std::filesystem::copy_file(first, dir + name,
                                   std::filesystem::copy_options::overwrite_existing);
        paths.push_back(dir + name);
    }
    return paths;
}

// OpenEXR's own decode of a file on the calling thread alone, into a block of half RGBA.
std::unique_ptr<Imf::Rgba[]> bareExrDecode(const std::string& path) {
    Imf::RgbaInputFile file(path.c_str(), 0);
    const Imath::Box2i& dw = file.dataWindow();
    const long w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
    std::unique_ptr<Imf::Rgba[]> halfs(new Imf::Rgba[static_cast<size_t>(w) * h]);
    file.setFrameBuffer(halfs.get() - dw.min.y * w - dw.min.x, 1, static_cast<size_t>(w));
    file.readPixels(dw.min.y, dw.max.y);
    return halfs;
}

// The bare decode's wall time per frame: into fresh memory (every result kept until the end,
// as the pass keeps its frames) and into memory used again (each freed at once).
struct BareDecode {
    double freshMs = 0, reusedMs = 0;
};

BareDecode bareExrDecodeCost(const std::vector<std::string>& paths, int count) {
    std::vector<Cost> fresh, reused;
    {
        std::vector<std::unique_ptr<Imf::Rgba[]>> kept;
        for (int r = 0; r < count; ++r)
            fresh.push_back(measure([&] {
                kept.push_back(bareExrDecode(paths[static_cast<size_t>(r) % paths.size()]));
            }));
    }
    for (int r = 0; r <= count; ++r) {
        Cost c = measure([&] { bareExrDecode(paths[static_cast<size_t>(r) % paths.size()]); });
        if (r > 0) reused.push_back(c);
    }
    return {median(fresh).wallMs, median(reused).wallMs};
}

uint64_t lastPassWindowFrames = 0, lastPassTurns = 0;
ThreadCpu lastPassThreads;
bool lastPassLoadedAll = false;

// A key pressed or released as the window system would report it, through the window's key
// handler (the redraw watch, then the GUI and the viewer's keys).
void sendKey(int key, int action) {
    GLFWwindow* window = glfwGetCurrentContext();
    const GLFWkeyfun handler = glfwSetKeyCallback(window, nullptr);
    glfwSetKeyCallback(window, handler);
    if (handler) handler(window, key, glfwGetKeyScancode(key), action, 0);
}

// The Open dialog up for `firstPath` (as a file dropped on the window puts it) and drawn once.
void showOpenDialogFor(const std::string& firstPath, bool keepFloat) {
    const char* dropped[] = {firstPath.c_str()};
    handleDrop(1, dropped);
    const uint64_t drawn = windowFramesDrawn();
    while (windowFramesDrawn() == drawn && mainLoopTurn()) {
    }
    gViewer.openDialog.floatPixels = keepFloat;  // the Pixels choice, for OpenEXR files
}

// From the Accept key in the Open dialog, up for the first of `paths`, to the last frame of the
// pass in the cache and drawn. The dialog's scan finds `paths` again: they are a whole run.
Cost passFromAccept(const std::vector<std::string>& paths, bool keepFloat = false) {
    showOpenDialogFor(paths[0], keepFloat);
    const uint64_t before = windowFramesDrawn();
    lastPassTurns = 0;
    const ThreadCpu threadsBefore = threadCpuNow();
    Cost cost = measure([&] {
        sendKey(GLFW_KEY_ENTER, GLFW_PRESS);
        sendKey(GLFW_KEY_ENTER, GLFW_RELEASE);
        while (mainLoopTurn()) {
            ++lastPassTurns;
            if (gViewer.openDialogActive || gViewer.loadingPass) continue;
            // The pass ended in this turn; its last frame is drawn by the turn's window frame.
            if (!windowFrameOwed()) break;
        }
    });
    const ThreadCpu threadsAfter = threadCpuNow();
    lastPassThreads = {threadsAfter.mainMs - threadsBefore.mainMs,
                       threadsAfter.rasterMs - threadsBefore.rasterMs,
                       threadsAfter.workersMs - threadsBefore.workersMs};
    lastPassWindowFrames = windowFramesDrawn() - before;
    lastPassLoadedAll = shownClip().frameCount == static_cast<int32_t>(paths.size()) &&
                        gViewer.loadedThrough == shownClip().frameCount - 1;
    if (!lastPassLoadedAll)
        std::fprintf(stderr, "the pass from Accept did not load the %zu frames (%d open)\n",
                     paths.size(), shownClip().frameCount);
    return cost;
}

// A list activated directly, without the Open dialog (a list no scan gives: the same files
// over again), and its pass run.
void activateAndLoad(const std::vector<std::string>& paths) {
    activateSequence(paths);
    while (gViewer.loadingPass && mainLoopTurn()) {
    }
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A figure in kB from a /proc file of this process, in MB; 0 when it is not there.
double procFigureMb(const char* file, const std::string& name) {
    std::ifstream status(file);
    std::string key;
    double kb = 0;
    while (status >> key) {
        if (key == name) {
            status >> kb;
            break;
        }
    }
    return kb / 1024.0;
}

// Anonymous resident memory of the process: the frames, the GL's own buffers, the heap.
double anonymousMb() { return procFigureMb("/proc/self/status", "RssAnon:"); }

// What the bench freed itself since the pass (its own decodes and fixtures, kept by the allocator
// for reuse) is given back first, as the end of the pass gives back what the viewer freed.
void reportMemory(int count) {
    releaseFreedMemory();
    double cacheMb = static_cast<double>(shownClip().cache.cacheBytes) / (1024.0 * 1024.0);
    double anon = anonymousMb();
    double allowed = cacheMb * 1.05 + 64;
    // In 2 MiB pages: the frames, when the system grants them.
    double hugePages = procFigureMb("/proc/self/smaps_rollup", "AnonHugePages:");
    std::printf(
        "memory after %d frames: anonymous %.0f MB (%.0f MB in 2 MiB pages), cache %.0f "
        "MB, limit %.0f MB (cache x 1.05 + 64): %s\n",
        count, anon, hugePages, cacheMb, allowed, anon <= allowed ? "within" : "OVER");
}

// 10 000 PNGs of 64 x 64 with a little grain, one file written and the rest linked to it:
// each frame is a file of its own to open and decode, as a render's would be.
std::vector<std::string> writeSmallPngSequence(const std::string& dir, int count) {
    TestImage image = solidImage(64, 64, 0, 0, 0);
    uint32_t noise = 1;
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        if (i % 4 != 3) image.rgba[i] = static_cast<uint8_t>(((i / 4) % 64) * 3 + (noise >> 28));
    }
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/small_%05d.png", i);
        paths.push_back(dir + name);
        std::filesystem::remove(paths.back());
        if (i == 0) {
            if (!writePng(paths[0], image, 3)) return {};
        } else {
            std::filesystem::create_hard_link(paths[0], paths.back());
        }
    }
    return paths;
}

int smallCount = 10000;  // --small-count N

void reportSmallFramePass(const std::vector<std::string>& paths, int runs) {
    const int count = static_cast<int>(paths.size());
    std::vector<Cost> passes, decodes;
    for (int r = 0; r < runs; ++r) {
        activateAndLoad({paths[0]});  // the frames before given back, so what is left is measured
        releaseFreedMemory();
        const double anonBefore = anonymousMb();
        passes.push_back(passFromAccept(paths));
        if (r == 0)
            std::printf("%-11s memory: %.0f bytes a frame beyond its pixels (%.0f MB in all)\n",
                        "small_png",
                        (anonymousMb() - anonBefore) * 1024 * 1024 / count - 64 * 64 * 4,
                        anonymousMb());
        std::vector<FrameImage> kept;
        kept.reserve(paths.size());
        decodes.push_back(measure([&] {
            for (const std::string& path : paths) kept.push_back(decodeFrame(path, {}));
        }));
    }
    const Cost pass = median(passes), decode = median(decodes);
    std::printf(
        "%-11s %d frames, from Accept to the last frame shown: pass %.2f s (viewer's cpu %.2f "
        "s), one-thread decode %.2f s (cpu %.2f s): wall %.3f, cpu %.3f (goal 1.3); %llu window "
        "frames and %llu turns in the last pass, its cpu: main thread %.2f s, rasteriser %.2f "
        "s, decode workers %.2f s; load average %s\n",
        "small_png", count, pass.wallMs / 1000, pass.cpuMs / 1000, decode.wallMs / 1000,
        decode.cpuMs / 1000, pass.wallMs / decode.wallMs, pass.cpuMs / decode.cpuMs,
        static_cast<unsigned long long>(lastPassWindowFrames),
        static_cast<unsigned long long>(lastPassTurns), lastPassThreads.mainMs / 1000,
        lastPassThreads.rasterMs / 1000, lastPassThreads.workersMs / 1000, loadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    std::string only;  // the formats whose names begin so, for a profile
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
        if (!std::strcmp(argv[i], "--small-count"))
            smallCount = std::max(2, std::atoi(argv[i + 1]));
    }
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--uhd")) {
            width = 3840;
            height = 2160;
        }
    }
    std::string dir = (std::filesystem::temp_directory_path() / "kinetto-loading-bench").string();
    std::filesystem::create_directories(dir);

    const std::vector<std::string> smallPaths = writeSmallPngSequence(dir + "/small", smallCount);
    if (smallPaths.empty()) {
        std::fprintf(stderr, "could not write the small PNGs\n");
        return 1;
    }
    if (only == "small") {  // the small frames alone
        if (!startViewer(smallPaths[0])) return 1;
        mainLoopTurn();
        reportSmallFramePass(smallPaths, runs);
        int code = shutDownViewer();
        std::filesystem::remove_all(dir);
        return code;
    }
    std::vector<std::vector<std::string>> sequences;
    std::vector<const Format*> chosen;
    for (const Format& f : formats) {
        if (!only.empty() && std::string(f.name).rfind(only, 0) != 0 &&
            std::strcmp(f.name, "jpeg") != 0)
            continue;
        chosen.push_back(&f);
        sequences.push_back(writeSequence(dir, f, frames));
        if (sequences.back().empty()) {
            std::fprintf(stderr, "could not write %s\n", f.name);
            return 1;
        }
    }
    if (!startViewer(sequences[0][0])) {
        std::fprintf(stderr, "cannot start the viewer (no display?)\n");
        return 1;
    }
    mainLoopTurn();  // the window appears for the pending path
    // First, while nothing else has been decoded: the memory each small frame adds is measured
    // from the viewer as it starts, not from memory the larger passes left for reuse.
    reportSmallFramePass(smallPaths, runs);

    std::printf("%-11s %22s %22s %22s %15s\n", "", "loading pass/frame", "decodeFrame",
                "window frame", "pass/(sum)");
    std::printf("%-11s %11s %10s %11s %10s %11s %10s %7s %7s\n", "format", "wall ms", "cpu ms",
                "wall ms", "cpu ms", "wall ms", "cpu ms", "wall", "cpu");
    std::vector<std::pair<std::string, double>> passWallByFormat;
    for (size_t i = 0; i < sequences.size(); ++i) {
        const std::vector<std::string>& paths = sequences[i];
        const bool keepFloat = chosen[i]->keepFloat;
        shownClip().cache.cacheKeepsFloat = keepFloat;
        const DecodeSettings asDecoded{1, 0, keepFloat};
        std::vector<Cost> passes, decodes, draws;
        std::vector<double> mainCpu, rasterCpu, workerCpu;
        for (int r = 0; r < runs; ++r) {
            Cost pass = passFromAccept(paths, keepFloat);
            passes.push_back({pass.wallMs / frames, pass.cpuMs / frames});
            mainCpu.push_back(lastPassThreads.mainMs / frames);
            rasterCpu.push_back(lastPassThreads.rasterMs / frames);
            workerCpu.push_back(lastPassThreads.workersMs / frames);
        }
        {
            // Kept until all are measured, so each decode writes fresh memory as in the pass
            // (a freed block would be handed out again with its pages already mapped).
            std::vector<FrameImage> kept;
            for (int r = 0; r < 3 * runs; ++r)
                decodes.push_back(measure([&] {
                    kept.push_back(
                        decodeFrame(paths[static_cast<size_t>(r) % paths.size()], asDecoded));
                    if (!kept.back().valid)
                        std::fprintf(stderr, "%s: decode failed\n", chosen[i]->name);
                }));
        }
        // The least a decode costs: each frame freed at once, so the next one finds its memory
        // in place (after one to set that up).
        std::vector<Cost> reusedDecodes;
        for (int r = 0; r <= 3 * runs; ++r) {
            Cost c = measure(
                [&] { decodeFrame(paths[static_cast<size_t>(r) % paths.size()], asDecoded); });
            if (r > 0) reusedDecodes.push_back(c);
        }
        for (int r = 0; r < 3 * runs; ++r) {
            gViewer.currentFrame = r % frames;  // cached by the pass: an upload and a draw
            draws.push_back(measure(renderFrame));
        }
        if (std::getenv("KINETTO_BENCH_BY_HAND")) {
            // The pass's work without the loop: decode into the cache, then a window frame.
            std::vector<Cost> byHand;
            for (int r = 0; r < runs; ++r) {
                activateSequence(paths);
                stopPlayback(shownClip());
                Cost c = measure([&] {
                    for (int f = 1; f < frames; ++f) {
                        getFrame(shownClip(), f);
                        gViewer.currentFrame = f;
                        renderFrame();
                    }
                });
                byHand.push_back({c.wallMs / (frames - 1), c.cpuMs / (frames - 1)});
            }
            Cost h = median(byHand);
            std::printf("%-11s by hand: %.1f ms wall, %.1f ms cpu a frame\n", "", h.wallMs,
                        h.cpuMs);
        }
        Cost pass = median(passes), decode = median(decodes), draw = median(draws);
        std::printf("%-11s %11.1f %10.1f %11.1f %10.1f %11.1f %10.1f %7.3f %7.3f\n",
                    chosen[i]->name, pass.wallMs, pass.cpuMs, decode.wallMs, decode.cpuMs,
                    draw.wallMs, draw.cpuMs, pass.wallMs / (decode.wallMs + draw.wallMs),
                    pass.cpuMs / (decode.cpuMs + draw.cpuMs));
        const Cost reused = median(reusedDecodes);
        std::printf(
            "%-11s pass/decode alone: wall %.3f; cpu a frame: main thread %.1f ms, "
            "rasteriser %.1f ms, decode workers %.1f ms (%.3f x the decode alone, %.3f x the "
            "decode alone in memory used again, %.1f ms)\n",
            "", pass.wallMs / decode.wallMs, medianOf(mainCpu), medianOf(rasterCpu),
            medianOf(workerCpu), medianOf(workerCpu) / decode.cpuMs,
            medianOf(workerCpu) / reused.cpuMs, reused.cpuMs);
        if (std::strcmp(chosen[i]->extension, "exr") == 0) {
            const BareDecode bare = bareExrDecodeCost(paths, 3 * runs);
            std::printf(
                "%-11s pass/OpenEXR's own one-thread decode: %.3f (%.1f ms, fresh memory), "
                "%.3f (%.1f ms, memory used again)\n",
                "", pass.wallMs / bare.freshMs, bare.freshMs, pass.wallMs / bare.reusedMs,
                bare.reusedMs);
        }
        std::printf("%-11s %llu window frames and %llu turns in the last pass\n", "",
                    static_cast<unsigned long long>(lastPassWindowFrames),
                    static_cast<unsigned long long>(lastPassTurns));
        passWallByFormat.emplace_back(chosen[i]->name, pass.wallMs);
        // The frames of a float pass are still in the cache: their memory, at 8 bytes a pixel.
        if (keepFloat) reportMemory(frames);
        std::fflush(stdout);
    }
    shownClip().cache.cacheKeepsFloat = false;
    // Float against 8-bit for the same files, from the passes above (goal: at most 1.0).
    for (const auto& [name, wall] : passWallByFormat) {
        const std::string eightBit = name.size() > 2 && name.compare(name.size() - 2, 2, "_f") == 0
                                         ? name.substr(0, name.size() - 2)
                                         : std::string();
        for (const auto& [other, otherWall] : passWallByFormat)
            if (!eightBit.empty() && other == eightBit)
                std::printf("%-11s float pass / 8-bit pass: %.3f\n", name.c_str(),
                            wall / otherWall);
    }
    reportMemory(frames);

    // 240 frames: the JPEG sequence five times over, each entry a frame of its own.
    const std::vector<std::string>& jpeg = sequences[static_cast<size_t>(
        std::find_if(chosen.begin(), chosen.end(),
                     [](const Format* f) { return !std::strcmp(f->name, "jpeg"); }) -
        chosen.begin())];
    std::vector<std::string> many;
    for (int r = 0; r < 5; ++r) many.insert(many.end(), jpeg.begin(), jpeg.end());
    activateAndLoad(many);
    reportMemory(static_cast<int>(many.size()));

    int code = shutDownViewer();
    std::filesystem::remove_all(dir);
    return code;
}
