// Built with -mavx2 -mfma (see cmake/K27SimdKernels.cmake); called only after the processor check.
// The vector maths use fused multiply-add where xsimd calls for it. The stages do not: the build never
// contracts a multiply and an add into one (-ffp-contract=off), so they give the bits of the baseline
// build, eight samples at a time.
#include "engine/dsp/SignalChainStages.h"
#include "engine/dsp/simd/VectorMathImpl.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "This file must be compiled with -mavx2 -mfma"
#endif

const SimdKernels& SimdKernels::avx2() noexcept
{
    static constexpr SimdKernels table{VectorMathImpl::makeTable<xsimd::fma3<xsimd::avx2>>(),
                                       SignalChainStages::makeTable()};
    return table;
}
