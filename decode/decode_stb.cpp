#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "decode/decoders.h"
#include "decode/half_floats.h"

namespace {

// The 8-bit loaders asked for four channels: what every file here decodes to.
constexpr PixelFormat kStbFormat = PixelFormat::Rgba8;

// stb_image reads zeros past the end of a file held in memory, so a file cut short (a render
// still writing it) comes out as a picture with a black tail, and a Radiance file cut inside
// its run-length data never comes out at all: a zero count makes no progress. Read through
// callbacks instead, a read past the end is noticed, and what it gets is 0xFF bytes: a count
// of 255 always moves a run on, so the decoder ends, and the frame is failed anyway. Only for
// Radiance files: other formats have loops that end on a zero byte (GIF's blocks), which is
// what the library reads past the end by itself.
struct BoundedReader {
    const uint8_t* bytes;
    size_t length;
    bool fillWithOnes = false;
    // How many 0xFF bytes a read past the end may still get: enough for the picture's whole
    // pixel data at four bytes a pixel. Then the reads end, and the library meets its own end
    // of file: its header lines end there (a line of 0xFF bytes would have no end of line).
    size_t onesLeft = 0;
    size_t position = 0;
    bool readPastEnd = false;
};

int readBounded(void* user, char* destination, int size) {
    auto* reader = static_cast<BoundedReader*>(user);
    const size_t wanted = static_cast<size_t>(std::max(size, 0));
    const size_t left = reader->length - reader->position;
    // A short read is how the library's buffer meets the end of a whole file; a read with
    // nothing left is the decoder wanting more than the file has.
    if (left == 0 && wanted > 0) {
        reader->readPastEnd = true;
        if (!reader->fillWithOnes) return 0;  // the library reads zeros from here on
        const size_t given = std::min(wanted, reader->onesLeft);
        std::memset(destination, 0xFF, given);
        reader->onesLeft -= given;
        return static_cast<int>(given);
    }
    const size_t copied = std::min(wanted, left);
    std::memcpy(destination, reader->bytes + reader->position, copied);
    reader->position += copied;
    return static_cast<int>(copied);
}

void skipBounded(void* user, int count) {
    auto* reader = static_cast<BoundedReader*>(user);
    if (count < 0) {
        const size_t back =
            std::min(static_cast<size_t>(-static_cast<int64_t>(count)), reader->position);
        reader->position -= back;
        return;
    }
    const size_t left = reader->length - reader->position;
    if (static_cast<size_t>(count) > left) reader->readPastEnd = true;
    reader->position += std::min(static_cast<size_t>(count), left);
}

int atBoundedEnd(void* user) {
    auto* reader = static_cast<BoundedReader*>(user);
    return reader->position >= reader->length ? 1 : 0;
}

bool isPng(const uint8_t* bytes, size_t length) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return length >= sizeof signature && std::memcmp(bytes, signature, sizeof signature) == 0;
}

bool isRadiance(const uint8_t* bytes, size_t length) {
    return (length >= 10 && std::memcmp(bytes, "#?RADIANCE", 10) == 0) ||
           (length >= 6 && std::memcmp(bytes, "#?RGBE", 6) == 0);
}

// The library's result as the frame's pixels. It comes from malloc, and a frame stays in the
// cache, so each frame was fresh memory paged in 4 KiB at a time as the library wrote it: about
// 2000 page faults for a 1920 x 1080 PNG, a third of its decode. Such a result is copied into a
// large block instead (a few 2 MiB pages and a copy of 2 ms), and the library's block, freed at
// once, comes back to the library's next decode on this thread with its pages in place (malloc
// holds it meanwhile: 8 MB a decoding thread at that size, with the library's own scratch). Not
// past 32 MiB, where malloc maps every block afresh and unmaps it when freed (glibc's largest
// threshold for that), and the copy would only add to the faults; nor below the large-block
// size, where there are no 2 MiB pages to gain.
constexpr size_t kLargestBlockMallocKeeps = size_t(32) << 20;

ByteBuffer keptPixels(stbi_uc* rgba, size_t byteCount) {
    if (byteCount < kLargeBlockMinBytes || byteCount >= kLargestBlockMallocKeeps)
        return ByteBuffer::adopt(rgba, byteCount, stbi_image_free);
    std::unique_ptr<stbi_uc, void (*)(void*)> result(rgba, stbi_image_free);
    ByteBuffer pixels = ByteBuffer::allocate(byteCount);
    std::memcpy(pixels.data(), rgba, byteCount);
    return pixels;
}

// The reader for `bytes`: a Radiance file's reads past the end get 0xFF bytes, as many as its
// picture could take.
BoundedReader boundedReaderFor(const uint8_t* bytes, size_t length) {
    BoundedReader reader{bytes, length, isRadiance(bytes, length)};
    if (reader.fillWithOnes) {
        int w = 0, h = 0, c = 0;
        const bool sized = stbi_info_from_memory(bytes, static_cast<int>(length), &w, &h, &c);
        const uint64_t pixels =
            sized ? static_cast<uint64_t>(std::max(w, 0)) * static_cast<uint64_t>(std::max(h, 0))
                  : 0;
        reader.onesLeft = static_cast<size_t>(std::min<uint64_t>(pixels * 4 + 4096, SIZE_MAX / 2));
    }
    return reader;
}

// The size a header claims, held against the limit before anything is decoded; true when
// there is no limit, or no size to hold against it (the size loaded is held against it after).
bool claimedSizeWithinLimit(const uint8_t* bytes, size_t length, PixelFormat format,
                            uint64_t maxFrameBytes) {
    int width = 0, height = 0, channels = 0;
    return maxFrameBytes == 0 ||
           !stbi_info_from_memory(bytes, static_cast<int>(length), &width, &height, &channels) ||
           frameWithinLimit(static_cast<uint64_t>(std::max(width, 0)),
                            static_cast<uint64_t>(std::max(height, 0)), format, maxFrameBytes);
}

}  // namespace

FrameImage decodeStbImageBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes) {
    FrameImage frame;
    if (length == 0) return failedFrame("empty file");
    if (length > INT32_MAX) return failedFrame("file of 2 GB or more");
    // The header alone, first, when there is a limit to hold the claimed size against.
    if (!claimedSizeWithinLimit(bytes, length, kStbFormat, maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    // PNG checks its own chunk lengths and fails when cut short, and is the common case: it
    // reads straight from memory. The other formats go through the bounded reader.
    int width = 0, height = 0, channelsInFile = 0;
    stbi_uc* rgba = nullptr;
    BoundedReader reader = boundedReaderFor(bytes, length);
    if (isPng(bytes, length)) {
        rgba = stbi_load_from_memory(bytes, static_cast<int>(length), &width, &height,
                                     &channelsInFile, 4);
    } else {
        const stbi_io_callbacks callbacks = {readBounded, skipBounded, atBoundedEnd};
        rgba = stbi_load_from_callbacks(&callbacks, &reader, &width, &height, &channelsInFile, 4);
    }
    // The library's reason is per thread, so a worker reads its own.
    if (rgba == nullptr) return failedFrame(stbi_failure_reason());
    std::unique_ptr<stbi_uc, void (*)(void*)> result(rgba, stbi_image_free);
    if (reader.readPastEnd)
        return failedFrame("the file ends before its picture does (still being written?)");
    if (width <= 0 || height <= 0) return failedFrame("the header gives no size");
    // The size loaded is held against the limit too, should the header pass have said nothing.
    if (!frameWithinLimit(static_cast<uint64_t>(width), static_cast<uint64_t>(height), kStbFormat,
                          maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    // stb_image has checked width * height * 4 against its own limits before allocating.
    size_t byteCount =
        frameByteCount(static_cast<uint64_t>(width), static_cast<uint64_t>(height), kStbFormat);
    frame.pixels = keptPixels(result.release(), byteCount);
    frame.width = width;
    frame.height = height;
    frame.format = kStbFormat;
    frame.valid = true;
    return frame;
}

bool holdsRadianceHdr(const uint8_t* bytes, size_t length) {
    // The library's test reads the first line only; a longer file is as good as its start.
    const size_t tested = std::min<size_t>(length, 64);
    return tested > 0 && stbi_is_hdr_from_memory(bytes, static_cast<int>(tested)) != 0;
}

FrameImage decodeRadianceHalfBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes) {
    constexpr PixelFormat format = PixelFormat::RgbaHalf;
    if (length == 0) return failedFrame("empty file");
    if (length > INT32_MAX) return failedFrame("file of 2 GB or more");
    if (!claimedSizeWithinLimit(bytes, length, format, maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    // Through the bounded reader, as the 8-bit decode, for a file cut short.
    int width = 0, height = 0, channelsInFile = 0;
    BoundedReader reader = boundedReaderFor(bytes, length);
    const stbi_io_callbacks callbacks = {readBounded, skipBounded, atBoundedEnd};
    float* values =
        stbi_loadf_from_callbacks(&callbacks, &reader, &width, &height, &channelsInFile, 4);
    if (values == nullptr) return failedFrame(stbi_failure_reason());
    std::unique_ptr<float, void (*)(void*)> result(values, stbi_image_free);
    if (reader.readPastEnd)
        return failedFrame("the file ends before its picture does (still being written?)");
    if (width <= 0 || height <= 0) return failedFrame("the header gives no size");
    if (!frameWithinLimit(static_cast<uint64_t>(width), static_cast<uint64_t>(height), format,
                          maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    const size_t byteCount =
        frameByteCount(static_cast<uint64_t>(width), static_cast<uint64_t>(height), format);
    ByteBuffer pixels = ByteBuffer::allocate(byteCount);
    // uint16_t stores into a block from malloc or a mapping: aligned for any type.
    floatsToHalves(values, reinterpret_cast<uint16_t*>(pixels.data()), byteCount / 2);
    FrameImage frame;
    frame.pixels = std::move(pixels);
    frame.width = width;
    frame.height = height;
    frame.format = format;
    frame.valid = true;
    return frame;
}
