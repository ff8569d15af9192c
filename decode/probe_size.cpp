#include <stb_image.h>
#include <tiffio.h>

#include <climits>

#include "decode/decoders.h"

namespace {

bool probeTiff(const std::string& path, int32_t& width, int32_t& height) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return false;
    uint32_t tagWidth = 0, tagLength = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &tagWidth);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &tagLength);
    TIFFClose(tiff);
    width = static_cast<int32_t>(tagWidth);
    height = static_cast<int32_t>(tagLength);
    return width > 0 && height > 0;
}

}  // namespace

bool probeImageSize(const std::string& path, int32_t& probeWidth, int32_t& probeHeight) {
    probeWidth = 0;
    probeHeight = 0;
    // The whole file is read even though a header would do: the probe runs once per dialog.
    // A file too large for the memory left is no size, not an exception out of the dialog.
    std::vector<uint8_t> bytes;
    try {
        bytes = readFileBytes(path);
    } catch (...) {
        return false;
    }
    if (bytes.empty()) return false;
    switch (recogniseImageFamily(bytes.data(), bytes.size())) {
        case ImageFamily::Exr:
            return probeExrBytes(bytes.data(), bytes.size(), probeWidth, probeHeight);
        case ImageFamily::Tiff:
            return probeTiff(path, probeWidth, probeHeight);
        case ImageFamily::Jpeg:
        case ImageFamily::StbImage:
            break;
    }
    // stb_image writes straight into the fields, also on its way to a failure; a success with a
    // size that is not above 0 (a Radiance header can say so) is no size either.
    int channels = 0;
    bool known = stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &probeWidth,
                                       &probeHeight, &channels) != 0;
    return known && probeWidth > 0 && probeHeight > 0;
}
