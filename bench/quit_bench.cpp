// How long the viewer's process takes to end after the user quits, measured from outside as the
// user waits for it: Ctrl+Q typed (through xdotool, whose start is counted), the close box, and
// the window destroyed by another program; with the decode workers busy in a loading pass of
// 1080p frames, idle in a paused one, or feeding clocked playback; and while a sequence of
// 3840 x 2160 OpenEXR frames larger than the cache (KINETTO_CACHE_MB=600) plays, its frames
// decoded as they come due; beside busy loops that keep the cores loaded. The goal is 0.5 s in
// every case.
//
//   DISPLAY=:NN ./quit_bench [--viewer PATH] [--repeat 6] [--load 2] [--only SCENARIO]
//
// PATH defaults to the kinetto beside this program. The machine's load average is printed with
// the figures: on a shared machine it says how much of a slow end is the others' work.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"

extern char** environ;

namespace {

struct Options {
    std::string viewer;
    int repeat = 6, load = 2;
    std::string only;
};

enum class Workers { loading, paused, playing, playingLargerThanCache };
enum class Quit { ctrlQ, closeBox, destroyed };
struct Scenario {
    const char* name;
    Workers workers;
    Quit quit;
};
constexpr Scenario scenarios[] = {
    {"Ctrl+Q, loading pass", Workers::loading, Quit::ctrlQ},
    {"Ctrl+Q, paused pass", Workers::paused, Quit::ctrlQ},
    {"Ctrl+Q, playing", Workers::playing, Quit::ctrlQ},
    {"close box, loading pass", Workers::loading, Quit::closeBox},
    {"destroyed, loading pass", Workers::loading, Quit::destroyed},
    {"Ctrl+Q, 4K EXR over cache", Workers::playingLargerThanCache, Quit::ctrlQ},
};

constexpr int frameCount = 60;
// The OpenEXR sequence: frames of 3840 x 2160, 33 MB each in the cache, so that 40 of them are
// twice the cache's 600 MB.
constexpr int largeFrameCount = 40;
constexpr int largeWidth = 3840, largeHeight = 2160;

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void sleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

// Polls `fact` every 20 ms for up to 30 s.
template <class Fact>
bool waitUntil(Fact fact) {
    for (double end = nowMs() + 30000; nowMs() < end; sleepMs(20))
        if (fact()) return true;
    return false;
}

pid_t startViewer(const std::string& viewer, const std::string& path, const char* cacheMb) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(viewer.c_str()), const_cast<char*>(path.c_str()),
                               nullptr};
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v)
        if (std::strncmp(*v, "KINETTO_CACHE_MB=", 17) != 0) variables.push_back(*v);
    if (cacheMb) variables.push_back(std::string("KINETTO_CACHE_MB=") + cacheMb);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, viewer.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::optional<unsigned long> windowOf(pid_t pid, const std::string& titlePattern) {
    std::string id = run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '" +
                         titlePattern + "'");
    if (id.empty()) return std::nullopt;
    return std::stoul(id);
}

std::string titleOf(unsigned long window) {
    return run("xdotool getwindowname " + std::to_string(window));
}

void sendToWindow(unsigned long window, Quit quit) {
    const std::string id = std::to_string(window);
    if (quit == Quit::ctrlQ) {
        run("xdotool windowfocus --sync " + id + " key ctrl+q");
        return;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    if (quit == Quit::destroyed) {
        XDestroyWindow(display, window);
    } else {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

// One quit: the milliseconds from just before the request to the end of the process; nothing
// when the viewer did not get that far (it is killed then).
std::optional<double> quitOnce(const Options& o, const std::string& first, Scenario s) {
    const bool large = s.workers == Workers::playingLargerThanCache;
    const pid_t pid = startViewer(o.viewer, first, large ? "600" : nullptr);
    if (pid < 0) return std::nullopt;
    auto kill = [&] {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    };
    std::optional<unsigned long> window;
    if (!waitUntil([&] { return (window = windowOf(pid, "^Open")).has_value(); })) return kill();
    sleepMs(300);  // its first frames
    run("xdotool windowfocus --sync " + std::to_string(*window) + " key Return");
    if (!waitUntil([&] { return titleOf(*window).find("####") != std::string::npos; }))
        return kill();
    if (s.workers == Workers::playing || large) {
        // Past the loading pass: clocked playback, its title still the pattern. Over the cache,
        // the frames past the budget are decoded as playback comes to them.
        sleepMs(large ? 15000 : 8000);
    } else {
        sleepMs(1000);
    }
    if (s.workers == Workers::paused) {
        run("xdotool windowfocus --sync " + std::to_string(*window) + " key space");
        sleepMs(1000);
    }
    const double start = nowMs();
    sendToWindow(*window, s.quit);
    int status = 0;
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !ended; ++i) sleepMs(10);
        if (!ended) ::kill(pid, SIGKILL);
    });
    waitpid(pid, &status, 0);
    const double ms = nowMs() - start;
    ended = true;
    watchdog.join();
    if (s.quit == Quit::ctrlQ) run("xdotool keyup ctrl+q");  // xdotool may die with them down
    if (!WIFEXITED(status)) return std::nullopt;
    return ms;
}

void printFigures(const char* name, std::vector<double> ms, int failed, const std::string& load) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-26s", name);
    if (!ms.empty()) {
        const auto slow = std::count_if(ms.begin(), ms.end(), [](double v) { return v > 500; });
        std::printf("median %6.0f  max %6.0f  over 500: %d of %zu", ms[ms.size() / 2], ms.back(),
                    static_cast<int>(slow), ms.size());
    }
    if (failed) std::printf("  failed or killed: %d", failed);
    std::printf("  (load %s)\n", load.c_str());
    std::fflush(stdout);
}

Options parse(int argc, char** argv) {
    Options o;
    o.viewer = (std::filesystem::canonical("/proc/self/exe").parent_path() / "kinetto").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--viewer")) o.viewer = argv[i + 1];
        if (!std::strcmp(argv[i], "--repeat")) o.repeat = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--load")) o.load = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--only")) o.only = argv[i + 1];
    }
    return o;
}

}  // namespace

// The first of `count` links to one file written by `write` as dir/NAME_0001.EXT.
std::string writeLinkedSequence(const std::string& dir, const char* name, const char* extension,
                                int count, bool (*write)(const std::string&)) {
    auto pathOf = [&](int i) {
        char file[64];
        std::snprintf(file, sizeof file, "/%s_%04d.%s", name, i, extension);
        return dir + file;
    };
    if (!write(pathOf(1))) return "";
    for (int i = 2; i <= count; ++i) std::filesystem::create_hard_link(pathOf(1), pathOf(i));
    return pathOf(1);
}

bool writeBenchPng(const std::string& path) { return writePng(path, patternImage(1920, 1080), 3); }

// A render-like frame: smooth gradients that ZIP compresses as it does a render.
bool writeBenchExr(const std::string& path) {
    std::vector<float> rgba(static_cast<size_t>(largeWidth) * largeHeight * 4);
    for (int y = 0; y < largeHeight; ++y)
        for (int x = 0; x < largeWidth; ++x) {
            float* p = &rgba[(static_cast<size_t>(y) * largeWidth + x) * 4];
            p[0] = static_cast<float>(x) / largeWidth;
            p[1] = static_cast<float>(y) / largeHeight;
            p[2] = 0.5f * static_cast<float>((x ^ y) & 255) / 255.0f;
            p[3] = 1.0f;
        }
    return writeExr(path, largeWidth, largeHeight, rgba);
}

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "quit_bench needs a display (DISPLAY)\n");
        return 1;
    }
    char dir[] = "/tmp/kinetto-quit-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string first = writeLinkedSequence(dir, "shot", "png", frameCount, writeBenchPng);
    if (first.empty()) return 1;
    std::string firstLarge;
    if (o.only.empty() ||
        std::string("Ctrl+Q, 4K EXR over cache").find(o.only) != std::string::npos) {
        firstLarge = writeLinkedSequence(dir, "plate", "exr", largeFrameCount, writeBenchExr);
        if (firstLarge.empty()) return 1;
    }

    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < o.load; ++i)
        busy.emplace_back([&] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
        });

    std::printf(
        "%d busy loops beside the viewer; %d quits each, ms from the request to the "
        "process's end\n",
        o.load, o.repeat);
    for (const Scenario& s : scenarios) {
        if (!o.only.empty() && std::string(s.name).find(o.only) == std::string::npos) continue;
        std::vector<double> ms;
        int failed = 0;
        const std::string loadBefore = loadAverage();
        for (int r = 0; r < o.repeat; ++r) {
            std::optional<double> t =
                quitOnce(o, s.workers == Workers::playingLargerThanCache ? firstLarge : first, s);
            if (t)
                ms.push_back(*t);
            else
                ++failed;
        }
        printFigures(s.name, ms, failed, loadBefore);
    }
    stop = true;
    for (std::thread& t : busy) t.join();
    std::filesystem::remove_all(dir);
    return 0;
}
