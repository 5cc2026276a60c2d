#pragma once

#include <cstddef>

#include "engine/dsp/simd/VectorMathKernels.h"

// Transcendental functions over arrays of floats, several samples at a time.
//
// One build runs on any x86-64 processor: a check of the processor, once as the module loads, picks the
// AVX2 + FMA kernels when the processor and the operating system support them, else the SSE2 ones.
// The two paths may differ from each other by an ulp or so; each one always gives the same result
// for the same input, whatever the array's length or the element's position in it.
//
// Every function:
//   - takes n elements from `in` and writes n elements to `out`; n may be 0; `out` may equal `in`
//     (in place), but the arrays must not otherwise overlap;
//   - allocates nothing, takes no lock and makes no system call, so it is safe on the audio thread;
//   - gives what the standard function gives for NaN, infinities and zeros (NaN stays NaN), except
//     that results below the smallest normal float may come out as 0.
// Accuracy against a double-precision reference: within 1.5 ulp for tanh, exp and exp10, 1 ulp for
// log10, 2 ulp for gainToDecibels; sqrt is exact.
namespace VectorMath
{
enum class Path
{
    baseline, // SSE2, every x86-64 processor
    avx2Fma,  // AVX2 with fused multiply-add
    standard  // the standard library's functions one element at a time: the arithmetic of a plain scalar
              // loop, bit for bit (the reference the vector paths are compared with; never chosen by itself)
};

// out[i] = tanh(in[i]).
void tanh(const float* in, float* out, std::size_t n) noexcept;

// out[i] = e^in[i]; overflows to +inf above about 88.72.
void exp(const float* in, float* out, std::size_t n) noexcept;

// out[i] = log10(in[i]); 0 gives -inf, a negative input NaN.
void log10(const float* in, float* out, std::size_t n) noexcept;

// out[i] = 10^in[i], the form pow(10, x) that decibel conversions use; overflows to +inf above about 38.53.
void exp10(const float* in, float* out, std::size_t n) noexcept;

// out[i] = sqrt(in[i]), correctly rounded (the same bits as std::sqrt); a negative input gives NaN.
void sqrt(const float* in, float* out, std::size_t n) noexcept;

// juce::Decibels::decibelsToGain for each element: 10^(dB x 0.05) when dB > minusInfinityDb, else 0
// (so NaN gives 0, as it does there).
void decibelsToGain(const float* decibels, float* gains, std::size_t n, float minusInfinityDb = -100.0f) noexcept;

// juce::Decibels::gainToDecibels for each element: max(20 x log10(gain), minusInfinityDb) when
// gain > 0, else minusInfinityDb (so NaN gives minusInfinityDb, as it does there; +inf gives +inf).
void gainToDecibels(const float* gains, float* decibels, std::size_t n, float minusInfinityDb = -100.0f) noexcept;

// The path the functions above use: the best one this processor supports, unless usePath chose another.
Path activePath() noexcept;

// For tests and benchmarks: makes the functions above use a path from now on, in every thread.
// Returns false, and changes nothing, when this processor cannot run it.
bool usePath(Path path) noexcept;

// Whether this processor (and its operating system) can run a path.
bool isSupported(Path path) noexcept;

// The kernels of one path, to compare or time the paths against each other. Calling a path that
// isSupported says no to is undefined behaviour (an illegal instruction).
const VectorMathKernels& kernelsFor(Path path) noexcept;
} // namespace VectorMath
