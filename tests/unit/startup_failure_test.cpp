// Started without a display, or on one that turns the connection away, the viewer ended with
// code 1 and printed nothing, so a user saw the program do nothing at all. It still ends with
// 1, after one line on standard error that says what failed. Needs no display of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

struct ViewerRun {
    int exitCode = -1;
    std::string output;  // standard error; standard output is not expected to say anything
};

// Runs the viewer on `image` under the shell's environment changes `environment`.
ViewerRun runViewer(const std::string& environment, const std::string& image) {
    std::string command = "env " + environment + " timeout 60 '" + std::string(KINETTO_BINARY) +
                          "' '" + image + "' 2>&1 >/dev/null";
    ViewerRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A display number no server listens on.
std::string unusedDisplay() {
    for (int number = 4077;; ++number) {
        struct stat info {};
        if (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &info) != 0)
            return ":" + std::to_string(number);
    }
}

}  // namespace

TEST(StartupFailure, NoDisplayEndsWithOneLineSayingWhatFailed) {
    TempDir dir;
    writeFile(dir.file("shot_0001.png"), "");
    const struct {
        const char* what;
        std::string environment;
        const char* mentions;
    } cases[] = {
        {"DISPLAY unset", "-u DISPLAY -u WAYLAND_DISPLAY", "DISPLAY"},
        {"no server on the display", "-u WAYLAND_DISPLAY DISPLAY=" + unusedDisplay(), "display"},
    };
    for (const auto& c : cases) {
        ViewerRun run = runViewer(c.environment, dir.file("shot_0001.png"));
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.output;
        EXPECT_EQ(run.output.rfind("[GLFW] ", 0), 0u) << c.what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.mentions), std::string::npos) << c.what << "\n" << run.output;
        // One line, ended.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.what << "\n" << run.output;
    }
}
