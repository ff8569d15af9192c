/*
 * Starts programs as child processes and drives their windows from outside, mostly through the
 * command-line tools xdotool, xwininfo, xprop and import. A Process owns its child and the two
 * files that hold its output; a pid of -1 means there is no child left to signal or wait for.
 * Window functions build a shell command, run it through capture and parse the text, so a failed
 * command shows up as empty output. As other programs act in their own time, the waiting functions
 * poll a state until it holds or a deadline passes.
 */
#include "tests/support/window_harness.h"

#include "tests/support/patterns.h"

// Before the X11 headers, whose macros (None, Bool, Status) clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Handed to the child, which thus sees the same DISPLAY as the test.
extern char** environ;

namespace {

double now() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed; only differences between two
    // readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string shellQuote(const std::string& s) {
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command and returns its standard output.
std::string capture(const std::string& command) {
    std::string out;
    // The tool's error text is dropped, and a pipe that cannot be opened gives the same empty
    // result as a command that printed nothing.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::vector<WindowId> parseIds(const std::string& text) {
    std::vector<WindowId> ids;
    std::istringstream in(text);
    std::string line;
    // One decimal ID per line; blank lines are skipped because stoul throws on them.
    while (std::getline(in, line))
        if (!line.empty()) ids.push_back(std::stoul(line));
    return ids;
}

std::string temporaryFile(const char* tag) {
    std::string pattern = std::string("/tmp/kinetto-") + tag + "-XXXXXX";
    // mkstemp replaces the X's in place and creates the file. Only the name is needed afterwards,
    // so the descriptor is closed.
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    return pattern;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened reads as an empty string.
    s << in.rdbuf();
    return s.str();
}

}  // namespace

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Process::Process(Process&& other) noexcept
    : pid(other.pid),
      stderrPath(std::move(other.stderrPath)),
      stdoutPath(std::move(other.stdoutPath)),
      exitCode(other.exitCode) {
    // Without this the source's destructor would kill the child that now belongs to the new
    // object.
    other.pid = -1;
    other.stderrPath.clear();  // the moved-to process owns the files now
    other.stdoutPath.clear();
}

Process::~Process() {
    // Ends and reaps a child still running, so none outlives its Process.
    killProcess(*this);
    if (!stderrPath.empty()) std::remove(stderrPath.c_str());
    if (!stdoutPath.empty()) std::remove(stdoutPath.c_str());
}

namespace {

Process spawnProgram(const std::string& program, const std::vector<std::string>& args) {
    Process p;
    p.stderrPath = temporaryFile("stderr");
    p.stdoutPath = temporaryFile("stdout");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // temporaryFile has already created both files, so O_CREAT is not needed and the mode of 0 has
    // no effect.
    posix_spawn_file_actions_addopen(&actions, 1, p.stdoutPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, p.stderrPath.c_str(), O_WRONLY | O_TRUNC, 0);
    // The pointers borrow from `program` and `args`, which outlive the spawn. By convention the
    // first entry is the program itself, and a null pointer ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&p.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

// Whether a client of our own can connect to the display right now.
bool displayAcceptsClients() {
    // A null name means the display given by DISPLAY.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

// Waits until the program shows a window or ends, or has been talking for half a second
// (a program that prints why it fails ends right after); the exit code if it ended.
std::optional<int> earlyExit(Process& p) {
    const std::string pid = std::to_string(p.pid);
    int talking = 0;
    // At most 80 rounds of 0.05 s, so some 4 seconds plus the time the commands take; ten rounds
    // after the first error output make the half second.
    for (int i = 0; i < 80 && talking < 10; ++i) {
        int status = 0;
        if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
            // The child has been reaped and the system may reuse its number, so it must not be
            // signalled or waited for again.
            p.pid = -1;
            // Death by a signal is given as 128 plus its number, as shells do: SIGKILL, 9, gives
            // 137.
            p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return p.exitCode;
        }
        // Once output has been seen the count goes up every round, whether or not more follows.
        if (talking > 0 || !readWholeFile(p.stderrPath).empty()) ++talking;
        // --all asks for windows that meet every condition; by default xdotool takes those that
        // meet one.
        if (!capture("xdotool search --all --onlyvisible --pid " + pid + " --name ''").empty())
            return std::nullopt;
        sleepSeconds(0.05);
    }
    return std::nullopt;
}

}  // namespace

// On a loaded machine the test display now and then turns a new client away, and the program
// ends at once with code 1, as it does when its own start-up fails. Only when the program says
// the display refused it, or a client of our own cannot connect either, is that the display's
// fault, and the start is repeated; otherwise the program's failure stands.
Process startProgram(const std::string& program, const std::vector<std::string>& args) {
    for (int attempt = 1;; ++attempt) {
        Process p = spawnProgram(program, args);
        // The third start is returned unwatched, whatever becomes of it. A failed spawn is
        // returned at once with its pid of -1.
        if (p.pid <= 0 || attempt == 3) return p;
        std::optional<int> code = earlyExit(p);
        // An empty result also differs from 1, so a program that is still running leaves here.
        if (code != 1) return p;
        bool refused =
            readWholeFile(p.stderrPath).find("Failed to open display") != std::string::npos ||
            !displayAcceptsClients();
        if (!refused) return p;
        std::fprintf(stderr, "[harness] the display turned %s away; start %d\n", program.c_str(),
                     attempt + 1);
        // A pause before the next try. The failed Process is destroyed at the end of this round,
        // which removes its output files.
        sleepSeconds(0.5);
    }
}

Process startProgramOnce(const std::string& program, const std::vector<std::string>& args) {
    // Returns right after the spawn, without watching for an early exit or trying again.
    return spawnProgram(program, args);
}

Process startViewer(const std::vector<std::string>& args) {
    return startProgram(KINETTO_BINARY, args);
}

std::optional<int> waitForExit(Process& process, double timeoutSeconds) {
    // Once the child has been reaped, the stored code is returned, so asking again gives the same
    // answer.
    if (process.pid <= 0) return process.exitCode;
    double end = now() + timeoutSeconds;
    while (now() < end) {
        int status = 0;
        pid_t r = waitpid(process.pid, &status, WNOHANG);
        if (r == process.pid) {
            process.pid = -1;
            process.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return process.exitCode;
        }
        sleepSeconds(0.02);
    }
    // A child that overstays the limit is killed, and the empty result tells the caller that it
    // did not end by itself.
    killProcess(process);
    return std::nullopt;
}

bool isRunning(const Process& process) {
    return process.pid > 0 && waitpid(process.pid, nullptr, WNOHANG) == 0;
}

void killProcess(Process& process) {
    if (process.pid <= 0) return;
    kill(process.pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this blocking wait reaps the child and leaves no
    // zombie.
    waitpid(process.pid, nullptr, 0);
    process.pid = -1;
}

std::string readStderr(const Process& process) { return readWholeFile(process.stderrPath); }

std::string describe(Process& process) {
    std::string state = isRunning(process) ? "running" : "";
    if (state.empty()) {
        std::optional<int> code = waitForExit(process, 1);
        state = code ? "exit " + std::to_string(*code) : "gone";
    }
    return state + "; standard error:\n" + readStderr(process);
}

std::optional<WindowId> waitForWindow(const Process& process, const std::string& titlePattern,
                                      double timeoutSeconds, bool visibleOnly) {
    // The pattern passes through a shell, hence the quoting. Both the process and the title must
    // match.
    std::string command = "xdotool search --all " +
                          std::string(visibleOnly ? "--onlyvisible " : "") + "--pid " +
                          std::to_string(process.pid) + " --name " + shellQuote(titlePattern);
    double end = now() + timeoutSeconds;
    // The search comes before the time check, so even a timeout of zero looks once.
    do {
        std::vector<WindowId> ids = parseIds(capture(command));
        if (!ids.empty()) return ids.front();
        sleepSeconds(0.05);
    } while (now() < end);
    return std::nullopt;
}

std::vector<WindowId> visibleWindows(const std::string& titlePattern) {
    // No process is named here, so windows of other programs count as well.
    return parseIds(capture("xdotool search --onlyvisible --name " + shellQuote(titlePattern)));
}

std::optional<WindowId> waitForAnyWindow(const std::string& titlePattern, double timeoutSeconds) {
    double end = now() + timeoutSeconds;
    do {
        std::vector<WindowId> ids = visibleWindows(titlePattern);
        if (!ids.empty()) return ids.front();
        sleepSeconds(0.05);
    } while (now() < end);
    return std::nullopt;
}

std::string windowTitle(WindowId window) {
    // The tool ends its output with a newline, which is stripped below because it would make a
    // whole-title match fail.
    std::string title = capture("xdotool getwindowname " + std::to_string(window));
    while (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

std::string waitForTitle(WindowId window, const std::string& pattern, double timeoutSeconds) {
    double end = now() + timeoutSeconds;
    std::string title;
    do {
        title = windowTitle(window);
        // Finding the pattern somewhere in the title is enough. After a timeout the last title
        // read is returned, so the caller has to check it.
        if (containsMatch(title, pattern)) break;
        sleepSeconds(0.05);
    } while (now() < end);
    return title;
}

Geometry windowGeometry(WindowId window) {
    std::string info = capture("xwininfo -id " + std::to_string(window));
    Geometry g;
    // Picks the number after a label: "Width: 320" gives 320. The sign is allowed because a window
    // may lie left of or above the screen's origin. A missing label gives 0, so a window that is
    // gone reads as all zeros.
    auto field = [&](const char* name) {
        std::vector<std::string> m = firstMatch(info, std::string(name) + R"(:\s+(-?\d+))");
        return m.empty() ? 0 : std::stoi(m[1]);
    };
    g.x = field("Absolute upper-left X");
    g.y = field("Absolute upper-left Y");
    g.width = field("Width");
    g.height = field("Height");
    return g;
}

Geometry waitForSize(WindowId window, int width, int height, double timeoutSeconds) {
    double end = now() + timeoutSeconds;
    Geometry g;
    do {
        g = windowGeometry(window);
        if (g.width == width && g.height == height) break;
        sleepSeconds(0.05);
    } while (now() < end);
    // After a timeout this is the last geometry read, not the one asked for.
    return g;
}

ScreenSize screenSize() {
    std::istringstream in(capture("xdotool getdisplaygeometry"));
    ScreenSize s;
    in >> s.width >> s.height;
    return s;
}

namespace {

// The numbers of an xprop line such as "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 23, 4".
std::vector<int> propertyNumbers(const std::string& xpropOutput) {
    std::vector<int> numbers;
    // Everything before the equals sign is the property's name and type. Without the sign there is
    // no value, and the list stays empty.
    size_t equals = xpropOutput.find('=');
    if (equals == std::string::npos) return numbers;
    std::istringstream in(xpropOutput.substr(equals + 1));
    std::string item;
    while (std::getline(in, item, ',')) {
        try {
            // stoi skips the space after each comma. The first item that is not a number ends the
            // list, and those before it are kept.
            numbers.push_back(std::stoi(item));
        } catch (const std::exception&) {
            break;
        }
    }
    return numbers;
}

}  // namespace

Decorations windowDecorations(WindowId window) {
    std::vector<int> n =
        propertyNumbers(capture("xprop -id " + std::to_string(window) + " _NET_FRAME_EXTENTS"));
    // A window without the property, for instance when no window manager runs, gets default
    // decorations.
    if (n.size() < 4) return {};
    return {n[0], n[1], n[2], n[3]};
}

Geometry workArea() {
    std::vector<int> n = propertyNumbers(capture("xprop -root _NET_WORKAREA"));
    // _NET_WORKAREA holds four numbers for each desktop, and the first four belong to the first
    // desktop. Without them the whole screen is taken as the work area.
    if (n.size() >= 4) return {n[0], n[1], n[2], n[3]};
    ScreenSize screen = screenSize();
    return {0, 0, screen.width, screen.height};
}

Geometry waitForSettledGeometry(WindowId window, double quietSeconds) {
    Geometry last = windowGeometry(window);
    double quietSince = now(), end = now() + patientSeconds;
    // Any change in position or size restarts the quiet period. A window that never settles is
    // given up after patientSeconds, and its last geometry is returned.
    while (now() < end && now() - quietSince < quietSeconds) {
        sleepSeconds(0.05);
        Geometry g = windowGeometry(window);
        if (g.x != last.x || g.y != last.y || g.width != last.width || g.height != last.height) {
            last = g;
            quietSince = now();
        }
    }
    return last;
}

void expectCentredWindow(WindowId window, int width, int height) {
    // The size and the position change in two steps: wait for both.
    ScreenSize screen = screenSize();
    // Integer division drops a half pixel: a width of 320 on a 1921 wide screen gives x = 800.
    const int x = (screen.width - width) / 2, y = (screen.height - height) / 2;
    Geometry g;
    // The result is not used: after a timeout the checks below show which of the four values is
    // wrong.
    waitUntil([&] {
        g = windowGeometry(window);
        return g.width == width && g.height == height && g.x == x && g.y == y;
    });
    EXPECT_EQ(g.width, width);
    EXPECT_EQ(g.height, height);
    EXPECT_EQ(g.x, x);
    EXPECT_EQ(g.y, y);
}

void pressKeys(WindowId window, const std::string& keys) {
    std::string id = std::to_string(window);
    // --sync waits until the window has the focus, so the keys do not go to the one focused
    // before. `keys` is not quoted, so several keys can be given with spaces between them.
    capture("xdotool windowfocus --sync " + id + " key --delay 30 " + keys);
}

void typeText(WindowId window, const std::string& text) {
    std::string id = std::to_string(window);
    // Text may hold spaces and quotes, so unlike key names it is quoted for the shell.
    capture("xdotool windowfocus --sync " + id + " type --delay 20 " + shellQuote(text));
}

void pressQuitKeys(WindowId window, const std::string& chord, KeyRoute route) {
    const std::string id = std::to_string(window);
    // Typed keys go to whichever window has the focus, as from a keyboard. With --window, xdotool
    // sends the events straight to that window, and the focus is left alone.
    if (route == KeyRoute::typed)
        capture("xdotool windowfocus --sync " + id + " key " + chord);
    else
        capture("xdotool key --window " + id + " " + chord);
    capture("xdotool keyup " + chord);  // a key that is up stays up
}

void holdMouseButtonAt(WindowId window, int x, int y, int button) {
    // The coordinates count from the window's top left corner. The button stays down after the
    // command ends, until releaseMouseButton.
    capture("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) +
            " " + std::to_string(y) + " mousedown " + std::to_string(button));
}

void releaseMouseButton(int button) { capture("xdotool mouseup " + std::to_string(button)); }

void releaseMouseButtonThenPress(WindowId window, const std::string& chord, KeyRoute route,
                                 int button) {
    // One command: the key follows the release by microseconds, not a program's start.
    const std::string id = std::to_string(window), up = " mouseup " + std::to_string(button);
    if (route == KeyRoute::typed)
        capture("xdotool windowfocus --sync " + id + up + " key " + chord);
    else
        capture("xdotool" + up + " key --window " + id + " " + chord);
}

void clickAt(WindowId window, int x, int y, int button) {
    std::string id = std::to_string(window);
    capture("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
            " click " + std::to_string(button));
}

void movePointerTo(WindowId window, int x, int y) {
    capture("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
            std::to_string(y));
}

void doubleClickAt(WindowId window, int x, int y) {
    // One command, so the two presses come well within any double-click interval.
    capture("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
            std::to_string(y) + " click --repeat 2 --delay 60 1");
}

void clickTwiceWhileStopped(WindowId window, int x, int y, pid_t process, double gapSeconds,
                            StoppedFrom from) {
    // One xdotool command, so that the gap between the clicks is not a program's start-up.
    const std::string pid = std::to_string(process), click = " click 1";
    // --args 3 limits exec to the three words of the kill command, so that xdotool takes the rest
    // as its own commands. --sync waits for kill to finish before the next step.
    const std::string stop = " exec --sync --args 3 kill -STOP " + pid;
    // Either the process is stopped before both clicks, or it gets 0.1 s to handle the first one.
    // That time is part of the gap: with 0.3 s the process stops after 0.1 s and the second click
    // follows 0.2 s later.
    const std::string firstClickAndGap =
        from == StoppedFrom::beforeFirstClick
            ? stop + click + " sleep " + std::to_string(gapSeconds)
            : click + " sleep 0.1" + stop + " sleep " + std::to_string(gapSeconds - 0.1);
    // The process stays stopped for another 0.7 s after the second click, then goes on and finds
    // the waiting events.
    capture("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) +
            " " + std::to_string(y) + firstClickAndGap + click +
            " sleep 0.7 exec --sync --args 3 kill -CONT " + pid);
    kill(process, SIGCONT);  // whatever became of the command, the program goes on
}

void dragWith(WindowId window, int button, int fromX, int fromY, int toX, int toY) {
    const std::string id = std::to_string(window), b = std::to_string(button);
    // Builds one move step, so that the whole drag is a single command. A drag from x = 10 to 110
    // passes through 60.
    auto at = [&](int x, int y) {
        return " mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y);
    };
    // Through a point half way, as a hand moves, then to the end.
    capture("xdotool" + at(fromX, fromY) + " mousedown " + b +
            at((fromX + toX) / 2, (fromY + toY) / 2) + " sleep 0.1" + at(toX, toY) +
            " sleep 0.1 mouseup " + b);
}

void resizeWindow(WindowId window, int width, int height) {
    capture("xdotool windowsize " + std::to_string(window) + " " + std::to_string(width) + " " +
            std::to_string(height));
}

bool chooseFileInFileDialog(WindowId dialog, const std::string& path, int attempts) {
    auto dialogShown = [dialog] {
        std::vector<WindowId> shown = parseIds(capture("xdotool search --onlyvisible --name ''"));
        return std::find(shown.begin(), shown.end(), dialog) != shown.end();
    };
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // The dialog is gone, so the previous attempt was accepted, or it was not on screen to
        // begin with.
        if (!dialogShown()) return true;
        pressKeys(dialog, "ctrl+l");  // open the location entry before typing into it
        sleepSeconds(0.5);
        pressKeys(dialog, "ctrl+a");  // replace whatever it holds
        typeText(dialog, path);
        sleepSeconds(1.0);  // let the entry finish completing before it takes Return
        pressKeys(dialog, "Return");
        // Gives the dialog about 2 seconds to close before the steps are repeated.
        for (int i = 0; i < 40 && dialogShown(); ++i) sleepSeconds(0.05);
    }
    // A chooser that took the path may still take a while to leave the screen (seen under the
    // sanitizers): its going is waited for with the bound every other fact has.
    return waitUntil([&] { return !dialogShown(); });
}

void requestClose(WindowId window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // The standard message by which a window manager asks a window to close. The program handles
    // it itself and may ask the user first, unlike a kill.
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

Screenshot::Rgb Screenshot::at(int x, int y) const {
    // Three bytes per pixel, row by row: at width 320, pixel (5, 2) starts at (2 * 320 + 5) * 3 =
    // 1935. The coordinates are not checked and must lie inside the image.
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Screenshot screenshot(WindowId window) {
    std::string path = temporaryFile("shot") + ".ppm";
    // A depth of 8 gives one byte per colour value, which the reading below relies on.
    capture("import -window " + std::to_string(window) + " -depth 8 ppm:" + shellQuote(path));
    std::string data = readWholeFile(path);
    std::remove(path.c_str());
    Screenshot shot;
    std::istringstream in(data);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    // If the capture failed there is no header to read, and an empty screenshot is returned.
    if (magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0) return {};
    // One whitespace character separates the header from the pixels. Skipping more could swallow
    // pixel bytes that look like whitespace.
    in.get();
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()),
            static_cast<std::streamsize>(shot.rgb.size()));
    // Fewer bytes than the header promised: a partial image is not returned.
    if (!in) return {};
    return shot;
}

bool waitUntil(const std::function<bool()>& fact, double timeoutSeconds) {
    double end = now() + timeoutSeconds;
    do {
        if (fact()) return true;
        sleepSeconds(0.05);
    } while (now() < end);
    // A last look, for a fact that came true during the final sleep.
    return fact();
}

Screenshot waitForScreenshot(WindowId window, const std::function<bool(const Screenshot&)>& fact,
                             double timeoutSeconds) {
    Screenshot shot;
    waitUntil(
        [&] {
            shot = screenshot(window);
            // Validity is checked first so that `fact` is not given an empty image to index.
            return shot.valid() && fact(shot);
        },
        timeoutSeconds);
    // The last picture taken, even if `fact` never held, so a failing test can still examine it.
    return shot;
}
