#include <cstdint>
#include <new>

#include "decode/decoders.h"
#include "decode/file_reading.h"
#include "decode/frame_image.h"

ImageFamily recogniseImageFamily(const uint8_t* bytes, size_t length) {
    if (length >= 4 && bytes[0] == 0x76 && bytes[1] == 0x2F && bytes[2] == 0x31 && bytes[3] == 0x01)
        return ImageFamily::Exr;
    // Only the byte-order letters: the version number that follows is libtiff's to judge.
    if (length >= 2 &&
        ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        return ImageFamily::Tiff;
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFamily::Jpeg;
    return ImageFamily::StbImage;
}

FrameImage failedFrame(const char* reason) noexcept {
    FrameImage frame;
    // Never throws, so that decoders may call it in their exception handlers.
    try {
        frame.failure = reason != nullptr && reason[0] != '\0' ? reason : "cannot be decoded";
    } catch (...) {  // not even room for the words: the frame is invalid all the same
    }
    return frame;
}

size_t frameByteCount(uint64_t width, uint64_t height) {
    const uint64_t limit = static_cast<uint64_t>(PTRDIFF_MAX) / 4;
    if (width != 0 && height > limit / width) throw std::bad_alloc();
    return static_cast<size_t>(width * height * 4);
}

bool frameWithinLimit(uint64_t width, uint64_t height, uint64_t maxFrameBytes) {
    if (maxFrameBytes == 0) return true;
    return width == 0 || height <= maxFrameBytes / 4 / width;
}

FrameImage decodeFrame(const std::string& path, int32_t sizeFactor, uint64_t maxFrameBytes) {
    ImageFileContents file = readImageFile(path);
    if (!file.readable) return failedFrame(file.failure);
    FrameImage frame;
    switch (file.family) {
        case ImageFamily::Exr:
            frame = decodeExrBytes(file.bytes.data(), file.bytes.size(), maxFrameBytes);
            break;
        case ImageFamily::Tiff:
            frame = decodeTiffFile(path, maxFrameBytes);
            break;
        case ImageFamily::Jpeg:
            frame = decodeJpegBytes(file.bytes.data(), file.bytes.size(), maxFrameBytes);
            break;
        case ImageFamily::StbImage:
            frame = decodeStbImageBytes(file.bytes.data(), file.bytes.size(), maxFrameBytes);
            break;
    }
    // The file's bytes go before the reduction allocates, to keep the peak lower.
    file.bytes.clear();
    if (frame.valid && sizeFactor > 1) downscaleFrame(frame, sizeFactor);
    // libtiff's decoder stamps the file as it read it itself; the others read our bytes.
    if (frame.valid && !frame.source.known) frame.source = file.stamp;
    return frame;
}
