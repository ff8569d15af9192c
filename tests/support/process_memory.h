#pragma once
// The process's resident anonymous memory (its heap, its mapped blocks, its threads' arenas),
// in MB, as the system counts it: what a test of memory given back reads before and after.

#include <fstream>
#include <string>

inline double residentAnonymousMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kb = 0;
    while (status >> key)
        if (key == "RssAnon:" && status >> kb) break;
    return kb / 1024.0;
}
