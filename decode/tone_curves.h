#pragma once
// The fixed mappings of 16-bit samples to display bytes: OpenEXR's halves through a tone curve,
// 16-bit TIFF samples rounded to 8 bits. The byte for each input comes from a formula; the
// tables hold its result for every one of the 65 536 possible inputs, so a decode pays one
// lookup per sample instead of a powf.

#include <cstdint>
#include <cstring>

// 1.0f / 2.2f rounded once in single precision (0.45454544, bits 0x3EE8BA2E): the encoding
// gamma of the OpenEXR curve. It is not the float nearest to 1/2.2, and the output bytes depend on
// it.
constexpr float kEncodingGamma = 1.0f / 2.2f;

// OpenEXR colour: Reinhard x / (x + 1) on max(v, 0), then the power curve; NaN and +inf give 255.
uint8_t exrColourByte(float value);
// OpenEXR alpha: clamped to [0, 1], no curve; NaN gives 0.
uint8_t exrAlphaByte(float value);
// 16-bit TIFF colour: the nearest byte, (v + 128) / 257. A 16-bit TIFF (a scan, a photograph,
// a compositor's output) is encoded like its 8-bit version, not linear light: no curve.
uint8_t tiff16ColourByte(uint16_t sample);
// 16-bit TIFF alpha: v / 65535, no curve.
uint8_t tiff16AlphaByte(uint16_t sample);

// 65 536-entry tables of the functions above, indexed by a half's bit pattern (OpenEXR) or by
// the sample (TIFF). Each is built once, on first use (a function's static, so a decode worker
// that gets there first builds it while the others wait), and read from any thread after.
const uint8_t* exrColourTable();
const uint8_t* exrAlphaTable();
const uint8_t* tiff16ColourTable();
const uint8_t* tiff16AlphaTable();

// One RGBA8 pixel in a single 32-bit store: the conversion loops run at memory speed, and four
// separate byte stores measurably slowed them.
inline void storeRgba(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint32_t word = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    std::memcpy(out, &word, sizeof word);
#else
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
#endif
}
