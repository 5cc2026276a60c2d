#include "engine/dsp/simd/VectorMath.h"

#include <atomic>

#include <cpuid.h>

namespace VectorMath
{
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

bool processorHasAvx2Fma() noexcept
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

// Chosen on first use; a relaxed atomic (constant-initialised) so that whichever thread calls first
// may choose, without a lock and whatever the order of static initialisation.
std::atomic<const VectorMathKernels*> chosen{nullptr};

const VectorMathKernels& active() noexcept
{
    const VectorMathKernels* kernels = chosen.load(std::memory_order_relaxed);
    if (kernels == nullptr)
    {
        kernels = &kernelsFor(isSupported(Path::avx2Fma) ? Path::avx2Fma : Path::baseline);
        chosen.store(kernels, std::memory_order_relaxed);
    }
    return *kernels;
}

// Choose while the module loads, so that the audio thread never pays for the processor check.
[[maybe_unused]] const bool chosenAtLoad = (active(), true);
} // namespace

bool isSupported(Path path) noexcept
{
    if (path != Path::avx2Fma)
        return true;
    return processorHasAvx2Fma();
}

Path activePath() noexcept
{
    const auto* kernels = &active();
    if (kernels == &VectorMathKernels::avx2Fma())
        return Path::avx2Fma;
    return kernels == &VectorMathKernels::standard() ? Path::standard : Path::baseline;
}

bool usePath(Path path) noexcept
{
    if (!isSupported(path))
        return false;
    chosen.store(&kernelsFor(path), std::memory_order_relaxed);
    return true;
}

const VectorMathKernels& kernelsFor(Path path) noexcept
{
    switch (path)
    {
    case Path::avx2Fma:
        return VectorMathKernels::avx2Fma();
    case Path::standard:
        return VectorMathKernels::standard();
    case Path::baseline:
        break;
    }
    return VectorMathKernels::baseline();
}

void tanh(const float* in, float* out, std::size_t n) noexcept
{
    active().tanh(in, out, n);
}

void exp(const float* in, float* out, std::size_t n) noexcept
{
    active().exp(in, out, n);
}

void log10(const float* in, float* out, std::size_t n) noexcept
{
    active().log10(in, out, n);
}

void exp10(const float* in, float* out, std::size_t n) noexcept
{
    active().exp10(in, out, n);
}

void sqrt(const float* in, float* out, std::size_t n) noexcept
{
    active().sqrt(in, out, n);
}

void decibelsToGain(const float* decibels, float* gains, std::size_t n, float minusInfinityDb) noexcept
{
    active().decibelsToGain(decibels, gains, n, minusInfinityDb);
}

void gainToDecibels(const float* gains, float* decibels, std::size_t n, float minusInfinityDb) noexcept
{
    active().gainToDecibels(gains, decibels, n, minusInfinityDb);
}
} // namespace VectorMath
