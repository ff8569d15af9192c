#include <stb_image.h>

#include "decode/decoders.h"

FrameImage decodeStbImageBytes(const uint8_t* bytes, size_t length) {
    FrameImage frame;
    if (length == 0 || length > INT32_MAX) return frame;
    int width = 0, height = 0, channelsInFile = 0;
    stbi_uc* rgba =
        stbi_load_from_memory(bytes, static_cast<int>(length), &width, &height, &channelsInFile, 4);
    if (rgba == nullptr) return frame;
    // stb_image has checked width * height * 4 against its own limits before allocating.
    size_t byteCount = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    frame.pixels = ByteBuffer::adopt(rgba, byteCount, stbi_image_free);
    if (width <= 0 || height <= 0) {
        frame.pixels.clear();
        return frame;
    }
    frame.width = width;
    frame.height = height;
    frame.valid = true;
    return frame;
}
