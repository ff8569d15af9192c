#pragma once
// Everything the viewer asks of the operating system, in one place. UTF-8 paths throughout.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The arguments after the program name, one UTF-8 string each, as the program received them
// (on Linux the shell has already split and unquoted them).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Total physical memory in bytes; 0 when the system cannot tell.
uint64_t totalPhysicalMemoryBytes();

// The value of the environment variable `name`; none when it is not set.
std::optional<std::string> environmentValue(const char* name);
// Sets the environment variable `name` to `value` unless it is set already: the user's own
// choice stands. Before any thread that reads the environment starts.
void setEnvironmentDefault(const char* name, const char* value);

// Blocks of this size and more are worth mapping as large blocks: below it no 2 MiB page fits.
constexpr size_t kLargeBlockMinBytes = size_t(2) << 20;
// `byteCount` bytes of zeroed memory of their own, starting on a 2 MiB boundary, which the
// system is asked to back with 2 MiB pages (a last, partial 2 MiB only when mostly used, so at
// most 512 KiB, and at most a 32nd of the block, is taken beyond it); null when the system
// refuses the memory. Give it back with releaseLargeBlock and the same `byteCount`, which
// returns it to the system at once.
void* mapLargeBlock(size_t byteCount);
void releaseLargeBlock(void* block, size_t byteCount);

// Opens the regular file at a UTF-8 path for reading as raw bytes; null on failure, and for
// anything that is not a regular file (a pipe, socket, device or directory), which is refused
// without waiting on it: opening a named pipe for reading would block until a writer comes.
std::FILE* openFileForReading(const std::string& path);
// The same as a file descriptor, for libraries that take one; -1 on failure. The caller closes it
// unless a library took it over.
int openRegularFileDescriptor(const std::string& path);
// Closes a descriptor of openRegularFileDescriptor that no library took over.
void closeFileDescriptor(int fd);

// What tells one version of a file from the next without reading it: its length and the time it
// was last written. A file rewritten or still being written shows a different stamp.
struct FileStamp {
    bool known = false;  // false: the file could not be asked (gone, no permission)
    uint64_t sizeBytes = 0;
    int64_t modifiedNs = 0;  // nanoseconds since the epoch
};
inline bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.known == b.known && a.sizeBytes == b.sizeBytes && a.modifiedNs == b.modifiedNs;
}
inline bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
// The stamp of the file at a UTF-8 path (links followed), of an open stream, of a descriptor;
// not known when the system cannot tell.
FileStamp fileStampAtPath(const std::string& path);
FileStamp fileStampOfStream(std::FILE* file);
FileStamp fileStampOfDescriptor(int fd);

// Why those two refuse `path`, in a few words for a diagnostic line: "not a regular file", or
// "cannot be opened: " and the system's text ("No such file or directory").
std::string fileOpenFailure(const std::string& path);

// Ends the process with `exitCode` now, after flushing the standard streams, without running
// static destructors or exit handlers: for a process whose worker threads are still inside a
// library those would tear down.
[[noreturn]] void endProcessNow(int exitCode);

// Whether anything (a file, a folder, a device ...) is at the UTF-8 path, links followed.
bool pathExists(const std::string& path);
// Gives the memory the allocator holds freed (in every thread's arena) back to the system: after
// a burst of decoding on worker threads, their arenas keep the blocks the decoders freed.
void releaseFreedMemory();
// The same for the free space at the end of the calling thread's own arena, which the call
// above leaves: a decode worker's, once decoding is over, the scratch of its largest decode
// (tens of MB at 3840 x 2160). To be called on that thread.
void releaseThisThreadsFreedMemory();
// Sets the allocator's rules for the process, before any thread starts: blocks up to 32 MiB
// (a decoder's scratch for a 3840 x 2160 frame) come from the thread's arena and are used
// again by its next decode instead of being mapped afresh, and up to 64 MiB freed at an arena's
// end stays for that reuse. These are the values the allocator's own rule arrives at after
// the first large decodes; fixed, they no longer change under the calls above.
void setAllocatorRules();

// Whether a folder is at the UTF-8 path, links followed.
bool isFolder(const std::string& path);
// Whether the path is a regular file (links followed) that this process may read. Asks only:
// nothing is opened, so a named pipe or a device is answered at once.
bool isReadableRegularFile(const std::string& path);
