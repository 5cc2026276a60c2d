// Built with -mavx2 -mfma (see CMakeLists.txt); called only after a processor check.
#include "engine/dsp/simd/VectorMathKernelsImpl.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "This file must be compiled with -mavx2 -mfma"
#endif

const VectorMathKernels& VectorMathKernels::avx2Fma() noexcept
{
    static constexpr VectorMathKernels table = VectorMathKernelsImpl::makeTable<xsimd::fma3<xsimd::avx2>>();
    return table;
}
