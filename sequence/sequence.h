#pragma once
// Sequence opening: from one chosen file to the ordered list of frame paths, through the
// Open dialog. Frame identity is the position in the sorted list, never the digits' value.

// Draws one frame of the Open dialog for the viewer's pending path; on Accept it builds the
// frame list and activates it. Inside a GUI frame, main thread only.
void drawOpenDialog();
