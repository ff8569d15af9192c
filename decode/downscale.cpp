#include <algorithm>
#include <vector>

#include "decode/decoders.h"
#include "decode/frame_image.h"
#include "decode/half_floats.h"

namespace {

// Every output pixel averages the same span x span block: the reduced size is the truncated
// quotient, so the blocks never run past the image (the trailing columns and rows that do not
// fill a block are ignored); an axis shorter than the factor has one output position covering
// all of it. So the count is fixed per frame and the loops need no bounds tests.
struct ReductionShape {
    size_t sourceWidth, sourceHeight, factor;
    size_t outWidth, outHeight;
    size_t spanX, spanY;
};

// The fixed-size blocks of the factors the Open dialog offers: sums fit 16 bits and the
// division by a constant becomes a shift. Two ways, each the faster one for its factor.

// Factor 2: each output byte straight from its four source bytes. Kept out of line with its
// rows marked unaliased and its sizes in locals, so it is vectorised whatever its caller looks
// like: inlined, its speed followed the caller's shape (a check added in the caller made the
// 1080p reduction 2.5 times slower, as the compiler could no longer tell the rows apart).
__attribute__((noinline)) void reducePairs(const uint8_t* __restrict source, uint8_t* __restrict out,
                 const ReductionShape& shape) {
    const size_t outWidth = shape.outWidth, outHeight = shape.outHeight;
    const size_t sourceStride = shape.sourceWidth * 4;
    for (size_t y = 0; y < outHeight; ++y) {
        const uint8_t* top = source + y * 2 * sourceStride;
        const uint8_t* bottom = top + sourceStride;
        uint8_t* outRow = out + y * outWidth * 4;
        for (size_t x = 0; x < outWidth; ++x)
            for (size_t c = 0; c < 4; ++c) {
                const size_t at = x * 8 + c;
                unsigned sum = top[at] + top[at + 4] + bottom[at] + bottom[at + 4];
                outRow[x * 4 + c] = static_cast<uint8_t>(sum / 4);
            }
    }
}

// Larger blocks: each output row first sums its Span source rows column by column (a plain
// loop the compiler vectorises), then each run of Span columns.
template <size_t Span>
void reduceSquareBlocks(const uint8_t* source, uint8_t* out, const ReductionShape& shape) {
    const size_t sourceStride = shape.sourceWidth * 4;
    const size_t usedBytes = shape.outWidth * Span * 4;
    std::vector<uint16_t> columnSums(usedBytes);
    for (size_t y = 0; y < shape.outHeight; ++y) {
        const uint8_t* blockTop = source + y * Span * sourceStride;
        for (size_t i = 0; i < usedBytes; ++i) columnSums[i] = blockTop[i];
        for (size_t dy = 1; dy < Span; ++dy) {
            const uint8_t* row = blockTop + dy * sourceStride;
            for (size_t i = 0; i < usedBytes; ++i)
                columnSums[i] = static_cast<uint16_t>(columnSums[i] + row[i]);
        }
        uint8_t* outRow = out + y * shape.outWidth * 4;
        const uint16_t* sums = columnSums.data();
        for (size_t x = 0; x < shape.outWidth; ++x, sums += Span * 4) {
            for (size_t c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (size_t dx = 0; dx < Span; ++dx) sum += sums[dx * 4 + c];
                outRow[x * 4 + c] = static_cast<uint8_t>(sum / (Span * Span));
            }
        }
    }
}

// Any other factor or a frame narrower than its factor. 64-bit sums: a block can hold more
// than 2^24 pixels when the factor is large, and 32 bits would wrap.
void reduceAnyBlocks(const uint8_t* source, uint8_t* out, const ReductionShape& shape) {
    const size_t sourceStride = shape.sourceWidth * 4;
    const uint64_t count = static_cast<uint64_t>(shape.spanX) * shape.spanY;
    std::vector<uint64_t> sums(shape.outWidth * 4);
    for (size_t y = 0; y < shape.outHeight; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (size_t dy = 0; dy < shape.spanY; ++dy) {
            const uint8_t* sourceRow = source + (y * shape.factor + dy) * sourceStride;
            for (size_t x = 0; x < shape.outWidth; ++x)
                for (size_t dx = 0; dx < shape.spanX; ++dx)
                    for (size_t c = 0; c < 4; ++c)
                        sums[x * 4 + c] += sourceRow[(x * shape.factor + dx) * 4 + c];
        }
        uint8_t* outRow = out + y * shape.outWidth * 4;
        for (size_t i = 0; i < shape.outWidth * 4; ++i)
            outRow[i] = static_cast<uint8_t>(sums[i] / count);
    }
}

// Sums each run of Span columns (four values a pixel apart) of one row of column sums. The
// spans of the load sizes are constants, so the compiler vectorises those.
template <size_t Span>
void sumBlockColumns(const float* __restrict columnSums, float* __restrict blockSums,
                     size_t outWidth) {
    for (size_t x = 0; x < outWidth; ++x)
        for (size_t c = 0; c < 4; ++c) {
            float sum = columnSums[x * Span * 4 + c];
            for (size_t dx = 1; dx < Span; ++dx) sum += columnSums[(x * Span + dx) * 4 + c];
            blockSums[x * 4 + c] = sum;
        }
}

void sumAnyBlockColumns(const float* columnSums, float* blockSums, size_t outWidth, size_t span) {
    for (size_t x = 0; x < outWidth; ++x)
        for (size_t c = 0; c < 4; ++c) {
            float sum = columnSums[x * span * 4 + c];
            for (size_t dx = 1; dx < span; ++dx) sum += columnSums[(x * span + dx) * 4 + c];
            blockSums[x * 4 + c] = sum;
        }
}

bool isPowerOfTwo(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Half floats, every block size: each row of halves is converted to floats as a whole (eight
// at a time where the processor converts them), the block's rows are added column by column,
// then each block's columns left to right, and the sum divided by the count. That order is the
// definition, whichever way the conversion runs, so a frame reduces to the same bits on every
// processor. Single precision carries 13 bits more than a half, so what the sum rounds away
// stays far below a half's step for the blocks of the load sizes; and a mean never exceeds the
// largest value of its block, so a block of finite values never gives infinity.
void reduceHalfBlocks(const uint16_t* source, uint16_t* out, const ReductionShape& shape) {
    const size_t sourceStride = shape.sourceWidth * 4;
    const size_t usedValues = shape.outWidth * shape.spanX * 4;
    const size_t outValues = shape.outWidth * 4;
    const uint64_t count = static_cast<uint64_t>(shape.spanX) * shape.spanY;
    // Dividing by a power of two is multiplying by its exact inverse, the same bits (no sum of
    // halves is small enough for the product to leave the normal floats); a multiply is many
    // times cheaper than a division, which took half the time of a 1080p reduction by 2.
    const bool exactInverse = isPowerOfTwo(count);
    const float divisor = static_cast<float>(count), inverse = 1.0f / divisor;
    std::vector<float> columnSums(usedValues), row(usedValues), means(outValues);
    for (size_t y = 0; y < shape.outHeight; ++y) {
        const uint16_t* blockTop = source + y * shape.factor * sourceStride;
        halvesToFloats(blockTop, columnSums.data(), usedValues);
        for (size_t dy = 1; dy < shape.spanY; ++dy) {
            halvesToFloats(blockTop + dy * sourceStride, row.data(), usedValues);
            for (size_t i = 0; i < usedValues; ++i) columnSums[i] += row[i];
        }
        if (shape.spanX == 2)
            sumBlockColumns<2>(columnSums.data(), means.data(), shape.outWidth);
        else if (shape.spanX == 4)
            sumBlockColumns<4>(columnSums.data(), means.data(), shape.outWidth);
        else
            sumAnyBlockColumns(columnSums.data(), means.data(), shape.outWidth, shape.spanX);
        if (exactInverse)
            for (size_t i = 0; i < outValues; ++i) means[i] *= inverse;
        else
            for (size_t i = 0; i < outValues; ++i) means[i] /= divisor;
        floatsToHalves(means.data(), out + y * outValues, outValues);
    }
}

void reduceRgba8(const uint8_t* source, uint8_t* out, const ReductionShape& shape) {
    if (shape.spanX == 2 && shape.spanY == 2)
        reducePairs(source, out, shape);
    else if (shape.spanX == 4 && shape.spanY == 4)
        reduceSquareBlocks<4>(source, out, shape);
    else
        reduceAnyBlocks(source, out, shape);
}

// The filters above read Rgba8 and RgbaHalf; any other layout would be averaged across its
// bytes into noise, so it is refused instead.
bool reductionSupports(PixelFormat format) {
    switch (format) {
        case PixelFormat::Rgba8:
        case PixelFormat::RgbaHalf:
            return true;
    }
    return false;
}

}  // namespace

FrameImage downscaledCopy(const FrameImage& frame, int32_t factor) {
    FrameImage copy;
    if (!frame.valid || factor <= 1 || frame.width <= 0 || frame.height <= 0) return copy;
    if (!reductionSupports(frame.format)) return failedFrame(kReductionFormatUnsupported);
    ReductionShape shape;
    shape.sourceWidth = static_cast<size_t>(frame.width);
    shape.sourceHeight = static_cast<size_t>(frame.height);
    shape.factor = static_cast<size_t>(factor);
    shape.outWidth = std::max<size_t>(1, shape.sourceWidth / shape.factor);
    shape.outHeight = std::max<size_t>(1, shape.sourceHeight / shape.factor);
    shape.spanX = std::min(shape.factor, shape.sourceWidth);
    shape.spanY = std::min(shape.factor, shape.sourceHeight);

    ByteBuffer reduced =
        ByteBuffer::allocate(frameByteCount(shape.outWidth, shape.outHeight, frame.format));
    if (frame.format == PixelFormat::RgbaHalf)
        // Both blocks come from malloc or a mapping: aligned for uint16_t.
        reduceHalfBlocks(reinterpret_cast<const uint16_t*>(frame.pixels.data()),
                         reinterpret_cast<uint16_t*>(reduced.data()), shape);
    else
        reduceRgba8(frame.pixels.data(), reduced.data(), shape);
    copy.pixels = std::move(reduced);
    copy.width = static_cast<int32_t>(shape.outWidth);
    copy.height = static_cast<int32_t>(shape.outHeight);
    copy.format = frame.format;
    copy.alphaPremultiplied = frame.alphaPremultiplied;
    copy.toneCurveEncoded = frame.toneCurveEncoded;
    copy.vectorLayer = frame.vectorLayer;
    copy.valid = true;
    return copy;
}

void downscaleFrame(FrameImage& frame, int32_t factor) {
    if (!frame.valid || factor <= 1 || frame.width <= 0 || frame.height <= 0) return;
    const FileStamp source = frame.source;
    frame = downscaledCopy(frame, factor);
    if (frame.valid) frame.source = source;
}
