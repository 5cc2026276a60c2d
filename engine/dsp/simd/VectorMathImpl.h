#pragma once

// The vector maths' code, shared by the per-instruction-set source files (SimdKernels*.cpp).
// Include it only from those: everything here has internal linkage, and each kernel is flattened so
// that it makes no call to an out-of-line inline function that another source file, built for
// another instruction set, might also define.

#include <cstring>

#include <xsimd/xsimd.hpp>

#include "engine/dsp/simd/SimdKernels.h"

namespace VectorMathImpl
{
namespace
{
template <class Arch, class Operation>
[[gnu::always_inline]] inline void forEachBatch(const float* in, float* out, std::size_t n,
                                                Operation operation) noexcept
{
    using Batch = xsimd::batch<float, Arch>;
    constexpr std::size_t width = Batch::size;
    std::size_t i = 0;
    for (; i + width <= n; i += width)
        operation(Batch::load_unaligned(in + i)).store_unaligned(out + i);
    if (i == n)
        return;

    // The tail runs through the same vector code, so an element's result never depends on where it
    // sits in the array. The padding (1) raises no floating-point exception in any kernel.
    alignas(64) float buffer[width];
    for (auto& value : buffer)
        value = 1.0f;
    std::memcpy(buffer, in + i, (n - i) * sizeof(float));
    operation(Batch::load_aligned(buffer)).store_aligned(buffer);
    std::memcpy(out + i, buffer, (n - i) * sizeof(float));
}

template <class Arch> [[gnu::flatten]] void tanhKernel(const float* in, float* out, std::size_t n) noexcept
{
    forEachBatch<Arch>(in, out, n, [](auto x) { return xsimd::tanh(x); });
}

template <class Arch> [[gnu::flatten]] void sqrtKernel(const float* in, float* out, std::size_t n) noexcept
{
    forEachBatch<Arch>(in, out, n, [](auto x) { return xsimd::sqrt(x); });
}

template <class Arch>
[[gnu::flatten]] void decibelsToGainKernel(const float* in, float* out, std::size_t n, float minusInfinityDb) noexcept
{
    using Batch = xsimd::batch<float, Arch>;
    const Batch floor(minusInfinityDb);
    const Batch scale(0.05f);
    const Batch zero(0.0f);
    // Not a number fails the comparison and gives 0.
    forEachBatch<Arch>(in, out, n,
                       [&](Batch decibels)
                       { return xsimd::select(decibels > floor, xsimd::exp10(decibels * scale), zero); });
}

template <class Arch>
[[gnu::flatten]] void gainToDecibelsKernel(const float* in, float* out, std::size_t n, float minusInfinityDb) noexcept
{
    using Batch = xsimd::batch<float, Arch>;
    const Batch floor(minusInfinityDb);
    const Batch twenty(20.0f);
    const Batch zero(0.0f);
    forEachBatch<Arch>(in, out, n,
                       [&](Batch gain)
                       {
                           const Batch decibels = xsimd::log10(gain) * twenty;
                           return xsimd::select(gain > zero, xsimd::select(floor < decibels, decibels, floor), floor);
                       });
}

template <class Arch> constexpr SimdKernels::Maths makeTable() noexcept
{
    return {&tanhKernel<Arch>, &sqrtKernel<Arch>, &decibelsToGainKernel<Arch>, &gainToDecibelsKernel<Arch>};
}
} // namespace
} // namespace VectorMathImpl
