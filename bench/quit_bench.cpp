// How long the viewer's process takes to end after the user quits, measured from outside as the
// user waits for it: Ctrl+Q typed (through xdotool, whose start is counted), the close box, and
// the window destroyed by another program; with the decode workers busy in a loading pass of
// 1080p frames, idle in a paused one, or feeding clocked playback; beside busy loops that keep
// the cores loaded. The goal is 0.5 s in every case.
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

enum class Workers { loading, paused, playing };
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
};

constexpr int frameCount = 60;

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

pid_t startViewer(const std::string& viewer, const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(viewer.c_str()), const_cast<char*>(path.c_str()),
                               nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, viewer.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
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
    const pid_t pid = startViewer(o.viewer, first);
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
    if (s.workers == Workers::playing) {
        // Past the loading pass: clocked playback, its title still the pattern.
        sleepMs(8000);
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

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "quit_bench needs a display (DISPLAY)\n");
        return 1;
    }
    char dir[] = "/tmp/kinetto-quit-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string first = std::string(dir) + "/shot_0001.png";
    if (!writePng(first, patternImage(1920, 1080), 3)) return 1;
    for (int i = 2; i <= frameCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/shot_%04d.png", i);
        std::filesystem::create_hard_link(first, dir + std::string(name));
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
            std::optional<double> t = quitOnce(o, first, s);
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
