#include "engine/dsp/simd/SimdKernels.h"

#include <atomic>

#include <cpuid.h>

namespace
{
bool osSavesAvxState() noexcept
{
    // XGETBV(0): the operating system saves the SSE (bit 1) and AVX (bit 2) registers on a switch.
    unsigned int low = 0;
    unsigned int high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 0x6u) == 0x6u;
}
} // namespace

std::atomic<const SimdKernels*> SimdKernels::inUse{nullptr};

bool SimdKernels::processorRunsAvx2() noexcept
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    const bool fma = (ecx & bit_FMA) != 0;
    const bool osxsave = (ecx & bit_OSXSAVE) != 0;
    const bool avx = (ecx & bit_AVX) != 0;
    if (!(fma && osxsave && avx) || !osSavesAvxState())
        return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (ebx & bit_AVX2) != 0;
}

const SimdKernels& SimdKernels::active() noexcept
{
    const SimdKernels* kernels = inUse.load(std::memory_order_relaxed);
    if (kernels == nullptr)
    {
        kernels = &processorsChoice();
        inUse.store(kernels, std::memory_order_relaxed);
    }
    return *kernels;
}

const SimdKernels& SimdKernels::processorsChoice() noexcept
{
    return processorRunsAvx2() ? avx2() : baseline();
}

namespace
{
// Choose while the module loads, so that the audio thread never pays for the processor check.
[[maybe_unused]] const bool chosenAtLoad = (SimdKernels::active(), true);
} // namespace
