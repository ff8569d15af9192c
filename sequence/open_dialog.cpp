/*
 * Supplies drawOpenDialog with an empty body, so calling it has no effect.
 */
#include "sequence/sequence.h"

void drawOpenDialog() {}
