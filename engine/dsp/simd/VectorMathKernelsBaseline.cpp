// Built with the project's baseline flags (SSE2).
#include "engine/dsp/simd/VectorMathKernelsImpl.h"

const VectorMathKernels& VectorMathKernels::baseline() noexcept
{
    static constexpr VectorMathKernels table = VectorMathKernelsImpl::makeTable<xsimd::sse2>();
    return table;
}
