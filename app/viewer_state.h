#pragma once
// The one record of the viewer's run-time state. Only the main thread touches it, so it has no
// lock and no accessors: every subsystem reads and writes the fields directly. The transport
// operations (app/transport.h) keep the transport fields and the window title consistent.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/clip.h"
#include "app/colour_views.h"
#include "app/compare.h"
#include "app/playback_health.h"
#include "cache/frame_cache.h"
#include "render/panel_geometry.h"
#include "render/picture_look.h"
#include "sequence/sequence.h"

class ViewerWindow;

// The pointer as the viewer's handlers last saw it.
struct PointerState {
    double lastClickTime = 0;                          // ms on the presses' clock
    float dragStartCursorX = 0, dragStartCursorY = 0;  // window units
    float dragStartPanX = 0, dragStartPanY = 0;
    // The cursor as the last motion event placed it, in event order.
    bool cursorKnown = false;
    double cursorX = 0, cursorY = 0;
};

// What a press on the timeline moves; None while the button is up.
enum class SeekDragMode : int32_t { None = 0, Scrub = 1, InPoint = 2, OutPoint = 3 };

// One value slider's drag, from the press to the release.
struct SliderDragState {
    bool dragging = false;  // moved more than 2 units since the press: the value follows
    float startMouseX = 0;  // mouse x at the press
    float startValue = 0;   // the value at the press
    // The slider's last press, on the presses' clock (app/input.h's isDoubleClick).
    double lastPressMs = -std::numeric_limits<double>::infinity();
};

// How a clip's decode workers are started: how many, what they run, what each calls on its
// worker thread when it finishes a frame, and how many bytes of small frames they may hold
// beyond two a worker (DecodePool::setSmallFramesHeldBytes). None (0 workers): every decode
// runs on the main thread.
struct DecodeWorkersSetup {
    int workerCount = 0;
    FrameDecoder decoder;
    std::function<void()> frameReady;
    uint64_t smallFramesHeldBytes = 0;
};

// The window frames as the drawing loop measures them.
struct WindowFrameTiming {
    double lastEndMs = 0;                    // on clockMs
    double lastCostMs = 0;                   // wall time of the last window frame
    double displayIntervalMs = 1000.0 / 60;  // the monitor's refresh; 60 Hz when unknown
};

// The control panel's controls between GUI frames.
struct PanelControls {
    int32_t fpsChoiceIndex = 6;  // the rate selector's entry ("30")
    SeekDragMode seekDragMode = SeekDragMode::None;
    SliderDragState sliders[allValueSliderCount];  // the adjustments', EXPO's, MIN's and MAX's
    // The left presses the GUI took since its frame numbered `guiPressesAfterFrame`, on the
    // presses' clock, oldest first: the GUI sees two presses before one frame as one.
    std::vector<double> guiPressesMs;
    int32_t guiPressesAfterFrame = -1;
};

// One empty clip, with room for a second.
inline std::vector<Clip> clipsWithRoomForTwo() {
    std::vector<Clip> clips;
    clips.reserve(2);
    clips.emplace_back();
    return clips;
}

struct ViewerState {
    // Window and interface
    // The window (app/viewer_window.h): null until start-up created it, and in tests without
    // one; operations that need it do nothing then.
    ViewerWindow* window = nullptr;
    bool openDialogActive = true;  // the Open dialog is drawn instead of image and panel
    std::string pendingOpenPath;   // UTF-8; the file the Open dialog works on
    OpenDialogState openDialog;    // its choices, kept between frames and showings
    // The Open dialog's Browse asks for the file dialog, which the shell runs between window
    // frames, starting in the pending path's folder.
    bool browseRequested = false;
    bool customFontLoaded = false;

    // The open sequences: A, never none (empty until a sequence is opened), and B beside it
    // while two versions are compared (app/compare.h); and the one the picture, the transport
    // and the panel show. Room for both from the start, so that opening B never moves A.
    std::vector<Clip> clips = clipsWithRoomForTwo();
    int32_t shownClipIndex = 0;
    // `kinetto --compare A B`: B's path, which the Open dialog names and its Accept loads
    // beside A; empty otherwise.
    std::string pendingComparePath;
    // How A and B are shown while both are open.
    CompareState compare;
    // The frames' memory, shared by the clips: what activation gives a clip's cache.
    uint64_t cacheBudgetBytes = 0;
    bool cacheBudgetRefusalTold = false;  // a KINETTO_CACHE_MB that was no number: said once
    // What a clip's decode workers run: set by start-up, so that every clip decodes alike.
    DecodeWorkersSetup decodeWorkers;

    // Transport
    int32_t currentFrame = 0;
    int32_t inFrame = 0;
    int32_t outFrame = 0;
    bool playing = false;
    bool loopPlayback = true;
    double playbackFps = 30;
    double playStartTime = 0;  // ms on clockMs
    int32_t playStartFrame = 0;
    int32_t lastShownFrame = -1;
    bool loadingPass = true;
    // The loading pass's progress: the newest frame decoded in order. The picture shows it
    // when drawing may (loadingPassDrawNotBefore), not each frame as it comes.
    int32_t loadedThrough = 0;
    bool presentRequested = false;

    // What clocked playback actually showed and passed over since it last started, was moved
    // or changed rate; the panel shows it while playing.
    PlaybackHealth playbackHealth;

    // View
    float zoom = 1;
    float panX = 0;  // framebuffer pixels, positive moves the image right
    float panY = 0;  // framebuffer pixels, positive moves the image up
    float displayScale = 1;
    bool panDragActive = false;
    PointerState pointer;
    PanelControls controls;
    bool helpShown = false;  // the list of keys (H, F1) over the picture, until a key is pressed

    bool pixelReadout = false;  // P: the panel names the pixel under the pointer, across sequences

    // How the picture is drawn: colour adjustments, channel view, sampling. Never reset: it
    // applies to every sequence opened afterwards.
    PictureLook look;
    // The colour configuration and the display, view and look chosen: held for the run.
    ColourViews colour;

    // When the last window frame ended and what it cost (clockMs), and the display's refresh
    // interval: the loading pass spaces its pictures by them. Set by the loop that draws.
    WindowFrameTiming windowFrames;
};

extern ViewerState gViewer;

// The clip the picture, the transport and the panel show.
Clip& shownClip(ViewerState& viewer = gViewer);
const Clip& shownClip(const ViewerState& viewer);
