#pragma once
// Rows of IEEE 754 half floats (uint16_t bits) to and from single precision, for the float
// frames' reduction and the Radiance decode. The processor's own conversion (F16C) where it
// has one, else Imath's: both are exact from half to float and round to the nearest half, ties
// to even, from float to half, so both give the same bits for every value but a NaN, which
// stays a NaN with a payload that may differ.

#include <cstddef>
#include <cstdint>

// `count` halves to floats; the two arrays must not overlap.
void halvesToFloats(const uint16_t* halves, float* floats, size_t count);
// `count` floats to halves rounded to nearest (beyond the largest half: infinity); the two
// arrays must not overlap.
void floatsToHalves(const float* floats, uint16_t* halves, size_t count);
