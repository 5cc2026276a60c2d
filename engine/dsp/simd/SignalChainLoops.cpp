#include "engine/dsp/simd/SignalChainLoops.h"

#include "engine/dsp/simd/VectorMath.h"

#include <atomic>

namespace
{
// Whether the processor runs the AVX2 table, found while the module loads so that the audio thread
// never pays for the processor check; and whether a test or benchmark asked for the baseline one.
const bool processorRunsAvx2 = VectorMath::isSupported(VectorMath::Path::avx2Fma);
std::atomic<bool> baselineOnly{false};
} // namespace

const SignalChainLoops& SignalChainLoops::active() noexcept
{
    return processorRunsAvx2 && !baselineOnly.load(std::memory_order_relaxed) ? avx2() : baseline();
}

void SignalChainLoops::useBaseline(bool onlyBaseline) noexcept
{
    baselineOnly.store(onlyBaseline, std::memory_order_relaxed);
}
