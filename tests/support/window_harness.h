#pragma once
// Drives real programs and their windows on the test display (Xvfb, started by ./test) the way
// a user would: start, find the window, read title and geometry, type, click, look at pixels,
// close, collect the exit code and standard error. Every wait is bounded.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Skips the calling test when there is no display to drive.
#define REQUIRE_DISPLAY()                                                   \
    do {                                                                    \
        if (!haveDisplay()) GTEST_SKIP() << "no X display (DISPLAY unset)"; \
    } while (0)

bool haveDisplay();

// The one bound for every wait on the display: generous, because CI runs the real-window tests
// on loaded two-core machines, and a wait ends as soon as its fact holds.
constexpr double patientSeconds = 30;

// A started program; killed when the test lets go of it while it still runs, so a failed
// assertion never leaves a window behind for the next test.
struct Process {
    pid_t pid = -1;
    std::string stderrPath;  // the program's standard error goes here
    std::string stdoutPath;
    std::optional<int> exitCode;  // once the process has been reaped

    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    Process(const Process&) = delete;
    ~Process();
};

// Starts `program` with `args`; its standard output and error go to temporary files.
Process startProgram(const std::string& program, const std::vector<std::string>& args);
// Starts `program` once, even when the display turns it away (startProgram tries again then).
Process startProgramOnce(const std::string& program, const std::vector<std::string>& args);
// Starts the built viewer with the given arguments (none: it asks with its file dialog).
Process startViewer(const std::vector<std::string>& args = {});
// Waits for the process to end; its exit code, or nullopt on time-out (the process is then killed).
std::optional<int> waitForExit(Process& process, double timeoutSeconds = patientSeconds);
bool isRunning(const Process& process);
void killProcess(Process& process);
std::string readStderr(const Process& process);
// What became of the process, for failure messages: "running", "exit 1", ...; its standard
// error follows.
std::string describe(Process& process);

using WindowId = unsigned long;

// A window of the process whose title matches the regular expression `titlePattern`;
// `visibleOnly` looks only at mapped windows.
std::optional<WindowId> waitForWindow(const Process& process, const std::string& titlePattern,
                                      double timeoutSeconds = patientSeconds,
                                      bool visibleOnly = true);
// Any visible window whose title matches, whoever owns it (GTK dialogs carry no pid).
std::optional<WindowId> waitForAnyWindow(const std::string& titlePattern,
                                         double timeoutSeconds = patientSeconds);
std::vector<WindowId> visibleWindows(const std::string& titlePattern);

std::string windowTitle(WindowId window);
// Waits until the title matches `pattern`; returns the last title seen.
std::string waitForTitle(WindowId window, const std::string& pattern,
                         double timeoutSeconds = patientSeconds);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;  // client area, root coordinates
};
Geometry windowGeometry(WindowId window);
// Waits until the window has the given client size; returns the last geometry seen.
Geometry waitForSize(WindowId window, int width, int height,
                     double timeoutSeconds = patientSeconds);
struct ScreenSize {
    int width = 0, height = 0;
};
ScreenSize screenSize();
// The decorations a window manager put around the window (_NET_FRAME_EXTENTS); all 0 without
// one, or before it has framed the window.
struct Decorations {
    int left = 0, right = 0, top = 0, bottom = 0;
};
Decorations windowDecorations(WindowId window);
// The desktop's work area (_NET_WORKAREA of the first desktop): the screen less task bars and
// docks; the whole screen when no window manager names one.
Geometry workArea();
// Waits until the window's geometry has not changed for `quietSeconds` (a window manager
// applies a new size and position in steps); returns it.
Geometry waitForSettledGeometry(WindowId window, double quietSeconds = 0.5);
// Waits until the client area measures width x height, then expects it there and centred on
// the screen (with no window manager the frame is empty: the outer size is the client size).
void expectCentredWindow(WindowId window, int width, int height);

// Key names as xdotool knows them: "Escape", "Return", "ctrl+q", "shift+Right".
void pressKeys(WindowId window, const std::string& keys);
void typeText(WindowId window, const std::string& text);
// How keys reach a window: typed through the keyboard (XTest) into the focused window, as a user
// types them, or sent to the window itself (xdotool key --window), which xdotool delivers as
// events addressed to it whenever the window does not have the focus.
enum class KeyRoute { typed, toWindow };
// Presses a chord that ends the program ("ctrl+q") the given way, then lifts its keys on the
// display: xdotool, finding the window gone after the chord's first key, dies half-way and
// leaves the keys down, repeating into whatever window comes next.
void pressQuitKeys(WindowId window, const std::string& chord, KeyRoute route);
// Clicks at a point given relative to the window's client area.
void clickAt(WindowId window, int x, int y, int button = 1);
// Presses `button` at a point of the client area and keeps it down until releaseMouseButton.
void holdMouseButtonAt(WindowId window, int x, int y, int button = 1);
void releaseMouseButton(int button = 1);
// Releases `button` and presses a key or chord at once after it, the given way.
void releaseMouseButtonThenPress(WindowId window, const std::string& chord, KeyRoute route,
                                 int button = 1);
// Moves the pointer to a point of the client area without pressing anything.
void movePointerTo(WindowId window, int x, int y);
// Two left clicks 60 ms apart at a point of the client area.
void doubleClickAt(WindowId window, int x, int y);
// Two left clicks at a point of the client area `gapSeconds` apart, with `process` stopped
// (SIGSTOP) from before the first click, or from just after it, until 0.7 s after the second:
// as a program busy for that long would, it takes both presses late and together, or the
// second alone late.
enum class StoppedFrom { beforeFirstClick, afterFirstClick };
void clickTwiceWhileStopped(WindowId window, int x, int y, pid_t process, double gapSeconds,
                            StoppedFrom from);
// Presses `button` at one point of the client area, moves to another and releases it there.
void dragWith(WindowId window, int button, int fromX, int fromY, int toX, int toY);
// Resizes the client area, as a user dragging the window's border would.
void resizeWindow(WindowId window, int width, int height);
// Types `path` into a GTK file chooser's location entry and accepts it, as a user would.
// The chooser reloads its folder while a path is typed and may swallow keys, so a path that
// did not take is typed again; true once the chooser has gone from the screen.
bool chooseFileInFileDialog(WindowId dialog, const std::string& path, int attempts = 4);
// Asks the window to close, as a window manager's close box does.
void requestClose(WindowId window);

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    struct Rgb {
        int r, g, b;
    };
    Rgb at(int x, int y) const;
    bool valid() const { return width > 0; }
};
Screenshot screenshot(WindowId window);

void sleepSeconds(double seconds);

// Polls `fact` until it holds or the bound passes; whether it held.
bool waitUntil(const std::function<bool()>& fact, double timeoutSeconds = patientSeconds);
// Takes screenshots until one satisfies `fact`; the last one taken (check it again: on time-out
// it is simply the last).
Screenshot waitForScreenshot(WindowId window, const std::function<bool(const Screenshot&)>& fact,
                             double timeoutSeconds = patientSeconds);
