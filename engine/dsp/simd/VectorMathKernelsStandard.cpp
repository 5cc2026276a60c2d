// The standard library's scalar functions, one element at a time, with the decibel conversions
// written exactly as juce::Decibels writes them: the results of a plain scalar loop, bit for bit.
#include "engine/dsp/simd/VectorMathKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
template <float (*function)(float)> void forEach(const float* in, float* out, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = function(in[i]);
}

float standardTanh(float x)
{
    return std::tanh(x);
}

float standardExp(float x)
{
    return std::exp(x);
}

float standardLog10(float x)
{
    return std::log10(x);
}

float standardExp10(float x)
{
    return std::pow(10.0f, x);
}

float standardSqrt(float x)
{
    return std::sqrt(x);
}

void standardDecibelsToGain(const float* in, float* out, std::size_t n, float minusInfinityDb) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] > minusInfinityDb ? std::pow(10.0f, in[i] * 0.05f) : 0.0f;
}

void standardGainToDecibels(const float* in, float* out, std::size_t n, float minusInfinityDb) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = in[i] > 0.0f ? std::max(minusInfinityDb, std::log10(in[i]) * 20.0f) : minusInfinityDb;
}
} // namespace

const VectorMathKernels& VectorMathKernels::standard() noexcept
{
    static constexpr VectorMathKernels table{&forEach<standardTanh>,  &forEach<standardExp>,  &forEach<standardLog10>,
                                             &forEach<standardExp10>, &forEach<standardSqrt>, &standardDecibelsToGain,
                                             &standardGainToDecibels};
    return table;
}
