// Cost of showing a frame on this machine's OpenGL: presentFrame (upload and draw) at
// 1920 x 1080 and 3840 x 2160, its upload and draw apart, a whole window frame, the interface
// alone, and one turn of the real main loop while cached frames play. Needs an X display.
//
//   DISPLAY=:NN ./present_bench
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frame_render.h"
#include "app/shell.h"
#include "app/window.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "render/render.h"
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

// Opens `cachedFrames` frames of the given size as if they had been decoded already, and lets
// the window take the size activation gives it.
void openCachedSequence(int width, int height) {
    ViewerState& v = gViewer;
    if (v.frameCount == cachedFrames && v.nativeWidth == width && v.nativeHeight == height) return;
    clearFrameCache();
    v.framePaths.assign(cachedFrames, "/nonexistent/cached.png");
    v.frameCount = cachedFrames;
    v.currentFrame = v.inFrame = 0;
    v.outFrame = cachedFrames - 1;
    v.zoom = 1;
    v.panX = v.panY = 0;
    v.loadingPass = false;
    for (int i = 0; i < cachedFrames; ++i) {
        TestImage image = patternImage(width, height);
        FrameImage frame;
        frame.pixels = std::move(image.rgba);
        frame.width = width;
        frame.height = height;
        frame.valid = true;
        storeFrame(v.cache, i, std::move(frame), false);
    }
    onSequenceActivated();
    v.loadingPass = false;
    for (int i = 0; i < 20; ++i) glfwPollEvents();  // let the new window size arrive
    stopPlayback();
}

void reportWindow(benchmark::State& state) {
    int w = 0, h = 0;
    glfwGetFramebufferSize(gViewer.window, &w, &h);
    state.counters["fbW"] = w;
    state.counters["fbH"] = h;
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

void BM_PresentFrame(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int32_t frame = 0;
    for (auto _ : state) {
        gViewer.currentFrame = frame;
        frame = (frame + 1) % cachedFrames;
        presentFrame();
        glFinish();  // the driver draws lazily: count the work, not the queuing
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
    reportWindow(state);
}

void BM_UploadOnly(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    presentFrame();  // creates the texture at this size
    const FrameImage* frame = getFrame(0);
    for (auto _ : state) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, gViewer.display.displayTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame->width, frame->height, GL_RGBA,
                        GL_UNSIGNED_BYTE, frame->pixels.data());
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}

// The draw of the last presentation again, uniforms as they were, without the upload.
void BM_DrawOnly(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    presentFrame();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glFinish();
    }
    reportWindow(state);
}

// The same draw with a program that only samples the frame: what every fragment costs this
// driver before any colour arithmetic.
void BM_DrawSampleOnly(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    presentFrame();
    static const char* const sampleOnly = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uTex;
void main() { fragColor = vec4(texture(uTex, vUV).rgb, 1.0); }
)";
    GLuint vertex = compileShader(GL_VERTEX_SHADER, displayShaderSource(GL_VERTEX_SHADER));
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, sampleOnly);
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glUseProgram(program);
    const int32_t* at = gViewer.display.uniformLocations;
    float scale[2] = {0, 0}, offset[2] = {0, 0};
    glGetUniformfv(gViewer.display.displayProgramId, at[uScaleSlot], scale);
    glGetUniformfv(gViewer.display.displayProgramId, at[uOffsetSlot], offset);
    glUniform2f(glGetUniformLocation(program, "uScale"), scale[0], scale[1]);
    glUniform2f(glGetUniformLocation(program, "uOffset"), offset[0], offset[1]);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glFinish();
    }
    glUseProgram(0);
    glDeleteProgram(program);
    reportWindow(state);
}

// A whole window frame: presentation, the interface, and the buffer swap.
void BM_RenderFrame(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) renderFrame();
    reportWindow(state);
}

// The interface alone, as a window frame draws it over the picture: the GUI frame with the
// control panel of a sequence, rendered and finished. Its share of a turn is this time over
// BM_MainLoopTurnPlaying's.
void BM_InterfaceFrame(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        drawInterfaceFrame();
        glFinish();
    }
    reportWindow(state);
}

// One turn of the real loop while cached frames play at range(2) frames per second.
void BM_MainLoopTurnPlaying(benchmark::State& state) {
    if (!viewerRunning()) return state.SkipWithError("no display");
    openCachedSequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    gViewer.playbackFps = static_cast<double>(state.range(2));
    startPlayback();
    int64_t newFrames = 0;
    for (auto _ : state) {
        int32_t before = gViewer.currentFrame;
        mainLoopTurn();
        newFrames += gViewer.currentFrame != before;
    }
    stopPlayback();
    state.counters["newFrameShare"] =
        static_cast<double>(newFrames) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_PresentFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadOnly)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawOnly)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSampleOnly)->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrame)->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterfaceFrame)->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainLoopTurnPlaying)
    ->Args({1920, 1080, 60})
    ->Args({1920, 1080, 1000})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gViewer.window) shutDownViewer();
    return 0;
}
