#pragma once
// The native file-open dialog (GTK 3's file chooser), shown beside the viewer's window while the
// viewer's loop keeps turning: the loop asks for the dialog's answer at each turn, which is when
// GTK handles its events. Main thread only, as GTK is.
// Results: okay 1, cancel 2, error 0; pending 3 while the dialog is up; quit 4.

#include <cstddef>

enum NfdResult { NFD_ERROR = 0, NFD_OKAY = 1, NFD_CANCEL = 2, NFD_PENDING = 3, NFD_QUIT = 4 };

struct NfdFilterItem {
    const char* name;        // shown to the user, e.g. "Images"
    const char* extensions;  // comma-separated extensions without dots, matched in any letter case
};

// Starts GTK; before any thread that reads the environment starts (without a session bus it sets
// GSETTINGS_BACKEND, see keepSettingsInMemory).
NfdResult nfdInit();
// Shows the dialog, starting in `defaultPath` (null or empty: the working folder), and returns
// at once; a dialog already up is raised instead. NFD_OKAY when it shows; NFD_ERROR when it
// cannot (nfdGetError says why).
NfdResult nfdShowOpenDialog(const NfdFilterItem* filters, size_t filterCount,
                            const char* defaultPath);
// Handles GTK's pending events without waiting, then gives the dialog's answer once it has one:
// NFD_OKAY with *outPath a UTF-8 path owned by the caller until nfdFreePath; NFD_CANCEL;
// NFD_QUIT when the user asked there for the program to end (Ctrl+Q or Super+Q, as in the
// viewer's window); NFD_ERROR. The dialog is then gone from the screen. NFD_PENDING while it is
// up, and when none is.
NfdResult nfdTakeDialogAnswer(char** outPath);
// Whether a dialog is up, its answer not taken yet. The caller's loop must look at it (with
// nfdTakeDialogAnswer) every few hundredths of a second meanwhile: GTK's events wait for it.
bool nfdDialogShown();
const char* nfdGetError();  // the last error text, or null
void nfdFreePath(char* path);
// Takes a dialog still up off the screen and handles what GTK has left to do.
void nfdQuit();

// Whether GTK should keep its settings in memory for this process (GSETTINGS_BACKEND=memory):
// the user named no settings backend, and there is no session bus (`sessionBusAddress` unset or
// empty, and no listener at the user's bus socket, `userBusReachable`) to reach the settings
// store through. Without a bus the store's backend fails to save each setting the file chooser
// changes and says so on standard error, dozens of lines a showing.
bool keepSettingsInMemory(const char* settingsBackend, const char* sessionBusAddress,
                          bool userBusReachable);
