// Runs the viewer's real start-up and main loop on the given frames, opened as a sequence as
// the Open dialog does on Accept, and reports the viewer's state on standard output whenever it
// changes, so that real-window tests can wait for what a click or a drag did.
//
//   panel_driver [--paused] FRAME...
//
// --paused stops playback on the first frame once the loading pass is over, so screenshots
// hold still. Standard output: "ready" once the loading pass is over, then a line
//   frame=F playing=P in=I out=O loop=L fps=R zoom=Z sat=S channel=C held=H typing=T
// after every turn that changed one of them; held is 1 while a control of the panel is held
// down (a slider, the timeline, a button) or typed into, typing while a text box takes keys.
#include <imgui.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/activation.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "shell/shell.h"

namespace {

std::string stateLine() {
    const ViewerState& v = gViewer;
    char line[256];
    std::snprintf(line, sizeof line,
                  "frame=%d playing=%d in=%d out=%d loop=%d fps=%g zoom=%.4f sat=%.3f channel=%d "
                  "held=%d typing=%d",
                  v.currentFrame, v.playing, v.inFrame, v.outFrame, v.loopPlayback, v.playbackFps,
                  static_cast<double>(v.zoom), static_cast<double>(v.look.saturation),
                  v.look.channelMode, ImGui::IsAnyItemActive(), ImGui::GetIO().WantTextInput);
    return line;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool paused = false;
    std::vector<std::string> frames;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--paused")
            paused = true;
        else
            frames.push_back(arg);
    }
    if (frames.empty()) return 2;

    if (!startViewer(frames[0])) return 1;
    // The first turn shows the window for the pending path, as it does for the viewer.
    if (!mainLoopTurn()) return shutDownViewer();
    activateSequence(frames);
    bool ready = false;
    std::string last;
    while (mainLoopTurn()) {
        if (!ready && !gViewer.loadingPass) {
            if (paused) {
                stopPlayback(shownClip());
                seekTo(shownClip(), gViewer.inFrame);
                mainLoopTurn();  // draws the frame it stopped on
            }
            ready = true;
            say("ready");
        }
        if (!ready) continue;
        std::string line = stateLine();
        if (line != last) say(line);
        last = line;
    }
    return shutDownViewer();
}
