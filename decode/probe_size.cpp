#include <stb_image.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "decode/decoders.h"
#include "decode/file_reading.h"
#include "platform/platform.h"

namespace {

// The probe reads a file's first bytes and doubles them while the header is not complete.
// Every header we read sits at the start; only a JPEG's (metadata before the frame header) or
// an OpenEXR one's (attributes, a preview, the offset table) can run long. Past the last
// step a file is taken to have no size: a gigabyte of something else is never read whole.
constexpr size_t kFirstHeaderBytes = size_t(64) << 10;
constexpr size_t kMostHeaderBytes = size_t(16) << 20;

bool probeTiff(const std::string& path, int32_t& width, int32_t& height) {
    TiffComplaints complaints;  // a size or none: what libtiff says about the file is not needed
    TIFF* tiff = openTiffFile(path, complaints);
    if (tiff == nullptr) return false;
    uint32_t tagWidth = 0, tagLength = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &tagWidth);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &tagLength);
    TIFFClose(tiff);
    width = static_cast<int32_t>(tagWidth);
    height = static_cast<int32_t>(tagLength);
    return width > 0 && height > 0;
}

// The size from the first bytes of a file (all of them when `head` is the whole file); false
// when they do not hold a complete header.
bool sizeFromHead(ImageFamily family, const std::vector<uint8_t>& head, int32_t& width,
                  int32_t& height) {
    if (family == ImageFamily::Exr) return probeExrBytes(head.data(), head.size(), width, height);
    // JPEG too: stb_image reports its size, as for every other family it reads. It writes
    // straight into the fields, also on its way to a failure; a success with a size that is
    // not above 0 (a Radiance header can say so) is no size either.
    int channels = 0;
    bool known = stbi_info_from_memory(head.data(), static_cast<int>(head.size()), &width, &height,
                                       &channels) != 0;
    return known && width > 0 && height > 0;
}

// Files whose values keepFloat keeps: OpenEXR, and the Radiance files decodeFrame reads as such.
bool holdsHighDynamicRange(ImageFamily family, const std::vector<uint8_t>& head) {
    return family == ImageFamily::Exr ||
           (family == ImageFamily::StbImage && holdsRadianceHdr(head.data(), head.size()));
}

bool probeHeader(const std::string& path, int32_t& width, int32_t& height, bool& highDynamicRange) {
    FileHandle file(openFileForReading(path));  // regular files only: a pipe would block
    if (!file) return false;
    const size_t length = acceptedFileLength(file.get());
    if (length == 0) return false;
    std::vector<uint8_t> head;
    for (size_t wanted = std::min(length, kFirstHeaderBytes);;
         wanted = std::min({length, wanted * 2, kMostHeaderBytes})) {
        const size_t had = head.size();
        head.resize(wanted);
        head.resize(had + std::fread(head.data() + had, 1, wanted - had, file.get()));
        if (head.empty()) return false;
        const ImageFamily family = recogniseImageFamily(head.data(), head.size());
        highDynamicRange = holdsHighDynamicRange(family, head);
        // libtiff finds its directory wherever the file puts it, reading only that.
        if (family == ImageFamily::Tiff) return probeTiff(path, width, height);
        if (sizeFromHead(family, head, width, height)) return true;
        const bool readAll = head.size() < wanted || head.size() == length;
        if (readAll || head.size() >= kMostHeaderBytes) return false;
        width = 0;
        height = 0;
    }
}

bool probeWithoutThrowing(const std::string& path, int32_t& width, int32_t& height,
                          bool& highDynamicRange) {
    width = 0;
    height = 0;
    highDynamicRange = false;
    // Never an exception out of the Open dialog, should even the header not fit in memory.
    try {
        return probeHeader(path, width, height, highDynamicRange);
    } catch (...) {
        width = 0;
        height = 0;
        return false;
    }
}

}  // namespace

bool probeImageSize(const std::string& path, int32_t& probeWidth, int32_t& probeHeight) {
    bool highDynamicRange = false;
    return probeWithoutThrowing(path, probeWidth, probeHeight, highDynamicRange);
}

bool probeImageSize(const std::string& path, ImageProbe& probe, bool keepFloat) {
    const bool sized =
        probeWithoutThrowing(path, probe.width, probe.height, probe.highDynamicRange);
    // The format decodeFrame gives under the same setting, or the Open dialog's estimate goes
    // wrong: half floats for the files keepFloat keeps, 8-bit RGBA for everything else.
    probe.format = keepFloat && probe.highDynamicRange ? PixelFormat::RgbaHalf : PixelFormat::Rgba8;
    return sized;
}
