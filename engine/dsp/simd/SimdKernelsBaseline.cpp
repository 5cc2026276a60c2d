// Built with the project's baseline flags (SSE2).
#include "engine/dsp/SignalChainStages.h"
#include "engine/dsp/simd/VectorMathImpl.h"

const SimdKernels& SimdKernels::baseline() noexcept
{
    static constexpr SimdKernels table{VectorMathImpl::makeTable<xsimd::sse2>(), SignalChainStages::makeTable()};
    return table;
}
