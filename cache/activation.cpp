/*
 * Defines a cache budget of zero and an activation that does nothing.
 */
#include "cache/frame_cache.h"

uint64_t cacheBudgetForMemory(uint64_t) { return 0; }
void activateSequence(const std::vector<std::string>&) {}
