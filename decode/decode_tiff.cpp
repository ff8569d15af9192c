#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "decode/decoders.h"
#include "decode/file_reading.h"
#include "decode/half_floats.h"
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
    // PHOTOMETRIC_*; a file without the tag is RGB from three samples on, else min-is-black.
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t planarConfig = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    // The kind of the first extra sample (EXTRASAMPLE_*): the alpha's, when there is one.
    uint16_t firstExtraSample = EXTRASAMPLE_UNSPECIFIED;
    bool tiled = false;
    uint32_t tileWidth = 0, tileLength = 0;
    // Samples a pixel, never 0 (a file may say 0, which the 16-bit path once took as grey).
    uint32_t samples() const { return samplesPerPixel > 0 ? samplesPerPixel : 1; }
    uint32_t sampleBytes() const { return bitsPerSample / 8u; }
};

TiffLayout readLayout(TIFF* tiff) {
    TiffLayout layout;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.length);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        layout.photometric = layout.samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
    TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &layout.planarConfig);
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    uint16_t extraCount = 0;
    const uint16_t* extraKinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 &&
        extraKinds != nullptr)
        layout.firstExtraSample = extraKinds[0];
    layout.tiled = TIFFIsTiled(tiff) != 0;
    if (layout.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &layout.tileLength);
    }
    return layout;
}

// Where the samples of one pixel go, for the paths that read samples themselves: grey (min-is-
// black, or min-is-white, inverted) or RGB, then alpha as the first extra sample, if any.
struct SampleRoles {
    uint32_t colours = 1;  // 1 grey, 3 RGB
    bool inverted = false;
    bool alpha = false;          // the sample after the colours is alpha
    bool premultiplied = false;  // ... associated alpha, colour multiplied by it
};

// False for a photometric interpretation these paths do not read (CMYK, YCbCr, palette, ...),
// or too few samples for it.
bool sampleRolesOf(const TiffLayout& layout, SampleRoles& roles) {
    switch (layout.photometric) {
        case PHOTOMETRIC_MINISBLACK:
            roles.colours = 1;
            break;
        case PHOTOMETRIC_MINISWHITE:
            roles.colours = 1;
            roles.inverted = true;
            break;
        case PHOTOMETRIC_RGB:
            roles.colours = 3;
            break;
        default:
            return false;
    }
    if (layout.samples() < roles.colours) return false;
    // An extra sample of no stated kind is taken as straight alpha, as it always was here.
    roles.alpha = layout.samples() > roles.colours;
    roles.premultiplied = roles.alpha && layout.firstExtraSample == EXTRASAMPLE_ASSOCALPHA;
    return true;
}

// The sample paths read samplesPerPixel samples of sampleBytes for every pixel of a scanline
// or a tile, interleaved. A file whose scanline or tile holds fewer (separate planes, or no
// samples-per-pixel tag, where 4 is assumed but libtiff lays the line out for 1) would make
// them read past the buffer; such files go elsewhere.
bool blocksHoldAllSamples(TIFF* tiff, const TiffLayout& layout) {
    if (layout.planarConfig != PLANARCONFIG_CONTIG) return false;
    const uint64_t pixelBytes = uint64_t(layout.samples()) * layout.sampleBytes();
    if (layout.tiled) {
        const tmsize_t tileBytes = TIFFTileSize(tiff);
        return layout.tileWidth > 0 && layout.tileLength > 0 && tileBytes > 0 &&
               static_cast<uint64_t>(tileBytes) >=
                   pixelBytes * layout.tileWidth * layout.tileLength;
    }
    const tmsize_t scanlineBytes = TIFFScanlineSize(tiff);
    return scanlineBytes > 0 && static_cast<uint64_t>(scanlineBytes) >= pixelBytes * layout.width;
}

// Takes `columns` pixels of samples (interleaved, libtiff's native byte order) that belong at
// (left, row) of the frame.
using SampleRun =
    std::function<void(const uint8_t* samples, uint32_t row, uint32_t left, uint32_t columns)>;

// A block of `byteCount` zeroed by calloc: fresh pages cost nothing until written, so a header
// that claims a scanline or tile of gigabytes over a strip of a few bytes fails without filling
// that memory first. Rounded up to whole 32-bit words, which is how the sample paths read it.
ByteBuffer zeroedBlock(size_t byteCount) {
    const size_t words = (byteCount + 3) / 4;
    void* block = std::calloc(words, 4);
    if (block == nullptr) throw std::bad_alloc();
    return ByteBuffer::adopt(static_cast<uint8_t*>(block), words * 4, std::free);
}

// Striped images line by line, tiled ones tile by tile (libtiff's RGBA interface would take
// the high byte of 16-bit samples instead of rounding, and it misplaces the samples of a
// 16-bit grey tile cut by the image's right edge), each run of a row handed to `take`.
bool readSampleRuns(TIFF* tiff, const TiffLayout& layout, const SampleRun& take) {
    if (!layout.tiled) {
        ByteBuffer scanline = zeroedBlock(static_cast<size_t>(TIFFScanlineSize(tiff)));
        for (uint32_t row = 0; row < layout.length; ++row) {
            if (TIFFReadScanline(tiff, scanline.data(), row, 0) < 0) return false;
            take(scanline.data(), row, 0, layout.width);
        }
        return true;
    }
    ByteBuffer tile = zeroedBlock(static_cast<size_t>(TIFFTileSize(tiff)));
    const size_t tileRowBytes = size_t(layout.tileWidth) * layout.samples() * layout.sampleBytes();
    for (uint32_t top = 0; top < layout.length; top += layout.tileLength)
        for (uint32_t left = 0; left < layout.width; left += layout.tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), left, top, 0, 0) < 0) return false;
            const uint32_t rows = std::min(layout.tileLength, layout.length - top);
            const uint32_t columns = std::min(layout.tileWidth, layout.width - left);
            for (uint32_t r = 0; r < rows; ++r)
                take(tile.data() + r * tileRowBytes, top + r, left, columns);
        }
    return true;
}

// ---- 16-bit unsigned samples ------------------------------------------------------------------

// One run of 16-bit samples to RGBA8, each rounded to its byte (a 16-bit TIFF is encoded like
// its 8-bit version: no curve); missing alpha is opaque. One loop for each shape, so the
// choices are made once a run.
template <uint32_t Colours, bool Alpha, bool Inverted>
void convertRun16(const uint16_t* samples, uint32_t width, uint32_t step, uint8_t* out) {
    const uint8_t* colour = tiff16ColourTable();
    const uint8_t* alpha = tiff16AlphaTable();
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        const uint16_t* s = samples + size_t(x) * step;
        const uint8_t a = Alpha ? alpha[s[Colours]] : 255;
        if (Colours == 3) {
            storeRgba(out, colour[s[0]], colour[s[1]], colour[s[2]], a);
        } else {
            const uint8_t grey = colour[Inverted ? 65535 - s[0] : s[0]];
            storeRgba(out, grey, grey, grey, a);
        }
    }
}

using Run16 = void (*)(const uint16_t*, uint32_t, uint32_t, uint8_t*);

Run16 run16For(const SampleRoles& roles) {
    if (roles.colours == 3)
        return roles.alpha ? convertRun16<3, true, false> : convertRun16<3, false, false>;
    if (roles.inverted)
        return roles.alpha ? convertRun16<1, true, true> : convertRun16<1, false, true>;
    return roles.alpha ? convertRun16<1, true, false> : convertRun16<1, false, false>;
}

bool readSixteenBit(TIFF* tiff, const TiffLayout& layout, const SampleRoles& roles,
                    uint8_t* pixels) {
    const Run16 convert = run16For(roles);
    const size_t rowBytes = size_t(layout.width) * 4;
    const uint32_t step = layout.samples();
    return readSampleRuns(tiff, layout,
                          [&](const uint8_t* run, uint32_t row, uint32_t left, uint32_t columns) {
                              convert(reinterpret_cast<const uint16_t*>(run), columns, step,
                                      pixels + row * rowBytes + size_t(left) * 4);
                          });
}

// ---- IEEE float samples -----------------------------------------------------------------------

constexpr uint16_t kHalfOne = 0x3C00;

// One run of float samples (halves, or floats rounded to the nearest half first) to RgbaHalf
// pixels, or through OpenEXR's tone curve to Rgba8: what an OpenEXR frame of the same values
// gives. Grey goes to R, G and B; missing alpha is 1.
struct FloatRuns {
    const TiffLayout& layout;
    const SampleRoles& roles;
    bool keepFloat;
    uint8_t* pixels;
    ByteBuffer halves;  // a run of 32-bit samples rounded to halves

    void operator()(const uint8_t* run, uint32_t row, uint32_t left, uint32_t columns) {
        const uint32_t step = layout.samples();
        const uint16_t* bits = reinterpret_cast<const uint16_t*>(run);
        if (layout.bitsPerSample == 32) {
            auto* rounded = reinterpret_cast<uint16_t*>(halves.data());
            floatsToHalves(reinterpret_cast<const float*>(run), rounded, size_t(columns) * step);
            bits = rounded;
        }
        const size_t at = size_t(row) * layout.width + left;
        if (keepFloat) {
            uint16_t* out = reinterpret_cast<uint16_t*>(pixels) + at * 4;
            for (uint32_t x = 0; x < columns; ++x, out += 4) {
                const uint16_t* s = bits + size_t(x) * step;
                out[0] = s[0];
                out[1] = s[roles.colours == 3 ? 1 : 0];
                out[2] = s[roles.colours == 3 ? 2 : 0];
                out[3] = roles.alpha ? s[roles.colours] : kHalfOne;
            }
            return;
        }
        const uint8_t* colour = exrColourTable();
        const uint8_t* alpha = exrAlphaTable();
        uint8_t* out = pixels + at * 4;
        for (uint32_t x = 0; x < columns; ++x, out += 4) {
            const uint16_t* s = bits + size_t(x) * step;
            const uint8_t a = alpha[roles.alpha ? s[roles.colours] : kHalfOne];
            if (roles.colours == 3)
                storeRgba(out, colour[s[0]], colour[s[1]], colour[s[2]], a);
            else
                storeRgba(out, colour[s[0]], colour[s[0]], colour[s[0]], a);
        }
    }
};

// Why a TIFF of float samples cannot be read; null when it can.
const char* floatSamplesRefused(TIFF* tiff, const TiffLayout& layout, const SampleRoles& roles,
                                bool rolesKnown) {
    if (layout.bitsPerSample != 16 && layout.bitsPerSample != 32)
        return "float samples of other than 16 or 32 bits are not read";
    if (!rolesKnown || roles.inverted)
        return "float samples are read as grey or RGB only, not in this photometric "
               "interpretation";
    if (layout.planarConfig != PLANARCONFIG_CONTIG)
        return "float samples in separate planes are not read";
    if (!blocksHoldAllSamples(tiff, layout)) return "the float samples' layout is not read";
    return nullptr;
}

// A photometric interpretation in a user's words.
const char* photometricName(uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
            return "min-is-white grey";
        case PHOTOMETRIC_MINISBLACK:
            return "grey";
        case PHOTOMETRIC_RGB:
            return "RGB";
        case PHOTOMETRIC_PALETTE:
            return "palette";
        case PHOTOMETRIC_MASK:
            return "mask";
        case PHOTOMETRIC_SEPARATED:
            return "separated (CMYK)";
        case PHOTOMETRIC_YCBCR:
            return "YCbCr";
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB:
            return "L*a*b*";
        case PHOTOMETRIC_LOGL:
        case PHOTOMETRIC_LOGLUV:
            return "LogLuv";
        default:
            return "unknown photometric interpretation";
    }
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
// in separate planes cut to 8 bits), rows as stored, top row first: the orientation is applied
// afterwards as for every path (the interface itself would only flip, never turn a quarter).
// Each raster word holds red in its lowest byte. `premultiplied` tells how it delivered alpha.
bool readRgbaImage(TIFF* tiff, const TiffLayout& layout, uint8_t* pixels, bool& premultiplied) {
    auto* raster = reinterpret_cast<uint32_t*>(pixels);
    char why[1024] = "";
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageOK(tiff, why) || !TIFFRGBAImageBegin(&image, tiff, 0, why)) {
        // Its words ("Sorry, can not handle image") do not say what the file holds.
        TIFFErrorExtR(tiff, TIFFFileName(tiff), "%u-bit %s samples are not read (%s)",
                      unsigned(layout.bitsPerSample), photometricName(layout.photometric), why);
        return false;
    }
    image.orientation = ORIENTATION_TOPLEFT;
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

// How a file's pixels are read.
enum class TiffPath { Float, SixteenBit, RgbaInterface };

// The path for a file, or why it cannot be read right (`refusal`): a sample format the paths
// would read as something else is refused rather than shown in wrong colours.
TiffPath choosePath(TIFF* tiff, const TiffLayout& layout, const SampleRoles& roles, bool rolesKnown,
                    const char*& refusal) {
    refusal = nullptr;
    switch (layout.sampleFormat) {
        case SAMPLEFORMAT_IEEEFP:
            refusal = floatSamplesRefused(tiff, layout, roles, rolesKnown);
            return TiffPath::Float;
        case SAMPLEFORMAT_INT:
            refusal = "signed samples are not read";
            return TiffPath::RgbaInterface;
        case SAMPLEFORMAT_UINT:
        case SAMPLEFORMAT_VOID:  // untyped: read as unsigned, as libtiff does
            break;
        default:
            refusal = "complex samples are not read";
            return TiffPath::RgbaInterface;
    }
    if (layout.bitsPerSample == 16 && rolesKnown && blocksHoldAllSamples(tiff, layout))
        return TiffPath::SixteenBit;
    return TiffPath::RgbaInterface;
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

bool tiffHoldsFloatSamples(TIFF* tiff) {
    const TiffLayout layout = readLayout(tiff);
    SampleRoles roles;
    const bool rolesKnown = sampleRolesOf(layout, roles);
    return layout.sampleFormat == SAMPLEFORMAT_IEEEFP &&
           floatSamplesRefused(tiff, layout, roles, rolesKnown) == nullptr;
}

int tiffOrientation(TIFF* tiff) {
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation);
    return orientation;
}

FrameImage decodeTiffFile(const std::string& path, uint64_t maxFrameBytes, bool keepFloat) {
    FrameImage frame;
    TiffComplaints complaints;  // outlives the handle, which reports into it
    TiffHandle tiff(openTiffFile(path, complaints));
    if (!tiff) return tiffFailure(complaints, fileOpenFailure(path));
    const FileStamp before = fileStampOfDescriptor(TIFFFileno(tiff.get()));
    const TiffLayout layout = readLayout(tiff.get());
    if (layout.width == 0 || layout.length == 0)
        return tiffFailure(complaints, "the image width or length is 0");
    // A frame's sides are 32-bit signed; the product is checked before anything is allocated.
    if (layout.width > INT32_MAX || layout.length > INT32_MAX)
        return failedFrame("a side of 2^31 pixels or more");
    SampleRoles roles;
    const bool rolesKnown = sampleRolesOf(layout, roles);
    const char* refusal = nullptr;
    const TiffPath chosen = choosePath(tiff.get(), layout, roles, rolesKnown, refusal);
    if (refusal != nullptr) return failedFrame(refusal);
    // Float samples keep their values as halves, or go through the tone curve to 8 bits as an
    // OpenEXR frame does; every other path writes 8 bits a channel.
    const bool halves = chosen == TiffPath::Float && keepFloat;
    const PixelFormat format = halves ? PixelFormat::RgbaHalf : PixelFormat::Rgba8;
    if (!frameWithinLimit(layout.width, layout.length, format, maxFrameBytes))
        return failedFrame(kFrameOverLimit);
    const size_t byteCount = frameByteCount(layout.width, layout.length, format);

    bool read = false;
    switch (chosen) {
        case TiffPath::Float: {
            ByteBuffer pixels = ByteBuffer::allocate(byteCount);
            FloatRuns runs{layout, roles, keepFloat, pixels.data(), {}};
            if (layout.bitsPerSample == 32)
                runs.halves = zeroedBlock(size_t(std::max(layout.width, layout.tileWidth)) *
                                          layout.samples() * sizeof(uint16_t));
            read = readSampleRuns(tiff.get(), layout, std::ref(runs));
            if (read) frame.pixels = std::move(pixels);
            frame.alphaPremultiplied = roles.premultiplied;
            frame.toneCurveEncoded = !keepFloat;
            break;
        }
        case TiffPath::SixteenBit: {
            ByteBuffer pixels = ByteBuffer::allocate(byteCount);
            read = readSixteenBit(tiff.get(), layout, roles, pixels.data());
            if (read) frame.pixels = std::move(pixels);
            frame.alphaPremultiplied = roles.premultiplied;
            break;
        }
        case TiffPath::RgbaInterface: {
            // Zero-filled like the raster libtiff expects: with stop-on-error off, a damaged
            // file still gives a defined picture. Fresh pages cost nothing to clear.
            ByteBuffer pixels = ByteBuffer::allocateZeroed(byteCount);
            read = readRgbaImage(tiff.get(), layout, pixels.data(), frame.alphaPremultiplied);
            if (read) frame.pixels = std::move(pixels);
            break;
        }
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
    orientFrame(frame, layout.orientation);
    return frame;
}
