/*
 * Works out how large the viewer's window should be and where it goes, first for the Open dialog
 * and then for an opened sequence, and fits the picture's zoom to it. The size rules are plain
 * arithmetic on the numbers passed in; the functions around them read gViewer and its window, ask
 * the rules for a rectangle and apply it. A clip's reference size links the steps: the first
 * drawable frame sets it, and activation or the loading pass then sizes the window from it.
 * Without a window the state is still updated, but nothing is placed.
 */
#include "app/window.h"

#include <algorithm>
#include <cmath>

#include "app/frames.h"
#include "app/transport.h"
#include "app/viewer_state.h"
#include "render/render.h"

namespace {

// Places the client area at `r` with that size. The position comes from the size asked for,
// not read back: under a window manager a resize lands later, and centring on the size read
// at once would centre the old window.
void placeWindow(ViewerWindow& window, const WindowRect& r) {
    window.setPosition(r.x, r.y);
    window.setSize(r.width, r.height);  // runs the size callback
}

bool drawable(const FrameImage* frame) { return frame && frameDrawable(*frame); }

}  // namespace

int32_t scaledPanelHeight(int32_t unscaledHeight, int32_t framebufferHeight, int32_t windowHeight) {
    // A window height of 0 takes ratio 1 instead of dividing by zero. 100 units in a window 1000
    // units high with 1500 pixels become 150.
    double ratio = windowHeight > 0 ? static_cast<double>(framebufferHeight) / windowHeight : 1.0;
    return static_cast<int32_t>(std::lround(unscaledHeight * ratio));
}

bool panelTopRowShown(const Clip& clip) {
    // A colour configuration's views show every frame: their controls are always there.
    return clipHoldsFloatFrames(clip) || clipHasSeveralLayers(clip) ||
           colourConfigInUse(gViewer.colour.config);
}

int32_t viewerPanelHeightUnits(const Clip& clip) {
    return panelHeightUnits(clip.frameCount, panelTopRowShown(clip));
}

int32_t panelHeightPixels(const Clip& clip) {
    int32_t unscaled = viewerPanelHeightUnits(clip);
    if (!gViewer.window) return unscaled;
    return scaledPanelHeight(unscaled, gViewer.window->framebufferSize().height,
                             gViewer.window->size().height);
}

float contentScaleFor(WindowSize window, WindowSize framebuffer) {
    return window.width > 0
               ? static_cast<float>(framebuffer.width) / static_cast<float>(window.width)
               : 1.0f;
}

float contentScale() {
    if (!gViewer.window) return 1.0f;
    return contentScaleFor(gViewer.window->size(), gViewer.window->framebufferSize());
}

WindowRect openDialogClientSize(FrameExtents frame, bool sequenceLayout, bool pixelsRow,
                                bool overBudget) {
    const int32_t row = (pixelsRow ? openDialogPixelsRowHeight : 0) +
                        (sequenceLayout && overBudget ? openDialogOverBudgetHeight : 0);
    int32_t width = 320 - frame.left - frame.right;
    int32_t height = (sequenceLayout ? 322 : 230) - frame.top - frame.bottom;
    // The limits are tested before the extra rows are added, so those rows cannot rescue a layout
    // that the frame has made too small.
    if (width < 240 || height < 120) return {0, 0, 320, (sequenceLayout ? 290 : 198) + row};
    return {0, 0, width, height + row};
}

WindowRect centeredClientRect(int32_t width, int32_t height, FrameExtents frame, ScreenArea area) {
    // Half the space left by client and frame together goes before the frame, and the frame's left
    // side is then added to reach the client corner. With an area 1920 wide at 0, borders of 8 and
    // a client width of 304, x is 8 + 1600 / 2 = 808.
    int32_t x = area.x + frame.left + (area.width - frame.right - frame.left - width) / 2;
    int32_t y = area.y + frame.top + (area.height - frame.bottom - frame.top - height) / 2;
    return {x, y, width, height};
}

WindowRect activatedWindowRect(int32_t frameWidth, int32_t frameHeight, int32_t frameCount,
                               int32_t screenWidth, int32_t screenHeight, bool exposureRow) {
    double scale =
        frameWidth <= screenWidth - 40 ? 1.0 : static_cast<double>(screenWidth - 40) / frameWidth;
    int32_t width = std::max(600, static_cast<int32_t>(frameWidth * scale));
    // Only the width sets the scale; the height is merely capped. A 3760 x 2160 frame on a 1920 x
    // 1080 screen gets scale 0.5 and width 1880, but its 1080 scaled rows are cut to 980, so the
    // window may not have the picture's shape.
    double imageHeight = std::min(static_cast<double>(screenHeight - 100), frameHeight * scale);
    int32_t height = std::max(
        300, static_cast<int32_t>(imageHeight) + panelHeightUnits(frameCount, exposureRow));
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

WindowRect fittedWindowRect(int32_t frameWidth, int32_t frameHeight, int32_t frameCount,
                            int32_t screenWidth, int32_t screenHeight, ScreenArea workArea,
                            FrameExtents frame, bool exposureRow) {
    WindowRect r = activatedWindowRect(frameWidth, frameHeight, frameCount, screenWidth,
                                       screenHeight, exposureRow);
    const int32_t roomWidth = workArea.width - frame.left - frame.right;
    const int32_t roomHeight = workArea.height - frame.top - frame.bottom;
    const int32_t panel = panelHeightUnits(frameCount, exposureRow);
    const bool fits = r.width <= roomWidth && r.height <= roomHeight;
    // The size tests also keep the divisions below from a zero divisor. When one of them fails,
    // the activated size stands although it does not fit.
    if (!fits && roomWidth > 0 && roomHeight > panel && frameWidth > 0 && frameHeight > 0) {
        // One scale both ways, so the window has the picture's shape; in whole numbers, so
        // the side that decides comes out exactly at the room it has.
        const int64_t fw = frameWidth, fh = frameHeight;
        const int64_t roomW = roomWidth, roomH = roomHeight - panel;
        int64_t imageW = 0, imageH = 0;
        // Compares fw / fh with roomW / roomH by cross-multiplying, in 64 bits because the
        // products can pass 32. For 1920 x 1080 in a room of 1904 x 901, 1729920 <= 2056320, so
        // the height decides: imageH is 901 and imageW 1601.
        if (fw * roomH <= fh * roomW) {
            imageH = std::min(fh, roomH);
            imageW = fw * imageH / fh;
        } else {
            imageW = std::min(fw, roomW);
            imageH = fh * imageW / fw;
        }
        // The room is applied last and so wins over the 600 x 300 minimum on a small work area.
        r.width = std::min(std::max<int32_t>(600, static_cast<int32_t>(imageW)), roomWidth);
        r.height =
            std::min(std::max<int32_t>(300, static_cast<int32_t>(imageH) + panel), roomHeight);
    }
    // Only the size of `r` is used: its position was centred on the screen, without the frame or
    // the task bars.
    return centeredClientRect(r.width, r.height, frame, workArea);
}

WindowRect minimumViewerSize(int32_t frameCount, bool exposureRow) {
    // The first row at its least inset, inside the panel's padding on each side.
    const int32_t rowWidth = static_cast<int32_t>(
        std::ceil(panelFirstRowWidth + panelRowLeastInset + 2 * panelPaddingX));
    // The one unit beyond the panel leaves a row for the picture even at the smallest size.
    return {0, 0, rowWidth, panelHeightUnits(frameCount, exposureRow) + 1};
}

void sizeWindowForDialog(bool sequenceLayout, bool pixelsRow, bool overBudget) {
    OpenDialogState& dialog = gViewer.openDialog;
    // Noted before the window test, so the dialog's state records the layout without a window too.
    dialog.windowSizedForSequence = sequenceLayout;
    dialog.windowSizedForPixelsRow = pixelsRow;
    dialog.windowSizedForOverBudget = overBudget;
    if (!gViewer.window) return;
    ViewerWindow& window = *gViewer.window;
    // Lifted before the resize: a limit still in force from the viewer could hold the window
    // larger than the dialog.
    window.setMinimumSize(0, 0);
    const FrameExtents frame = window.frameExtents();
    WindowRect size = openDialogClientSize(frame, sequenceLayout, pixelsRow, overBudget);
    const std::optional<ScreenArea> area = window.workArea();
    // Without a work area there is nothing to centre in, so the position is left alone.
    if (!area) {
        window.setSize(size.width, size.height);
        return;
    }
    placeWindow(window, centeredClientRect(size.width, size.height, frame, *area));
}

void setWindowTitle(const std::string& title) {
    if (gViewer.window) gViewer.window->setTitle(title);
}

FitResult fitCurrentFrame(Clip& clip) {
    if (!gViewer.window) return {};
    const FrameImage* frame = getFrame(clip, gViewer.currentFrame);
    if (!drawable(frame)) return {};
    const WindowSize size = gViewer.window->size();
    const ReferenceSize reference =
        referenceSize(clip.nativeWidth, clip.nativeHeight, frame->width, frame->height);
    // Window size and panel height are both in window units; passing the panel in framebuffer
    // pixels would skew the fit wherever the two scales differ.
    return fitZoom(size.width, size.height, viewerPanelHeightUnits(clip), reference.width,
                   reference.height);
}

void fitToWindow(Clip& clip) {
    FitResult fit = fitCurrentFrame(clip);
    // Leaves before the pan is reset, so a failed fit keeps the whole view as it was.
    if (!fit.fits) return;
    gViewer.zoom = fit.zoom;
    gViewer.panX = 0;
    gViewer.panY = 0;
}

void setZoomScalingPan(float newZoom) {
    const ZoomAndPan view = zoomScalingPan({gViewer.zoom, gViewer.panX, gViewer.panY}, newZoom);
    gViewer.zoom = view.zoom;
    gViewer.panX = view.panX;
    gViewer.panY = view.panY;
}

namespace {

// The window for the reference size (nativeWidth x nativeHeight), frame included inside the
// work area and centred in it; no smaller than the panel's first row.
void sizeWindowToReference(const Clip& clip) {
    if (!gViewer.window) return;
    ViewerWindow& window = *gViewer.window;
    const std::optional<WindowSize> screen = window.screenSize();
    const std::optional<ScreenArea> area = window.workArea();
    // Without a monitor the minimum size stays unchanged along with the window.
    if (!screen || !area) return;
    const WindowRect smallest = minimumViewerSize(clip.frameCount, panelTopRowShown(clip));
    window.setMinimumSize(smallest.width, smallest.height);
    placeWindow(window, fittedWindowRect(clip.nativeWidth, clip.nativeHeight, clip.frameCount,
                                         screen->width, screen->height, *area,
                                         window.frameExtents(), panelTopRowShown(clip)));
}

}  // namespace

bool takeReferenceSize(Clip& clip, const FrameImage* frame) {
    // The first drawable frame wins, and later frames of another size change nothing. A size with
    // only one side set counts as missing.
    if (clip.nativeWidth > 0 && clip.nativeHeight > 0) return false;
    if (!drawable(frame)) return false;
    clip.nativeWidth = frame->width;
    clip.nativeHeight = frame->height;
    // Must be set before the window is sized: panelTopRowShown reads the format, and float frames
    // make room for the panel's top row.
    clip.nativeFormat = frame->format;
    return true;
}

bool adoptReferenceFrame(Clip& clip, const FrameImage* frame) {
    if (!takeReferenceSize(clip, frame)) return false;
    // While the Open dialog is up the window keeps the dialog's size; onSequenceActivated applies
    // the reference size afterwards.
    if (!gViewer.openDialogActive && clip.frameCount != 0) sizeWindowToReference(clip);
    return true;
}

void onSequenceActivated(Clip& clip) {
    const bool firstDrawable = clip.nativeWidth > 0 && clip.nativeHeight > 0;
    // Cleared first, since adoptReferenceFrame sizes the window only once the dialog is gone.
    gViewer.openDialogActive = false;
    if (gViewer.window) {
        if (clip.frameCount == 0) {
            gViewer.presentRequested = true;
            return;
        }
        // With no reference size yet, the window stays as it is until adoptReferenceFrame gets a
        // drawable frame.
        if (firstDrawable) sizeWindowToReference(clip);
    }
    if (clip.frameCount != 0) startPlayback(clip);  // loadingPass is set: the loading pass begins
    gViewer.presentRequested = true;
}
