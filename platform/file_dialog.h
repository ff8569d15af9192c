#pragma once
// The native file-open dialog (GTK 3's file chooser). Results: okay 1, cancel 2, error 0.
// On okay *outPath is a UTF-8 path owned by the caller until nfdFreePath.
// The dialog is gone from the screen when nfdOpenDialogU8 returns.

#include <cstddef>

enum NfdResult { NFD_ERROR = 0, NFD_OKAY = 1, NFD_CANCEL = 2 };

struct NfdFilterItem {
    const char* name;  // shown to the user, e.g. "Images"
    const char* extensions;  // comma-separated extensions without dots, matched in any letter case
};

NfdResult nfdInit();
NfdResult nfdOpenDialogU8(char** outPath, const NfdFilterItem* filters, size_t filterCount,
                          const char* defaultPath);
const char* nfdGetError();  // the last error text, or null
void nfdFreePath(char* path);
void nfdQuit();
