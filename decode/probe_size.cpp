#include <stb_image.h>

#include "decode/decoders.h"

bool probeImageSize(const std::string& path, int32_t& probeWidth, int32_t& probeHeight) {
    probeWidth = 0;
    probeHeight = 0;
    std::vector<uint8_t> bytes = readFileBytes(path);
    if (bytes.empty()) return false;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                               &channels))
        return false;
    probeWidth = width;
    probeHeight = height;
    return width > 0 && height > 0;
}
