#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfThreading.h>
#include <stb_image.h>
#include <tiffio.h>

#include <climits>

#include "decode/decoders.h"
#include "decode/mem_istream.h"

namespace {

bool probeExr(const std::vector<uint8_t>& bytes, int32_t& width, int32_t& height) {
    try {
        MemIStream stream(bytes.data(), bytes.size());
        Imf::RgbaInputFile file(stream, Imf::globalThreadCount());
        const Imath::Box2i& window = file.dataWindow();
        int64_t w = static_cast<int64_t>(window.max.x) - window.min.x + 1;
        int64_t h = static_cast<int64_t>(window.max.y) - window.min.y + 1;
        // An extent beyond 32 bits is no size at all; an inverted window is kept as it came.
        if (w > INT32_MAX || h > INT32_MAX || w < INT32_MIN || h < INT32_MIN) return false;
        width = static_cast<int32_t>(w);
        height = static_cast<int32_t>(h);
    } catch (...) {
        width = 0;
        height = 0;
        return false;
    }
    return width > 0 && height > 0;
}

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
    std::vector<uint8_t> bytes = readFileBytes(path);
    if (bytes.empty()) return false;
    switch (recogniseImageFamily(bytes.data(), bytes.size())) {
        case ImageFamily::Exr:
            return probeExr(bytes, probeWidth, probeHeight);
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
