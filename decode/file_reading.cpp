#include "decode/file_reading.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "decode/decoders.h"
#include "platform/platform.h"

namespace {

// Reads `count` bytes; a short read leaves the rest zero, as a zero-filled array would.
void readOrZero(std::FILE* file, uint8_t* destination, size_t count) {
    size_t got = std::fread(destination, 1, count, file);
    if (got < count) std::memset(destination + got, 0, count - got);
}

struct FileLength {
    size_t length = 0;              // 0 when refused
    const char* refusal = nullptr;  // why, when refused
};

FileLength measureFile(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return {0, "the size cannot be told"};
    long end = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0 || end < 0) return {0, "the size cannot be told"};
    if (end == 0) return {0, "empty file"};
    if (end > INT32_MAX) return {0, "file of 2 GB or more"};
    return {static_cast<size_t>(end), nullptr};
}

}  // namespace

size_t acceptedFileLength(std::FILE* file) { return measureFile(file).length; }

std::vector<uint8_t> readFileBytes(const std::string& path) {
    FileHandle file(openFileForReading(path));
    if (!file) return {};
    size_t length = acceptedFileLength(file.get());
    if (length == 0) return {};
    std::vector<uint8_t> bytes(length);
    readOrZero(file.get(), bytes.data(), length);
    return bytes;
}

ImageFileContents readImageFile(const std::string& path) {
    ImageFileContents contents;
    FileHandle file(openFileForReading(path));
    if (!file) {
        contents.failure = fileOpenFailure(path);
        return contents;
    }
    const FileLength measured = measureFile(file.get());
    if (measured.length == 0) {
        contents.failure = measured.refusal;
        return contents;
    }
    const size_t length = measured.length;

    uint8_t lead[4] = {};
    size_t leadLength = length < sizeof lead ? length : sizeof lead;
    readOrZero(file.get(), lead, leadLength);
    contents.readable = true;
    contents.family = recogniseImageFamily(lead, length);
    // libtiff opens the file again by path: for a TIFF the leading bytes are all we need, and
    // reading the rest would only add a copy of the whole file to every decode.
    if (contents.family == ImageFamily::Tiff) return contents;

    contents.bytes = ByteBuffer::allocate(length);
    std::memcpy(contents.bytes.data(), lead, leadLength);
    if (length > leadLength)
        readOrZero(file.get(), contents.bytes.data() + leadLength, length - leadLength);
    return contents;
}
