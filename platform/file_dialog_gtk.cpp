#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_dialog.h"
#include "platform/platform.h"

namespace {

std::string lastError;
bool gtkReady = false;

// The dialog up, and its answer once given. GTK runs on the main thread alone, and so does
// everything here.
struct ShownDialog {
    GtkWidget* dialog = nullptr;
    bool answered = false;
    int response = GTK_RESPONSE_NONE;
    bool quitAsked = false;
};
ShownDialog shown;

void setError(const char* text) { lastError = text; }

// "png,JPG" becomes the patterns "*.[pP][nN][gG]" and "*.[jJ][pP][gG]": GTK matches globs
// case-sensitively, and render folders hold both cases.
void addCaseInsensitivePatterns(GtkFileFilter* filter, const char* extensions) {
    std::string pattern;
    for (const char* c = extensions;; ++c) {
        if (*c == ',' || *c == '\0') {
            if (!pattern.empty()) gtk_file_filter_add_pattern(filter, ("*." + pattern).c_str());
            pattern.clear();
            if (*c == '\0') break;
            continue;
        }
        char lower = g_ascii_tolower(*c), upper = g_ascii_toupper(*c);
        if (lower == upper) {
            pattern += *c;
        } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
    }
}

// GTK only takes the dialog off the screen while it processes events; without this a dead
// dialog would stay visible while the viewer runs.
void drainGtkEvents() {
    while (gtk_events_pending()) gtk_main_iteration();
}

void onResponse(GtkDialog*, int response, gpointer) {
    shown.answered = true;
    shown.response = response;
}

// The viewer's quit keys end it from the dialog too: the dialog is one of its windows.
gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
    const bool quitKey = event->keyval == GDK_KEY_q || event->keyval == GDK_KEY_Q;
    if (!quitKey || !(event->state & (GDK_CONTROL_MASK | GDK_SUPER_MASK | GDK_MOD4_MASK)))
        return FALSE;
    shown.answered = true;
    shown.quitAsked = true;
    return TRUE;
}

void closeShownDialog() {
    if (shown.dialog) gtk_widget_destroy(shown.dialog);
    shown = ShownDialog{};
    drainGtkEvents();
}

// Whether something listens at the user's session bus socket, where a session bus is found
// when no address is named: $XDG_RUNTIME_DIR/bus, or /run/user/UID/bus.
bool userBusReachable() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = runtime && *runtime ? std::string(runtime) + "/bus"
                                                 : "/run/user/" + std::to_string(getuid()) + "/bus";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool reachable =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return reachable;
}

}  // namespace

bool keepSettingsInMemory(const char* settingsBackend, const char* sessionBusAddress,
                          bool userBusReachable) {
    if (settingsBackend) return false;  // the user's choice, even an empty one
    if (sessionBusAddress && *sessionBusAddress) return false;
    return !userBusReachable;
}

NfdResult nfdInit() {
    if (gtkReady) return NFD_OKAY;
    // GTK would otherwise switch the process to the user's locale, and "%g" in the window
    // title would print "0,5" on a German desktop.
    gtk_disable_setlocale();
    if (keepSettingsInMemory(std::getenv("GSETTINGS_BACKEND"),
                             std::getenv("DBUS_SESSION_BUS_ADDRESS"), userBusReachable()))
        setEnvironmentDefault("GSETTINGS_BACKEND", "memory");
    if (!gtk_init_check(nullptr, nullptr)) {
        setError("GTK could not be initialised (no display?)");
        return NFD_ERROR;
    }
    gtkReady = true;
    return NFD_OKAY;
}

NfdResult nfdShowOpenDialog(const NfdFilterItem* filters, size_t filterCount,
                            const char* defaultPath) {
    if (nfdInit() != NFD_OKAY) return NFD_ERROR;
    if (shown.dialog) {
        gtk_window_present(GTK_WINDOW(shown.dialog));
        return NFD_OKAY;
    }

    GtkWidget* dialog =
        gtk_file_chooser_dialog_new("Open File", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    if (!dialog) {
        setError("the file chooser could not be created");
        return NFD_ERROR;
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    for (size_t i = 0; i < filterCount; ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        std::string label = std::string(filters[i].name) + " (" + filters[i].extensions + ")";
        gtk_file_filter_set_name(filter, label.c_str());
        addCaseInsensitivePatterns(filter, filters[i].extensions);
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (defaultPath && *defaultPath) {
        gtk_file_chooser_set_current_folder(chooser, defaultPath);
    } else {
        // The folder the viewer was started in, where a user at a terminal expects the shots,
        // rather than GTK's "Recent" view, which is empty on a fresh account.
        gchar* workingFolder = g_get_current_dir();
        gtk_file_chooser_set_current_folder(chooser, workingFolder);
        g_free(workingFolder);
    }
    shown = ShownDialog{};
    shown.dialog = dialog;
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), nullptr);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
    drainGtkEvents();
    return NFD_OKAY;
}

NfdResult nfdTakeDialogAnswer(char** outPath) {
    *outPath = nullptr;
    if (!shown.dialog) return NFD_PENDING;
    drainGtkEvents();
    if (!shown.answered) return NFD_PENDING;
    NfdResult result = NFD_CANCEL;
    if (shown.quitAsked) {
        result = NFD_QUIT;
    } else if (shown.response == GTK_RESPONSE_ACCEPT) {
        // The file name as the file system spells it: on Linux that is the byte string the
        // viewer opens, which is UTF-8 on any UTF-8 system.
        gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(shown.dialog));
        if (name) {
            *outPath = name;
            result = NFD_OKAY;
        } else {
            setError("the chosen item is not a local file");
            result = NFD_ERROR;
        }
    }
    closeShownDialog();
    return result;
}

bool nfdDialogShown() { return shown.dialog != nullptr; }

const char* nfdGetError() { return lastError.empty() ? nullptr : lastError.c_str(); }

void nfdFreePath(char* path) { g_free(path); }

void nfdQuit() {
    if (gtkReady) closeShownDialog();
}
