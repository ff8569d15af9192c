/*
 * Each table getter fills a static array by running its scalar formula over every 16-bit input, so
 * a lookup and a direct call give the same byte. The OpenEXR pair reads the index as a half's
 * bits, the TIFF pair as the sample itself.
 */
#include "decode/tone_curves.h"

#include <Imath/half.h>

#include <array>
#include <cmath>

namespace {

using ByteTable = std::array<uint8_t, 65536>;

float halfFromBits(uint32_t bits) {
    half value;
    value.setBits(static_cast<uint16_t>(bits));
    return static_cast<float>(value);
}

}  // namespace

uint8_t exrColourByte(float value) {
    // Written so that NaN passes through to the fminf, which then yields 255.
    float x = value < 0.0f ? 0.0f : value;
    // Infinity divided by infinity is NaN, so +inf reaches 255 by the NaN path; 1.0 gives 0.5 here
    // and byte 186.
    float y = x / (x + 1.0f);
    float z = powf(y, kEncodingGamma);
    return static_cast<uint8_t>(fminf(z * 255.0f + 0.5f, 255.0f));
}

uint8_t exrAlphaByte(float value) {
    float a = value > 0.0f ? value : 0.0f;  // NaN becomes 0
    if (a > 1.0f) a = 1.0f;
    return static_cast<uint8_t>(a * 255.0f + 0.5f);
}

// Sample 128 gives 256 / 257 = 0, while 129 gives 1.
uint8_t tiff16ColourByte(uint16_t sample) {
    // 257 is 65535 / 255: the nearest byte, in whole numbers.
    return static_cast<uint8_t>((uint32_t(sample) + 128) / 257);
}

uint8_t tiff16AlphaByte(uint16_t sample) {
    float a = static_cast<float>(sample) / 65535.0f;
    if (a > 1.0f) a = 1.0f;
    if (a < 0.0f) a = 0.0f;
    return static_cast<uint8_t>(a * 255.0f + 0.5f);
}

const uint8_t* exrColourTable() {
    static const ByteTable table = [] {
        ByteTable t;
        // The counter is wider than 16 bits, which would wrap at 65535 and never end the loop.
        for (uint32_t bits = 0; bits < t.size(); ++bits)
            t[bits] = exrColourByte(halfFromBits(bits));
        return t;
    }();
    return table.data();
}

const uint8_t* exrAlphaTable() {
    static const ByteTable table = [] {
        ByteTable t;
        // Pattern 0x3800 is 0.5, stored as 128.
        for (uint32_t bits = 0; bits < t.size(); ++bits) t[bits] = exrAlphaByte(halfFromBits(bits));
        return t;
    }();
    return table.data();
}

const uint8_t* tiff16ColourTable() {
    static const ByteTable table = [] {
        ByteTable t;
        for (uint32_t s = 0; s < t.size(); ++s) t[s] = tiff16ColourByte(static_cast<uint16_t>(s));
        return t;
    }();
    return table.data();
}

const uint8_t* tiff16AlphaTable() {
    static const ByteTable table = [] {
        ByteTable t;
        for (uint32_t s = 0; s < t.size(); ++s) t[s] = tiff16AlphaByte(static_cast<uint16_t>(s));
        return t;
    }();
    return table.data();
}
