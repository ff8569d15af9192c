#include "decode/half_floats.h"

#include <Imath/half.h>

// The reduction of a float frame converts every source value to float and every mean back:
// through Imath's table and its rounding code that is most of the reduction's time, while the
// processor's F16C instructions convert eight values at once. The build targets every x86-64
// processor, so the F16C code is compiled for it alone and chosen when the processor has it.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KINETTO_F16C_CONVERSION 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define KINETTO_F16C_CONVERSION 0
#endif

namespace {

void halvesToFloatsPortable(const uint16_t* halves, float* floats, size_t count) {
    for (size_t i = 0; i < count; ++i) floats[i] = imath_half_to_float(halves[i]);
}

void floatsToHalvesPortable(const float* floats, uint16_t* halves, size_t count) {
    for (size_t i = 0; i < count; ++i) halves[i] = imath_float_to_half(floats[i]);
}

#if KINETTO_F16C_CONVERSION

// Rounding from the instruction, not from the control register, so that it is always to
// nearest as in Imath.
constexpr int kToNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

__attribute__((target("avx,f16c"))) void halvesToFloatsF16c(const uint16_t* halves, float* floats,
                                                            size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(
            floats + i,
            _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(halves + i))));
    if (i == count) return;
    uint16_t tail[8] = {};  // the last few through a padded block, as the same instruction
    for (size_t k = i; k < count; ++k) tail[k - i] = halves[k];
    float converted[8];
    _mm256_storeu_ps(converted, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<__m128i*>(tail))));
    for (size_t k = i; k < count; ++k) floats[k] = converted[k - i];
}

__attribute__((target("avx,f16c"))) void floatsToHalvesF16c(const float* floats, uint16_t* halves,
                                                            size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(floats + i), kToNearest));
    if (i == count) return;
    float tail[8] = {};
    for (size_t k = i; k < count; ++k) tail[k - i] = floats[k];
    uint16_t converted[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(converted),
                     _mm256_cvtps_ph(_mm256_loadu_ps(tail), kToNearest));
    for (size_t k = i; k < count; ++k) halves[k] = converted[k - i];
}

// Asked once; the answer does not change while the program runs. The compilers' feature
// test knows AVX (with the system's support for its registers) but not F16C in every version,
// so that bit is read from the processor itself.
bool processorConvertsHalves() {
    static const bool converts = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __builtin_cpu_supports("avx") && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 &&
               (ecx & bit_F16C) != 0;
    }();
    return converts;
}

#endif

}  // namespace

void halvesToFloats(const uint16_t* halves, float* floats, size_t count) {
#if KINETTO_F16C_CONVERSION
    if (processorConvertsHalves()) return halvesToFloatsF16c(halves, floats, count);
#endif
    halvesToFloatsPortable(halves, floats, count);
}

void floatsToHalves(const float* floats, uint16_t* halves, size_t count) {
#if KINETTO_F16C_CONVERSION
    if (processorConvertsHalves()) return floatsToHalvesF16c(floats, halves, count);
#endif
    floatsToHalvesPortable(floats, halves, count);
}
