#include "render/render.h"

void presentFrame() {}
