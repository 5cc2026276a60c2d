#pragma once

#include <cstddef>

// Transcendental functions over arrays of floats, several samples at a time, through the table of
// the instruction set in use (SimdKernels: AVX2 + FMA where the processor and the operating system
// support them, else SSE2). The two builds may differ from each other by an ulp or so; each one
// always gives the same result for the same input, whatever the array's length or the element's
// position in it.
//
// Every function:
//   - takes n elements from `in` and writes n elements to `out`; n may be 0; `out` may equal `in`
//     (in place), but the arrays must not otherwise overlap;
//   - allocates nothing, takes no lock and makes no system call, so it is safe on the audio thread;
//   - gives what the standard function gives for NaN, infinities and zeros (NaN stays NaN), except
//     that results below the smallest normal float may come out as 0.
// Accuracy against a double-precision reference: within 1.5 ulp for tanh and decibelsToGain, 2 ulp
// for gainToDecibels; sqrt is exact.
namespace VectorMath
{
// out[i] = tanh(in[i]).
void tanh(const float* in, float* out, std::size_t n) noexcept;

// out[i] = sqrt(in[i]), correctly rounded (the same bits as std::sqrt); a negative input gives NaN.
void sqrt(const float* in, float* out, std::size_t n) noexcept;

// juce::Decibels::decibelsToGain for each element: 10^(dB x 0.05) when dB > minusInfinityDb, else 0
// (so NaN gives 0, as it does there).
void decibelsToGain(const float* decibels, float* gains, std::size_t n, float minusInfinityDb = -100.0f) noexcept;

// juce::Decibels::gainToDecibels for each element: max(20 x log10(gain), minusInfinityDb) when
// gain > 0, else minusInfinityDb (so NaN gives minusInfinityDb, as it does there; +inf gives +inf).
void gainToDecibels(const float* gains, float* decibels, std::size_t n, float minusInfinityDb = -100.0f) noexcept;
} // namespace VectorMath
