#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/platform.h"

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

uint64_t totalPhysicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// A frame written into fresh memory takes a page fault for every 4 KiB it touches, and on a
// virtual machine those cost more than decoding a JPEG of the frame (about 14 us each: 28 ms
// for a 1920 x 1080 frame, against 0.7 ms with 2 MiB pages; memory the host has not yet backed
// costs more both ways, 29 ms against 18). Where the system hands out 2 MiB pages only on
// request ("madvise" in /sys/kernel/mm/transparent_hugepage/enabled), the request is made here;
// where it never does, the block is an ordinary mapping.
namespace {

constexpr size_t kSpan = kLargeBlockMinBytes;

// Whole spans, so that the last one can take a 2 MiB page; what lies past the block's end is
// only address space until it is touched.
size_t largeBlockLength(size_t byteCount) { return (byteCount + kSpan - 1) / kSpan * kSpan; }

// The spans to back with 2 MiB pages. A last, partial span takes one when three quarters of it
// or more are used and what it leaves unused is at most a 32nd of the block: 92 KiB of a
// 1920 x 1080 frame's 8 MB (its partial span is 95 % used), where small pages for the tail
// would cost a quarter of the faults again. A 1280 x 720 frame's tail would leave 496 KiB of
// its 3.5 MB unused, 14 % more memory for every frame of the cache: it takes small pages.
size_t largePageBytes(size_t byteCount) {
    const size_t whole = byteCount / kSpan * kSpan, tail = byteCount - whole;
    const bool tailMostlyUsed = tail >= kSpan / 4 * 3 && kSpan - tail <= byteCount / 32;
    return tailMostlyUsed ? whole + kSpan : whole;
}

}  // namespace

void* mapLargeBlock(size_t byteCount) {
    if (byteCount == 0 || byteCount > SIZE_MAX - 2 * kSpan) return nullptr;
    const size_t length = largeBlockLength(byteCount);
    // A span longer, so that a span boundary lies inside; the rest is unmapped again.
    void* mapped =
        mmap(nullptr, length + kSpan, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kSpan - 1) / kSpan * kSpan;
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + length + kSpan;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    auto* block = reinterpret_cast<void*>(aligned);
    // A refusal (no such pages in this kernel) leaves small pages, as before.
    const size_t advised = largePageBytes(byteCount);
    if (advised > 0) madvise(block, advised, MADV_HUGEPAGE);
    return block;
}

void releaseLargeBlock(void* block, size_t byteCount) {
    if (block != nullptr && byteCount > 0) munmap(block, largeBlockLength(byteCount));
}

void closeFileDescriptor(int fd) { close(fd); }

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

void setEnvironmentDefault(const char* name, const char* value) { setenv(name, value, 0); }

// Linux paths are byte strings; the viewer's UTF-8 text is used as it stands. Anything but a
// regular file is turned away before it is opened (opening a device can act on it), the open
// does not block (a named pipe without a writer would hold it for ever, the window frozen with
// it), and the type is tested again on the opened file, should another have been put in place.
int openRegularFileDescriptor(const std::string& path) {
    struct stat named {};
    if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag is dropped so none of them sees it.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Asked again after the open failed: the message is all it is for, and a failure is rare.
std::string fileOpenFailure(const std::string& path) {
    auto systemText = [](int error) {
        return "cannot be opened: " + std::generic_category().message(error);
    };
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) return systemText(errno);
    if (!S_ISREG(named.st_mode)) return "not a regular file";
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return systemText(errno);
    close(fd);
    return "cannot be opened";
}

namespace {
FileStamp stampFromStatus(const struct stat& status) {
    FileStamp stamp;
    stamp.known = true;
    stamp.sizeBytes = static_cast<uint64_t>(status.st_size);
    stamp.modifiedNs = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                       static_cast<int64_t>(status.st_mtim.tv_nsec);
    return stamp;
}
}  // namespace

FileStamp fileStampAtPath(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return {};
    return stampFromStatus(status);
}

FileStamp fileStampOfDescriptor(int fd) {
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) return {};
    return stampFromStatus(status);
}

FileStamp fileStampOfStream(std::FILE* file) {
    return file == nullptr ? FileStamp{} : fileStampOfDescriptor(fileno(file));
}

std::FILE* openFileForReading(const std::string& path) {
    int fd = openRegularFileDescriptor(path);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

void endProcessNow(int exitCode) {
    std::fflush(nullptr);
    _exit(exitCode);
}

bool pathExists(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0;
}

void releaseFreedMemory() { malloc_trim(0); }

namespace {
constexpr int kArenaBlockMostBytes = 32 << 20, kArenaEndKeptBytes = 64 << 20;
}  // namespace

void setAllocatorRules() {
    mallopt(M_MMAP_THRESHOLD, kArenaBlockMostBytes);
    mallopt(M_TRIM_THRESHOLD, kArenaEndKeptBytes);
}

// glibc's malloc_trim releases the free blocks inside every arena, but the free space at the
// end of a thread's arena only when a block freed into it takes it past the trim threshold.
// So the threshold is lowered for a moment and a block above the small-block caches is taken
// and freed on this thread, which trims its arena down to the allocator's usual margin.
void releaseThisThreadsFreedMemory() {
    static std::mutex oneAtATime;  // the threshold is the process's
    std::lock_guard<std::mutex> lock(oneAtATime);
    constexpr size_t kBlockThatTrims = 96 << 10;  // past glibc's 64 KiB consolidation mark
    mallopt(M_TRIM_THRESHOLD, 0);
    // Held in a volatile, or the compiler drops an allocation freed unused, and the trim with it.
    void* volatile block = std::malloc(kBlockThatTrims);
    std::free(block);
    mallopt(M_TRIM_THRESHOLD, kArenaEndKeptBytes);
}

bool isFolder(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isReadableRegularFile(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), R_OK) == 0;
}
