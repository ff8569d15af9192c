#include <stb_image.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>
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

// The frame stands upright as the file's orientation says: a quarter turn swaps the sides.
bool probeTiff(const std::string& path, int32_t& width, int32_t& height, bool& floatSamples) {
    TiffComplaints complaints;  // a size or none: what libtiff says about the file is not needed
    TIFF* tiff = openTiffFile(path, complaints);
    if (tiff == nullptr) return false;
    uint32_t tagWidth = 0, tagLength = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &tagWidth);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &tagLength);
    floatSamples = tiffHoldsFloatSamples(tiff);
    if (orientationSwapsSides(tiffOrientation(tiff))) std::swap(tagWidth, tagLength);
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
    // The frame stands as the camera meant it; the EXIF block comes before the frame header
    // stb_image just read, so it is in the head whole.
    if (known && family == ImageFamily::Jpeg &&
        orientationSwapsSides(jpegExifOrientation(head.data(), head.size())))
        std::swap(width, height);
    return known && width > 0 && height > 0;
}

// Files whose values keepFloat keeps: OpenEXR, and the Radiance files decodeFrame reads as such
// (TIFFs of float samples are told by libtiff, from their directory).
bool holdsHighDynamicRange(ImageFamily family, const std::vector<uint8_t>& head) {
    return family == ImageFamily::Exr ||
           (family == ImageFamily::StbImage && holdsRadianceHdr(head.data(), head.size()));
}

// What a look at a file's head tells: it is done (true or false), or the header runs on.
enum class HeadVerdict { Found, NotFound, ReadMore };

// Hands the file's first bytes, with the family they show, to `look`, doubling them while it
// asks for more, up to the whole file or kMostHeaderBytes. False when the file cannot be read,
// `look` finds nothing, or the header never ends.
bool lookAtHead(const std::string& path,
                const std::function<HeadVerdict(ImageFamily, const std::vector<uint8_t>&)>& look) {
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
        const HeadVerdict verdict = look(recogniseImageFamily(head.data(), head.size()), head);
        if (verdict != HeadVerdict::ReadMore) return verdict == HeadVerdict::Found;
        const bool readAll = head.size() < wanted || head.size() == length;
        if (readAll || head.size() >= kMostHeaderBytes) return false;
    }
}

bool probeHeader(const std::string& path, int32_t& width, int32_t& height, bool& highDynamicRange) {
    return lookAtHead(path, [&](ImageFamily family, const std::vector<uint8_t>& head) {
        highDynamicRange = holdsHighDynamicRange(family, head);
        // libtiff finds its directory wherever the file puts it, reading only that.
        if (family == ImageFamily::Tiff)
            return probeTiff(path, width, height, highDynamicRange) ? HeadVerdict::Found
                                                                    : HeadVerdict::NotFound;
        if (sizeFromHead(family, head, width, height)) return HeadVerdict::Found;
        width = 0;
        height = 0;
        return HeadVerdict::ReadMore;
    });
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

ImageLayers probeImageLayers(const std::string& path) {
    ImageLayers layers;
    try {
        lookAtHead(path, [&](ImageFamily family, const std::vector<uint8_t>& head) {
            if (family != ImageFamily::Exr) return HeadVerdict::NotFound;
            layers = exrLayersOfBytes(head.data(), head.size());
            return layers.names.empty() ? HeadVerdict::ReadMore : HeadVerdict::Found;
        });
    } catch (...) {  // never an exception out of activation, should even the header not fit
        return ImageLayers{};
    }
    return layers;
}
