#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "decode/decoders.h"
#include "decode/file_reading.h"
#include "decode/tone_curves.h"
#include "platform/platform.h"

namespace {

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct TiffLayout {
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t bitsPerSample = 8;    // kept when the file does not give the tag
    uint16_t samplesPerPixel = 4;  // likewise
    // The kind of the first extra sample (EXTRASAMPLE_*): the alpha's, when there is one.
    uint16_t firstExtraSample = EXTRASAMPLE_UNSPECIFIED;
};

TiffLayout readLayout(TIFF* tiff) {
    TiffLayout layout;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.length);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    uint16_t extraCount = 0;
    const uint16_t* extraKinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 &&
        extraKinds != nullptr)
        layout.firstExtraSample = extraKinds[0];
    return layout;
}

// The scanline path reads samplesPerPixel * width 16-bit samples from each scanline. A file
// whose scanline is shorter (separate planes, or no samples-per-pixel tag, where 4 is assumed
// but libtiff lays the line out for 1) would make it read past the buffer; such files go to the
// general path, which reads every layout libtiff knows.
bool scanlineHoldsAllSamples(TIFF* tiff, const TiffLayout& layout) {
    tmsize_t scanlineBytes = TIFFScanlineSize(tiff);
    uint64_t samples =
        static_cast<uint64_t>(layout.samplesPerPixel > 0 ? layout.samplesPerPixel : 1);
    uint64_t needed = samples * layout.width * 2;
    return scanlineBytes > 0 && static_cast<uint64_t>(scanlineBytes) >= needed;
}

// One scanline of 16-bit samples to RGBA8, each rounded to its byte. One sample is grey, two are
// grey and alpha (as a grey image with a mask is written), three are RGB; missing alpha is
// opaque.
void convertScanline16(const uint16_t* samples, uint32_t width, uint16_t samplesPerPixel,
                       uint8_t* out) {
    const uint8_t* colour = tiff16ColourTable();
    const uint8_t* alpha = tiff16AlphaTable();
    const size_t step = samplesPerPixel;
    switch (samplesPerPixel) {
        case 0:
        case 1:
            for (uint32_t x = 0; x < width; ++x, out += 4) {
                const uint8_t grey = colour[samples[x * step]];
                storeRgba(out, grey, grey, grey, 255);
            }
            break;
        case 2:
            for (uint32_t x = 0; x < width; ++x, out += 4) {
                const uint16_t* s = samples + x * step;
                const uint8_t grey = colour[s[0]];
                storeRgba(out, grey, grey, grey, alpha[s[1]]);
            }
            break;
        case 3:
            for (uint32_t x = 0; x < width; ++x, out += 4) {
                const uint16_t* s = samples + x * step;
                storeRgba(out, colour[s[0]], colour[s[1]], colour[s[2]], 255);
            }
            break;
        default:
            for (uint32_t x = 0; x < width; ++x, out += 4) {
                const uint16_t* s = samples + x * step;
                storeRgba(out, colour[s[0]], colour[s[1]], colour[s[2]], alpha[s[3]]);
            }
            break;
    }
}

// 16-bit striped images, read line by line, each sample rounded to 8 bits. Sample values are used
// as stored: photometric interpretation, extra samples and planar layout are not consulted.
bool readScanlines16(TIFF* tiff, const TiffLayout& layout, uint8_t* pixels) {
    const size_t scanlineBytes = static_cast<size_t>(TIFFScanlineSize(tiff));
    // Zeroed by calloc: fresh pages cost nothing until written, so a header that claims a
    // scanline of gigabytes over a strip of a few bytes fails without filling that memory first.
    const size_t scanlineSamples = (scanlineBytes + 1) / 2;
    void* block = std::calloc(scanlineSamples, sizeof(uint16_t));
    if (block == nullptr) throw std::bad_alloc();
    ByteBuffer scanlineBuffer = ByteBuffer::adopt(static_cast<uint8_t*>(block),
                                                  scanlineSamples * sizeof(uint16_t), std::free);
    auto* scanline = reinterpret_cast<uint16_t*>(scanlineBuffer.data());
    const size_t rowBytes = static_cast<size_t>(layout.width) * 4;
    for (uint32_t row = 0; row < layout.length; ++row) {
        if (TIFFReadScanline(tiff, scanline, row, 0) < 0) return false;
        convertScanline16(scanline, layout.width, layout.samplesPerPixel, pixels + row * rowBytes);
    }
    return true;
}

// The tile path reads samplesPerPixel 16-bit samples for every pixel of a tile, interleaved:
// a tile that holds fewer (separate planes, an assumed samples-per-pixel) goes to the general
// path, as a short scanline does.
bool tileHoldsAllSamples(TIFF* tiff, const TiffLayout& layout, uint32_t tileWidth,
                         uint32_t tileLength) {
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &planar);
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    const uint64_t samples =
        static_cast<uint64_t>(layout.samplesPerPixel > 0 ? layout.samplesPerPixel : 1);
    return planar == PLANARCONFIG_CONTIG && tileWidth > 0 && tileLength > 0 && tileBytes > 0 &&
           static_cast<uint64_t>(tileBytes) >= samples * tileWidth * tileLength * 2;
}

// 16-bit tiled images, tile by tile with the same rounding as the striped ones. libtiff's RGBA
// interface would take the high byte instead, and it misplaces the samples of a 16-bit grey
// tile cut by the image's right edge.
bool readTiles16(TIFF* tiff, const TiffLayout& layout, uint32_t tileWidth, uint32_t tileLength,
                 uint8_t* pixels) {
    const size_t tileBytes = static_cast<size_t>(TIFFTileSize(tiff));
    // Zeroed by calloc, as the scanline buffer is: a claimed size is not filled before a read.
    void* block = std::calloc((tileBytes + 1) / 2, sizeof(uint16_t));
    if (block == nullptr) throw std::bad_alloc();
    ByteBuffer tileBuffer =
        ByteBuffer::adopt(static_cast<uint8_t*>(block), (tileBytes + 1) / 2 * 2, std::free);
    const auto* tile = reinterpret_cast<const uint16_t*>(tileBuffer.data());
    const size_t tileRowSamples = static_cast<size_t>(tileWidth) * layout.samplesPerPixel;
    const size_t rowBytes = static_cast<size_t>(layout.width) * 4;
    for (uint32_t top = 0; top < layout.length; top += tileLength)
        for (uint32_t left = 0; left < layout.width; left += tileWidth) {
            if (TIFFReadTile(tiff, tileBuffer.data(), left, top, 0, 0) < 0) return false;
            const uint32_t rows = std::min(tileLength, layout.length - top);
            const uint32_t columns = std::min(tileWidth, layout.width - left);
            for (uint32_t r = 0; r < rows; ++r)
                convertScanline16(tile + r * tileRowSamples, columns, layout.samplesPerPixel,
                                  pixels + (top + r) * rowBytes + size_t(left) * 4);
        }
    return true;
}

// Whether libtiff's RGBA interface delivers colour multiplied by alpha: associated alpha as
// stored, and unassociated alpha of colour samples, which it multiplies in itself. Grey with
// unassociated alpha it leaves straight.
bool rgbaInterfacePremultiplies(const TIFFRGBAImage& image) {
    if (image.alpha == EXTRASAMPLE_ASSOCALPHA) return true;
    return image.alpha == EXTRASAMPLE_UNASSALPHA && image.photometric != PHOTOMETRIC_MINISBLACK &&
           image.photometric != PHOTOMETRIC_MINISWHITE;
}

// Everything else through libtiff's RGBA interface (palette, grey, YCbCr, CMYK, 16-bit samples
// cut to 8 bits, tiles), top row first. Each raster word holds red in its lowest byte.
// `premultiplied` tells how the interface delivered the alpha.
bool readRgbaImage(TIFF* tiff, const TiffLayout& layout, uint8_t* pixels, bool& premultiplied) {
    auto* raster = reinterpret_cast<uint32_t*>(pixels);
    char why[1024] = "";
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageOK(tiff, why) || !TIFFRGBAImageBegin(&image, tiff, 0, why)) {
        TIFFErrorExtR(tiff, TIFFFileName(tiff), "%s", why);
        return false;
    }
    image.req_orientation = ORIENTATION_TOPLEFT;
    const int read = TIFFRGBAImageGet(&image, raster, layout.width, layout.length);
    premultiplied = rgbaInterfacePremultiplies(image);
    TIFFRGBAImageEnd(&image);
    if (!read) return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    const size_t count = static_cast<size_t>(layout.width) * layout.length;
    for (size_t i = 0; i < count; ++i) {
        uint32_t word = raster[i];
        pixels[i * 4 + 0] = static_cast<uint8_t>(TIFFGetR(word));
        pixels[i * 4 + 1] = static_cast<uint8_t>(TIFFGetG(word));
        pixels[i * 4 + 2] = static_cast<uint8_t>(TIFFGetB(word));
        pixels[i * 4 + 3] = static_cast<uint8_t>(TIFFGetA(word));
    }
#endif
    return true;
}

// libtiff's default handler writes each error to the standard error stream as it comes, from
// whichever thread decodes; kept in the handle's own record instead, the first one (the cause;
// later ones tend to follow from it) becomes the frame's failure.
int keepFirstError(TIFF*, void* record, const char* module, const char* format, va_list args) {
    auto* complaints = static_cast<TiffComplaints*>(record);
    if (!complaints->firstError.empty()) return 1;
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    // Many messages name the file as their module; the diagnostic line names it already.
    const bool namesFile = module == nullptr || complaints->fileName == module;
    try {  // no exception may cross libtiff's C frames; without memory the words are lost
        complaints->firstError = namesFile ? message : std::string(module) + ": " + message;
    } catch (...) {
    }
    return 1;  // handled: the default handler stays quiet
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Why the read failed: libtiff's words, or ours when it said nothing.
FrameImage tiffFailure(const TiffComplaints& complaints, const std::string& ours) {
    return failedFrame(complaints.firstError.empty() ? ours : complaints.firstError);
}

}  // namespace

TIFF* openTiffFile(const std::string& path, TiffComplaints& complaints) {
    // The file is opened again here, after the caller read its first bytes: it must still be a
    // regular file, or a pipe put in its place would hold the open for ever.
    int fd = openRegularFileDescriptor(path);
    if (fd < 0) return nullptr;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        closeFileDescriptor(fd);
        return nullptr;
    }
    complaints.fileName = path;
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, &complaints);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, nullptr);
    // Closes the descriptor at TIFFClose; the handlers are copied into the handle.
    TIFF* tiff = TIFFFdOpenExt(fd, path.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) closeFileDescriptor(fd);
    return tiff;
}

FrameImage decodeTiffFile(const std::string& path, uint64_t maxFrameBytes) {
    FrameImage frame;
    TiffComplaints complaints;  // outlives the handle, which reports into it
    TiffHandle tiff(openTiffFile(path, complaints));
    if (!tiff) return tiffFailure(complaints, fileOpenFailure(path));
    const FileStamp before = fileStampOfDescriptor(TIFFFileno(tiff.get()));
    TiffLayout layout = readLayout(tiff.get());
    if (layout.width == 0 || layout.length == 0)
        return tiffFailure(complaints, "the image width or length is 0");
    // A frame's sides are 32-bit signed; the product is checked before anything is allocated.
    if (layout.width > INT32_MAX || layout.length > INT32_MAX)
        return failedFrame("a side of 2^31 pixels or more");
    // Every path writes 8 bits a channel: libtiff's RGBA raster, or 16-bit samples rounded.
    constexpr PixelFormat format = PixelFormat::Rgba8;
    if (!frameWithinLimit(layout.width, layout.length, format, maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    const size_t byteCount = frameByteCount(layout.width, layout.length, format);

    const bool sixteen = layout.bitsPerSample == 16;
    const bool tiled = TIFFIsTiled(tiff.get());
    uint32_t tileWidth = 0, tileLength = 0;
    if (tiled) {
        TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tileLength);
    }
    const bool scanlinePath = sixteen && !tiled && scanlineHoldsAllSamples(tiff.get(), layout);
    const bool tilePath =
        sixteen && tiled && tileHoldsAllSamples(tiff.get(), layout, tileWidth, tileLength);
    bool read = false;
    if (scanlinePath || tilePath) {
        ByteBuffer pixels = ByteBuffer::allocate(byteCount);
        read = scanlinePath ? readScanlines16(tiff.get(), layout, pixels.data())
                            : readTiles16(tiff.get(), layout, tileWidth, tileLength, pixels.data());
        if (read) frame.pixels = std::move(pixels);
        const bool alpha = layout.samplesPerPixel == 2 || layout.samplesPerPixel >= 4;
        frame.alphaPremultiplied = alpha && layout.firstExtraSample == EXTRASAMPLE_ASSOCALPHA;
    } else {
        // Zero-filled like the raster libtiff expects: with stop-on-error off, a damaged file
        // still gives a defined picture. Fresh pages cost nothing to clear.
        ByteBuffer pixels = ByteBuffer::allocateZeroed(byteCount);
        read = readRgbaImage(tiff.get(), layout, pixels.data(), frame.alphaPremultiplied);
        if (read) frame.pixels = std::move(pixels);
    }
    if (!read) return tiffFailure(complaints, "the image data cannot be read");
    // The RGBA path reads on past a strip it cannot read (stop-on-error is off, for the
    // layouts only that way gives a picture), so a file cut short would come out with a black
    // tail. Any error libtiff met, not a warning, makes the frame a failure instead.
    if (!complaints.firstError.empty()) return failedFrame(complaints.firstError);
    if (const char* change =
            fileChangeWhileRead(before, fileStampOfDescriptor(TIFFFileno(tiff.get()))))
        return failedFrame(change);
    frame.width = static_cast<int32_t>(layout.width);
    frame.height = static_cast<int32_t>(layout.length);
    frame.format = format;
    frame.valid = true;
    frame.source = before;
    return frame;
}
