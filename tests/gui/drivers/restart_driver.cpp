// Starts the viewer's real shell on FRAME, lets the loop show the Open dialog, closes the window
// and shuts down, twice in one process, and tells on standard output what each run left open
// and what the second found of the first:
//
//   run=N openDescriptors=D destroyedAtStart=B
//
// D counts the process's open file descriptors after run N's shutdown (each display connection
// is one); B says whether run N's window watch began believing the window destroyed.
//
//   restart_driver FRAME
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/viewer_state.h"
#include "shell/shell.h"
#include "shell/shell_state.h"

namespace {

long openDescriptors() {
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    for (int run = 1; run <= 2; ++run) {
        if (!startViewer(argv[1])) return 1;
        const bool destroyedAtStart = gShell.windowSystem->windowDestroyedElsewhere();
        for (int turn = 0; turn < 3 && mainLoopTurn(); ++turn) {
        }
        gShell.window->requestClose();
        while (mainLoopTurn()) {
        }
        if (shutDownViewer() != 0) return 1;
        std::printf("run=%d openDescriptors=%ld destroyedAtStart=%d\n", run, openDescriptors(),
                    destroyedAtStart ? 1 : 0);
        std::fflush(stdout);
    }
    return 0;
}
