/*
 * Plays the source side of a drag on its own X connection and blocks until the target finishes,
 * refuses or runs out of time. dropUris checks the version the target announces, takes ownership
 * of the drag selection, then sends enter and position. After that its event loop reacts to the
 * target: a status brings the drop, a selection request brings the URI list. The window and
 * connection last for one call, so no state passes from one drop to the next.
 */
#include "tests/support/xdnd_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <chrono>
#include <cstdio>

namespace {

// Both the lowest version accepted from a target and the one announced to it.
constexpr long xdndVersion = 5;

// Atom numbers belong to the X server, so they are looked up anew for each connection. The False
// arguments create a name that does not exist yet, so a lookup does not depend on another client
// having used it.
struct Atoms {
    Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList;
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          actionCopy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False)) {}
};

// With an empty event mask the server delivers the event to the client that created `target`. The
// flush sends it at once rather than leaving it in Xlib's buffer.
void sendClientMessage(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3,
                       long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = d;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &event);
    XFlush(d);
}

// The XDND version the window announces, 0 when it takes no drops.
long awareVersion(Display* d, Window window, Atom aware) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return 0;
    // Xlib hands back format 32 data as longs, whatever their size, so reading through an Atom
    // pointer fits. An empty property has count 0 and yields version 0.
    long version = count == 1 ? static_cast<long>(*reinterpret_cast<Atom*>(data)) : 0;
    XFree(data);
    return version;
}

// The selection's contents, written into the property the target named.
void answerSelectionRequest(Display* d, const XSelectionRequestEvent& request, const Atoms& atoms,
                            const std::string& uriList) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None tells the requestor that the conversion failed; it stays so for any target but
    // text/uri-list, and the requestor still gets an answer.
    reply.xselection.property = None;
    if (request.target == atoms.uriList) {
        XChangeProperty(d, request.requestor, request.property, atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uriList.data()),
                        static_cast<int>(uriList.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

// The next event, or false once `deadline` has passed.
bool nextEvent(Display* d, XEvent& event, std::chrono::steady_clock::time_point deadline) {
    // Events Xlib has already read no longer make the socket readable, so the queue is checked
    // before each select. The deadline counts only while the queue is empty, and the 50 ms slices
    // keep the overshoot small.
    while (!XPending(d)) {
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(d), &readable);
        timeval wait{0, 50000};
        select(ConnectionNumber(d) + 1, &readable, nullptr, nullptr, &wait);
    }
    XNextEvent(d, &event);
    return true;
}

}  // namespace

std::string fileUri(const std::string& path) {
    std::string uri = "file://";
    // Unsigned, so a byte above 127 prints as two hex digits instead of a sign-extended value: "é"
    // in UTF-8 becomes %C3%A9, a space %20.
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

bool dropUris(WindowId target, const std::vector<std::string>& uris, int x, int y,
              double timeoutSeconds) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Atoms atoms(d);
    const Window root = DefaultRootWindow(d);
    // Never mapped: it only owns the selection and receives the target's replies.
    const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    std::string uriList;
    // In text/uri-list every entry ends in CR LF, the last one too.
    for (const std::string& uri : uris) uriList += uri + "\r\n";

    // One deadline for the whole exchange, not a fresh one per event.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    bool finished = false;
    if (awareVersion(d, target, atoms.aware) >= xdndVersion) {
        // Owned before the enter message, since the target may ask for the data as soon as it
        // knows of the drag.
        XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
        int rootX = 0, rootY = 0;
        Window child = None;
        XTranslateCoordinates(d, target, root, x, y, &rootX, &rootY, &child);
        const long src = static_cast<long>(source);
        // The version sits in the top byte, 5 giving 0x05000000. Bit 0 stays clear: the types
        // offered fit in the three slots that follow.
        sendClientMessage(d, target, atoms.enter, src, xdndVersion << 24,
                          static_cast<long>(atoms.uriList), None, None);
        // Root coordinates share one long, x in the high half: (300, 200) is sent as 300 * 65536 +
        // 200 = 19661000.
        sendClientMessage(d, target, atoms.position, src, 0, (rootX << 16) | (rootY & 0xffff),
                          CurrentTime, static_cast<long>(atoms.actionCopy));
        XEvent event;
        bool dropped = false;
        while (!finished && nextEvent(d, event, deadline)) {
            if (event.type == SelectionRequest) {
                answerSelectionRequest(d, event.xselectionrequest, atoms, uriList);
            } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status) {
                if (!(event.xclient.data.l[1] & 1)) break;  // the target refused
                // A target may send several statuses; only the first acceptance sends the drop.
                // The loop then goes on, because the request for the list can come after it.
                if (!dropped) sendClientMessage(d, target, atoms.drop, src, 0, CurrentTime, 0, 0);
                dropped = true;
            } else if (event.type == ClientMessage &&
                       event.xclient.message_type == atoms.finished) {
                // Bit 0 says the drop was taken; GLFW puts the byte count of the list it read
                // there instead, so anything but 0 counts.
                finished = event.xclient.data.l[1] != 0;
                break;
            }
        }
    }
    XDestroyWindow(d, source);
    XCloseDisplay(d);
    return finished;
}
