#include <unistd.h>

#include "platform/platform.h"

std::string commandLineTail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

uint64_t totalPhysicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// Linux paths are byte strings; the viewer's UTF-8 text is used as it stands.
std::FILE* openFileForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
