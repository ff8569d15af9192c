#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// Linux paths are byte strings; the viewer's UTF-8 text is used as it stands. Anything but a
// regular file is turned away before it is opened (opening a device can act on it), the open
// does not block (a named pipe without a writer would hold it for ever, the window frozen with
// it), and the type is tested again on the opened file, should another have been put in place.
void closeFileDescriptor(int fd) { close(fd); }

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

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

bool isReadableRegularFile(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), R_OK) == 0;
}
