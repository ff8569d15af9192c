#pragma once
// A drag source that speaks XDND (version 5) to a window, as a file manager does when a user
// drags files onto it: enter, position, drop, then the selection handed over as text/uri-list
// when the target asks for it. Lets the real-window tests drop files without a desktop.

#include <string>
#include <vector>

#include "tests/support/window_harness.h"

// A file: URI for an absolute UTF-8 path, every byte outside the unreserved set and '/'
// percent-escaped (spaces, quotes and non-ASCII names included).
std::string fileUri(const std::string& path);

// Drags `uris` onto `target` and drops them at the client point (x, y). True once the target
// accepted the drop and said it finished; false if it refused, or on time-out.
bool dropUris(WindowId target, const std::vector<std::string>& uris, int x, int y,
              double timeoutSeconds = patientSeconds);
