#include <stb_image.h>

#include <algorithm>

#include "decode/decoders.h"

FrameImage decodeStbImageBytes(const uint8_t* bytes, size_t length, uint64_t maxFrameBytes) {
    FrameImage frame;
    if (length == 0) return failedFrame("empty file");
    if (length > INT32_MAX) return failedFrame("file of 2 GB or more");
    int width = 0, height = 0, channelsInFile = 0;
    // The header alone, first, when there is a limit to hold the claimed size against.
    if (maxFrameBytes != 0 &&
        stbi_info_from_memory(bytes, static_cast<int>(length), &width, &height, &channelsInFile) &&
        !frameWithinLimit(static_cast<uint64_t>(std::max(width, 0)),
                          static_cast<uint64_t>(std::max(height, 0)), maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    stbi_uc* rgba =
        stbi_load_from_memory(bytes, static_cast<int>(length), &width, &height, &channelsInFile, 4);
    // The library's reason is per thread, so a worker reads its own.
    if (rgba == nullptr) return failedFrame(stbi_failure_reason());
    // stb_image has checked width * height * 4 against its own limits before allocating.
    size_t byteCount = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    frame.pixels = ByteBuffer::adopt(rgba, byteCount, stbi_image_free);
    // The size loaded is held against the limit too, should the header pass have said nothing.
    if (width <= 0 || height <= 0) return failedFrame("the header gives no size");
    if (!frameWithinLimit(static_cast<uint64_t>(width), static_cast<uint64_t>(height),
                          maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    frame.width = width;
    frame.height = height;
    frame.valid = true;
    return frame;
}
