#include "decode/file_reading.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "decode/decoders.h"
#include "platform/platform.h"

namespace {

// Reads `count` bytes; false when the file ends before them (it was cut while we read), and
// then the rest is zero, so nothing undefined is left behind either way.
bool readAll(std::FILE* file, uint8_t* destination, size_t count) {
    size_t got = std::fread(destination, 1, count, file);
    if (got == count) return true;
    std::memset(destination + got, 0, count - got);
    return false;
}

constexpr const char kEndedEarly[] =
    "the file ended before its length was read (still being written?)";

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

const char* fileChangeWhileRead(const FileStamp& before, const FileStamp& after) {
    if (!before.known || !after.known) return nullptr;  // nothing to compare: trust the read
    if (before.sizeBytes != after.sizeBytes)
        return "the file changed size while it was read (still being written?)";
    if (before.modifiedNs != after.modifiedNs) return "the file was written to while it was read";
    return nullptr;
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
    FileHandle file(openFileForReading(path));
    if (!file) return {};
    size_t length = acceptedFileLength(file.get());
    if (length == 0) return {};
    const FileStamp before = fileStampOfStream(file.get());
    std::vector<uint8_t> bytes(length);
    if (!readAll(file.get(), bytes.data(), length)) return {};
    if (fileChangeWhileRead(before, fileStampOfStream(file.get())) != nullptr) return {};
    return bytes;
}

ImageFileContents readImageFile(const std::string& path) {
    ImageFileContents contents;
    FileHandle file(openFileForReading(path));
    if (!file) {
        contents.failure = fileOpenFailure(path);
        return contents;
    }
    // Taken before the length: a file that grows or shrinks from here on was caught being
    // written, and its bytes are not a picture yet.
    const FileStamp before = fileStampOfStream(file.get());
    const FileLength measured = measureFile(file.get());
    if (measured.length == 0) {
        contents.failure = measured.refusal;
        return contents;
    }
    const size_t length = measured.length;

    uint8_t lead[4] = {};
    size_t leadLength = length < sizeof lead ? length : sizeof lead;
    if (!readAll(file.get(), lead, leadLength)) {
        contents.failure = kEndedEarly;
        return contents;
    }
    contents.readable = true;
    contents.stamp = before;
    contents.family = recogniseImageFamily(lead, length);
    // libtiff opens the file again by path: for a TIFF the leading bytes are all we need, and
    // reading the rest would only add a copy of the whole file to every decode. Its decoder
    // checks the stamp around its own read.
    if (contents.family == ImageFamily::Tiff) return contents;

    contents.bytes = ByteBuffer::allocateShortLived(length);
    std::memcpy(contents.bytes.data(), lead, leadLength);
    const char* failure = nullptr;
    if (length > leadLength &&
        !readAll(file.get(), contents.bytes.data() + leadLength, length - leadLength))
        failure = kEndedEarly;
    if (failure == nullptr) failure = fileChangeWhileRead(before, fileStampOfStream(file.get()));
    if (failure != nullptr) {
        contents.readable = false;
        contents.failure = failure;
        contents.bytes.clear();
    }
    return contents;
}
