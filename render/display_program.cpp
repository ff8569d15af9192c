#include "render/render.h"

#include "app/viewer_state.h"

uint32_t compileShader(uint32_t, const char*) { return 0; }
bool createDisplayProgram() {
    gViewer.display.glResourcesReady = true;
    return true;
}
void releaseDisplayResources() { gViewer.display.glResourcesReady = false; }
