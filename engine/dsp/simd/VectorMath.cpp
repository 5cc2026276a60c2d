/*
 * Forwards each array function, with its arguments unchanged, to the maths table of
 * SimdKernels::active(). Every call uses the instruction set the module chose at load, or the
 * table that replaceActive set for tests.
 */
#include "engine/dsp/simd/VectorMath.h"

#include "engine/dsp/simd/SimdKernels.h"

namespace VectorMath
{
void tanh(const float* in, float* out, std::size_t n) noexcept
{
    SimdKernels::active().maths.tanh(in, out, n);
}

void sqrt(const float* in, float* out, std::size_t n) noexcept
{
    SimdKernels::active().maths.sqrt(in, out, n);
}

void decibelsToGain(const float* decibels, float* gains, std::size_t n, float minusInfinityDb) noexcept
{
    SimdKernels::active().maths.decibelsToGain(decibels, gains, n, minusInfinityDb);
}

void gainToDecibels(const float* gains, float* decibels, std::size_t n, float minusInfinityDb) noexcept
{
    SimdKernels::active().maths.gainToDecibels(gains, decibels, n, minusInfinityDb);
}
} // namespace VectorMath
