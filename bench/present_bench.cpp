// Cost of showing a frame on this machine's OpenGL: presentFrame at 1920 x 1080 and
// 3840 x 2160 on its plain path (every adjustment at its default) and its adjusted path,
// against the floor of the same GL: the same upload and clear, then a bare textured quad over
// the same rectangle; and the picture enlarged four times, sampled linear and nearest. Also the
// upload alone and a whole window frame. Times are the process's
// CPU (a software rasteriser draws on threads of its own) and the wall clock; the table at the
// end gives the ratios to the floor, from the medians of the repetitions. Needs an X display.
//
//   DISPLAY=:NN ./present_bench --benchmark_repetitions=5
#include <Imath/half.h>
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/colour_views.h"
#include "app/compare.h"
#include "app/frames.h"
#include "app/presentation.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "app/viewer_window.h"
#include "app/window.h"
#include "cache/frame_cache.h"
#include "render/gpu.h"
#include "shell/frame_render.h"
#include "shell/shell.h"
#include "shell/shell_state.h"
#include "tests/support/colour_config.h"
#include "tests/support/fixtures.h"

namespace {

// Enough for a cycle at 60 frames per second to outlast a slow turn: a shorter cycle would
// restart at the In frame on every turn.
constexpr int cachedFrames = 60;

// Starts the real viewer once; it stays up for every benchmark of the run.
bool viewerRunning() {
    static const bool running = [] {
        char dir[] = "/tmp/kinetto-present-bench-XXXXXX";
        if (!std::getenv("DISPLAY") || !mkdtemp(dir)) return false;
        std::string first = std::string(dir) + "/start.png";
        if (!writePng(first, solidImage(8, 8, 0, 0, 0)) || !startViewer(first)) return false;
        mainLoopTurn();  // shows the window, as for a path from the command line
        std::remove(first.c_str());
        std::remove(dir);
        return true;
    }();
    return running;
}

// The pattern's bytes as half floats of twice their value over 255, so that some pass 1.
FrameImage halfFrameFrom(const TestImage& image) {
    FrameImage frame;
    frame.width = image.width;
    frame.height = image.height;
    frame.format = PixelFormat::RgbaHalf;
    frame.pixels = ByteBuffer::allocate(frameByteSize(frame));
    uint16_t* out = reinterpret_cast<uint16_t*>(frame.pixels.data());
    for (uint8_t byte : image.rgba) *out++ = Imath::half(byte / 127.5f).bits();
    frame.valid = true;
    frame.valueRange = frameValueRange(frame);  // as decoding finds it
    return frame;
}

// How the frames of the open sequence say their alpha is, and whether it varies (every value
// from 0 to 255, pixel by pixel: soft edges throughout, the dearest case) or is opaque.
struct AlphaKind {
    bool premultiplied = false;
    bool toneCurveEncoded = false;
    bool softEdges = false;
};
bool operator==(AlphaKind a, AlphaKind b) {
    return a.premultiplied == b.premultiplied && a.toneCurveEncoded == b.toneCurveEncoded &&
           a.softEdges == b.softEdges;
}
AlphaKind openAlphaKind;

// Opens `cachedFrames` frames of the given size (half floats with `floatFrames`) as if they had
// been decoded already, and lets the window take the size activation gives it.
void openCachedSequence(int width, int height, bool floatFrames = false, AlphaKind alpha = {}) {
    ViewerState& v = gViewer;
    const PixelFormat format = floatFrames ? PixelFormat::RgbaHalf : PixelFormat::Rgba8;
    if (shownClip(v).frameCount == cachedFrames && shownClip(v).nativeWidth == width &&
        shownClip(v).nativeHeight == height && shownClip(v).nativeFormat == format &&
        openAlphaKind == alpha)
        return;
    openAlphaKind = alpha;
    clearFrameCache(shownClip());
    shownClip(v).framePaths.assign(cachedFrames, "/nonexistent/cached.png");
    shownClip(v).frameCount = cachedFrames;
    v.currentFrame = v.inFrame = 0;
    v.outFrame = cachedFrames - 1;
    v.zoom = 1;
    v.panX = v.panY = 0;
    v.loadingPass = false;
    for (int i = 0; i < cachedFrames; ++i) {
        TestImage image = patternImage(width, height);
        if (alpha.softEdges)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) image.at(x, y)[3] = static_cast<uint8_t>(x * 3 + y);
        if (floatFrames) {
            FrameImage frame = halfFrameFrom(image);
            frame.alphaPremultiplied = alpha.premultiplied;
            storeFrame(shownClip(v).cache, i, std::move(frame), false);
            continue;
        }
        FrameImage frame;
        frame.pixels = std::move(image.rgba);
        frame.width = width;
        frame.height = height;
        frame.format = PixelFormat::Rgba8;
        frame.alphaPremultiplied = alpha.premultiplied;
        frame.toneCurveEncoded = alpha.toneCurveEncoded;
        frame.valid = true;
        storeFrame(shownClip(v).cache, i, std::move(frame), false);
    }
    onSequenceActivated(shownClip());
    v.loadingPass = false;
    for (int i = 0; i < 20; ++i) glfwPollEvents();  // let the new window size arrive
    stopPlayback(shownClip());
}

// B beside the open sequence with the same frames, matched one to one; or B closed.
void openCachedB(bool open) {
    if (!open) {
        closeClipB();
        return;
    }
    if (compareOpen(gViewer)) return;
    Clip& a = shownClip();
    Clip& b = clipB(gViewer);
    b.framePaths = a.framePaths;
    b.frameCount = a.frameCount;
    b.serial = a.serial + 1000;
    b.nativeWidth = a.nativeWidth;
    b.nativeHeight = a.nativeHeight;
    b.nativeFormat = a.nativeFormat;
    for (int32_t i = 0; i < a.frameCount; ++i) {
        const FrameImage* frame = getFrame(a, i);
        FrameImage copy;
        copy.width = frame->width;
        copy.height = frame->height;
        copy.format = frame->format;
        copy.pixels = ByteBuffer::allocate(frameByteSize(copy));
        std::copy_n(frame->pixels.data(), frameByteSize(copy), copy.pixels.data());
        copy.valid = true;
        storeFrame(b.cache, i, std::move(copy), false);
    }
    rematchCompareFrames(gViewer);
}

// Bytes of every frame the benchmark presented or uploaded, each as openCachedSequence made it.
int64_t bytesOfFramesShown(const benchmark::State& state) {
    return state.iterations() *
           static_cast<int64_t>(frameByteSize(state.range(0), state.range(1), PixelFormat::Rgba8));
}

void reportWindow(benchmark::State& state) {
    const WindowSize framebuffer = gViewer.window->framebufferSize();
    state.counters["fbW"] = framebuffer.width;
    state.counters["fbH"] = framebuffer.height;
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

void setAdjusted(bool adjusted) {
    gViewer.look.hue = adjusted ? 30.0f : 0.0f;
    gViewer.look.saturation = adjusted ? 1.2f : 1.0f;
    gViewer.look.contrast = adjusted ? 1.1f : 1.0f;
    gViewer.look.gamma = adjusted ? 1.2f : 1.0f;
}

// A colour configuration written once for the run: its Film view is a lg2 shaper, a 3D LUT
// and a 1D LUT, the shape of a renderer's filmic view.
bool colourConfigRead() {
    static const bool read = [] {
        char dir[] = "/tmp/kinetto-present-bench-ocio-XXXXXX";
        if (!mkdtemp(dir)) return false;
        startColourViews(writeColourConfig(dir));
        return colourConfigInUse(gViewer.colour.config);
    }();
    return read;
}

// Shows the configuration's `view` for the shown clip's linear values; "" the built-in views.
void showColourView(const char* view) {
    if (!*view) {
        gViewer.look.colourView = 0;
        return;
    }
    shownClip().inputSpace = "linear";
    gViewer.colour.view = view;
    showColourChoice();
}

// range(2): 0 plain path, 1 adjusted path, 2 float frames (exposure and view, no adjustment),
// 3 float frames in the Range view, 4 float frames through a colour configuration's Film view.
void BM_PresentFrame(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    if (state.range(2) == 4 && !colourConfigRead()) return state.SkipWithError("no config");
    const bool floatFrames = state.range(2) >= 2;
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                       floatFrames);
    setAdjusted(state.range(2) == 1);
    gViewer.look.exposureStops = floatFrames ? -1.5f : 0.0f;
    gViewer.look.view = state.range(2) == 3 ? ViewTransform::range : ViewTransform::tone;
    showColourView(state.range(2) == 4 ? "Film" : "");
    int32_t frame = 0;
    for (auto _ : state) {
        gViewer.currentFrame = frame;
        frame = (frame + 1) % cachedFrames;
        drawCurrentFrame(gShell.display);
        glFinish();  // the driver draws lazily: count the work, not the queuing
    }
    setAdjusted(false);
    gViewer.look.exposureStops = 0;
    gViewer.look.view = ViewTransform::tone;
    showColourView("");
    state.SetBytesProcessed(bytesOfFramesShown(state) * (floatFrames ? 2 : 1));
    reportWindow(state);
}

// Another of a colour configuration's views chosen, from the choice to the picture. range(2):
// 0 a view never shown before (the transform generated, its program assembled and linked, its
// tables uploaded, the frame drawn), 1 a view shown before (its transform and program kept).
void BM_ChooseColourView(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    if (!colourConfigRead()) return state.SkipWithError("no config");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    const char* views[2] = {"Film", "Standard"};
    int k = 0;
    for (auto _ : state) {
        if (state.range(2) == 0) gViewer.colour.built.clear();
        showColourView(views[k]);
        k = 1 - k;
        drawCurrentFrame(gShell.display);
        glFinish();
    }
    showColourView("");
    reportWindow(state);
}

// Frames with soft edges everywhere over the checkerboard (B), by their alpha kind. range(2):
// 0 8-bit straight, 1 8-bit premultiplied, 2 8-bit premultiplied tone-curve bytes (OpenEXR in 8
// bits), 3 float straight, 4 float premultiplied.
void BM_PresentOverBoard(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    const int64_t kind = state.range(2);
    const bool floatFrames = kind >= 3;
    AlphaKind alpha;
    alpha.softEdges = true;
    alpha.premultiplied = kind == 1 || kind == 2 || kind == 4;
    alpha.toneCurveEncoded = kind == 2;
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                       floatFrames, alpha);
    gViewer.look.checkerboard = true;
    int32_t frame = 0;
    for (auto _ : state) {
        gViewer.currentFrame = frame;
        frame = (frame + 1) % cachedFrames;
        drawCurrentFrame(gShell.display);
        glFinish();
    }
    gViewer.look.checkerboard = false;
    state.SetBytesProcessed(bytesOfFramesShown(state) * (floatFrames ? 2 : 1));
    reportWindow(state);
}

// Two versions of a 1080p sequence playing, each window frame a new pair: range(0) 0 one
// picture (B closed), 1 Wipe, 2 Side by side, 3 Difference, 4 A/B; range(1) 1 with adjustments.
void BM_PresentCompared(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(1920, 1080);
    const int64_t mode = state.range(0);
    openCachedB(mode != 0);
    const CompareMode modes[] = {CompareMode::flip, CompareMode::wipe, CompareMode::sideBySide,
                                 CompareMode::difference, CompareMode::flip};
    gViewer.compare.mode = modes[mode];
    setAdjusted(state.range(1) != 0);
    int32_t frame = 0;
    for (auto _ : state) {
        gViewer.currentFrame = frame;
        frame = (frame + 1) % cachedFrames;
        drawCurrentFrame(gShell.display);
        glFinish();
    }
    setAdjusted(false);
    openCachedB(false);
    reportWindow(state);
}

// One still frame drawn again and again while the pan moves, as when the pointer drags the
// picture or hovers the panel: the texture already holds the frame, so nothing is uploaded.
// range(2): 1 for float frames. The counter "uploads" counts the texture's uploads.
void BM_PresentStillFrame(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                       state.range(2) != 0);
    gViewer.currentFrame = 0;
    gViewer.zoom = 2;
    float pan = 0;
    drawCurrentFrame(gShell.display);
    const PictureIdentity held = gShell.display.pictures[0].uploaded;
    int64_t uploads = 0;
    for (auto _ : state) {
        gViewer.panX = pan;
        pan = pan > 100 ? 0 : pan + 1;
        drawCurrentFrame(gShell.display);
        glFinish();
        if (!(gShell.display.pictures[0].uploaded == held)) ++uploads;
    }
    state.counters["uploads"] = static_cast<double>(uploads);
    gViewer.zoom = 1;
    gViewer.panX = 0;
    reportWindow(state);
}

// The picture enlarged four times, as when a reviewer zooms in on a detail: the whole area is
// sampled from a quarter of the frame. range(2): 0 linear sampling, 1 nearest (N).
void BM_PresentEnlarged(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    gViewer.zoom = 4;
    gViewer.look.nearestWhenEnlarged = state.range(2) != 0;
    int32_t frame = 0;
    for (auto _ : state) {
        gViewer.currentFrame = frame;
        frame = (frame + 1) % cachedFrames;
        drawCurrentFrame(gShell.display);
        glFinish();
    }
    gViewer.zoom = 1;
    gViewer.look.nearestWhenEnlarged = false;
    state.SetBytesProcessed(bytesOfFramesShown(state));
    reportWindow(state);
}

GLuint bareQuadProgram() {
    static const char* const sampleOnly = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uTex;
void main() { fragColor = texture(uTex, vUV); }
)";
    GLuint vertex = compileShader(GL_VERTEX_SHADER, displayShaderSource(GL_VERTEX_SHADER));
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, sampleOnly);
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

// The floor: what any presentation of the frame must cost on this GL. The same upload and
// clear as presentFrame, then a bare textured quad over the rectangle the last presentation
// drew, with no colour arithmetic and nothing of the viewer's own.
void BM_BareTexturedQuad(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const PresentLayout layout = describeCurrentPicture().pictures[0].layout;
    drawCurrentFrame(gShell.display);  // the texture at this size
    GLuint program = bareQuadProgram();
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "uScale"), layout.scaleX, layout.scaleY);
    glUniform2f(glGetUniformLocation(program, "uOffset"), layout.offsetX, layout.offsetY);
    glUniform1i(glGetUniformLocation(program, "uTex"), 0);
    int32_t index = 0;
    for (auto _ : state) {
        const FrameImage* frame = getFrame(shownClip(), index);
        index = (index + 1) % cachedFrames;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, gShell.display.pictures[0].name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame->width, frame->height, GL_RGBA,
                        GL_UNSIGNED_BYTE, frame->pixels.data());
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    }
    glUseProgram(0);
    glDeleteProgram(program);
    state.SetBytesProcessed(bytesOfFramesShown(state));
    reportWindow(state);
}

void BM_UploadOnly(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    drawCurrentFrame(gShell.display);  // creates the texture at this size
    const FrameImage* frame = getFrame(shownClip(), 0);
    for (auto _ : state) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, gShell.display.pictures[0].name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame->width, frame->height, GL_RGBA,
                        GL_UNSIGNED_BYTE, frame->pixels.data());
        glFinish();
    }
    state.SetBytesProcessed(bytesOfFramesShown(state));
}

// A whole window frame: presentation, the interface, and the buffer swap.
void BM_RenderFrame(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) renderFrame();
    reportWindow(state);
}

// The interface alone, as a window frame draws it over the picture: the GUI frame with the
// control panel of a sequence, rendered and finished; its share of a window frame is this
// time over BM_RenderFrame's.
void BM_InterfaceFrame(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        drawInterfaceFrame();
        glFinish();
    }
    reportWindow(state);
}

// Keeps the median (or the only run) of each benchmark by name for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double cpu = 0, wall = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = plainName(run.run_name.str());
            Times& t = times[name];
            if (median || !medianSeen.count(name)) {
                t.cpu = run.GetAdjustedCPUTime();
                t.wall = run.GetAdjustedRealTime();
            }
            if (median) medianSeen.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        std::printf("\n%-10s %-9s %12s %12s %12s %12s\n", "frame", "path", "cpu ms", "wall ms",
                    "cpu/floor", "wall/floor");
        for (const char* size : {"1920/1080", "3840/2160"}) {
            auto floor = times.find(std::string("BM_BareTexturedQuad/") + size);
            if (floor == times.end()) continue;
            const std::pair<const char*, std::string> rows[] = {
                {"floor", floor->first},
                {"plain", std::string("BM_PresentFrame/") + size + "/0"},
                {"adjusted", std::string("BM_PresentFrame/") + size + "/1"},
                {"float", std::string("BM_PresentFrame/") + size + "/2"},
                {"x4 linear", std::string("BM_PresentEnlarged/") + size + "/0"},
                {"x4 nearest", std::string("BM_PresentEnlarged/") + size + "/1"}};
            for (const auto& row : rows) {
                auto t = times.find(row.second);
                if (t == times.end()) continue;
                std::printf("%-10s %-9s %12.2f %12.2f %12.3f %12.3f\n", size, row.first,
                            t->second.cpu, t->second.wall, t->second.cpu / floor->second.cpu,
                            t->second.wall / floor->second.wall);
            }
        }
        // A float frame's draw against an 8-bit frame's adjusted draw (goal: at most 1.3).
        for (const char* size : {"1920/1080", "3840/2160"}) {
            auto adjusted = times.find(std::string("BM_PresentFrame/") + size + "/1");
            auto floats = times.find(std::string("BM_PresentFrame/") + size + "/2");
            if (adjusted == times.end() || floats == times.end()) continue;
            std::printf("%-10s float / adjusted: cpu %.3f, wall %.3f\n", size,
                        floats->second.cpu / adjusted->second.cpu,
                        floats->second.wall / adjusted->second.wall);
        }
        // The Range view against the float frames' draw at defaults (goal: at most 1.1).
        for (const char* size : {"1920/1080", "3840/2160"}) {
            auto floats = times.find(std::string("BM_PresentFrame/") + size + "/2");
            auto range = times.find(std::string("BM_PresentFrame/") + size + "/3");
            if (floats == times.end() || range == times.end()) continue;
            std::printf("%-10s range / float: cpu %.3f, wall %.3f\n", size,
                        range->second.cpu / floats->second.cpu,
                        range->second.wall / floats->second.wall);
        }
        // A colour configuration's filmic view against the float frames' draw at defaults
        // (goal: at most 1.3), and another view chosen, to the picture (goal: 100 ms or less).
        {
            auto floats = times.find("BM_PresentFrame/1920/1080/2");
            auto colour = times.find("BM_PresentFrame/1920/1080/4");
            if (floats != times.end() && colour != times.end())
                std::printf("1920/1080  OCIO film view / float: cpu %.3f, wall %.3f\n",
                            colour->second.cpu / floats->second.cpu,
                            colour->second.wall / floats->second.wall);
            for (const char* kind : {"0", "1"}) {
                auto choose =
                    times.find(std::string("BM_ChooseColourView/1920/1080/") + kind + "/real_time");
                if (choose != times.end())
                    std::printf("1920/1080  another OCIO view (%s) to the picture: wall %.1f ms\n",
                                *kind == '0' ? "new" : "shown before", choose->second.wall);
            }
        }
        // A premultiplied frame over the board against a straight one (goal: at most 1.1).
        const std::pair<const char*, std::pair<int, int>> boards[] = {
            {"8-bit premultiplied / straight", {1, 0}},
            {"8-bit tone-curve premultiplied / straight", {2, 0}},
            {"float premultiplied / straight", {4, 3}}};
        for (const auto& [what, kinds] : boards) {
            const std::string prefix = "BM_PresentOverBoard/1920/1080/";
            auto premultiplied = times.find(prefix + std::to_string(kinds.first));
            auto straight = times.find(prefix + std::to_string(kinds.second));
            if (premultiplied == times.end() || straight == times.end()) continue;
            std::printf("1920/1080  board, %s: cpu %.3f, wall %.3f\n", what,
                        premultiplied->second.cpu / straight->second.cpu,
                        premultiplied->second.wall / straight->second.wall);
        }
        // Nearest sampling of an enlarged picture must cost no more than linear.
        for (const char* size : {"1920/1080", "3840/2160"}) {
            auto linear = times.find(std::string("BM_PresentEnlarged/") + size + "/0");
            auto nearest = times.find(std::string("BM_PresentEnlarged/") + size + "/1");
            if (linear == times.end() || nearest == times.end()) continue;
            std::printf("%-10s x4 nearest / x4 linear: cpu %.3f, wall %.3f\n", size,
                        nearest->second.cpu / linear->second.cpu,
                        nearest->second.wall / linear->second.wall);
        }
    }

private:
    static std::string plainName(std::string name) {
        const std::string suffix = "/process_time";
        size_t at = name.find(suffix);
        if (at != std::string::npos) name.erase(at, suffix.size());
        return name;
    }
    std::map<std::string, Times> times;  // in the runs' time unit (ms)
    std::set<std::string> medianSeen;
};

}  // namespace

BENCHMARK(BM_PresentFrame)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Args({1920, 1080, 2})
    ->Args({3840, 2160, 2})
    ->Args({1920, 1080, 3})
    ->Args({3840, 2160, 3})
    ->Args({1920, 1080, 4})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseColourView)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentOverBoard)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 2})
    ->Args({1920, 1080, 3})
    ->Args({1920, 1080, 4})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentCompared)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentStillFrame)
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Args({1920, 1080, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentEnlarged)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTexturedQuad)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadOnly)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrame)
    ->Args({1920, 1080})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterfaceFrame)
    ->Args({1920, 1080})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    if (gViewer.window) shutDownViewer();
    return 0;
}
