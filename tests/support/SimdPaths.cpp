#include "support/SimdPaths.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The standard library's scalar functions, one element at a time, with the decibel conversions
// written exactly as juce::Decibels writes them: the results of a plain scalar loop, bit for bit.
template <float (*function)(float)> void forEach(const float* in, float* out, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = function(in[i]);
}

float standardTanh(float x)
{
    return std::tanh(x);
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

constexpr SimdKernels::Maths standardMaths{&forEach<standardTanh>, &forEach<standardSqrt>, &standardDecibelsToGain,
                                           &standardGainToDecibels};

constexpr std::array<SimdPaths::Maths, 3> allMaths{SimdPaths::Maths::standard, SimdPaths::Maths::baseline,
                                                   SimdPaths::Maths::avx2Fma};

const SimdKernels::Stages& widestStages() noexcept
{
    return SimdKernels::processorRunsAvx2() ? SimdKernels::avx2().stages : SimdKernels::baseline().stages;
}

// Every pairing of a maths path with the baseline or the widest stages, made once and never changed,
// so that a thread may go on with a table while another chooses the next.
const SimdKernels& tableFor(SimdPaths::Maths maths, bool baselineStages) noexcept
{
    static const auto tables = []
    {
        std::array<std::array<SimdKernels, 2>, allMaths.size()> made{};
        for (std::size_t m = 0; m < allMaths.size(); ++m)
        {
            made[m][0] = {SimdPaths::kernelsFor(allMaths[m]), widestStages()};
            made[m][1] = {SimdPaths::kernelsFor(allMaths[m]), SimdKernels::baseline().stages};
        }
        return made;
    }();
    return tables[static_cast<std::size_t>(maths)][baselineStages ? 1 : 0];
}
} // namespace

void SimdKernels::replaceActive(const SimdKernels* replacement) noexcept
{
    inUse.store(replacement != nullptr ? replacement : &processorsChoice(), std::memory_order_relaxed);
}

namespace SimdPaths
{
bool isSupported(Maths maths) noexcept
{
    return maths != Maths::avx2Fma || SimdKernels::processorRunsAvx2();
}

const SimdKernels::Maths& kernelsFor(Maths maths) noexcept
{
    switch (maths)
    {
    case Maths::standard:
        return standardMaths;
    case Maths::avx2Fma:
        return SimdKernels::avx2().maths;
    case Maths::baseline:
        break;
    }
    return SimdKernels::baseline().maths;
}

Maths activeMaths() noexcept
{
    const auto tanh = SimdKernels::active().maths.tanh;
    for (const auto maths : allMaths)
        if (kernelsFor(maths).tanh == tanh)
            return maths;
    return Maths::baseline;
}

bool usesBaselineStages() noexcept
{
    return SimdKernels::active().stages.inputStage == SimdKernels::baseline().stages.inputStage;
}

bool use(Maths maths, bool baselineStages) noexcept
{
    if (!isSupported(maths))
        return false;
    // The processor check's own choice is given back as itself, so that the chain is as it loaded.
    const auto& wanted = tableFor(maths, baselineStages);
    const auto& chosen = SimdKernels::processorRunsAvx2() ? SimdKernels::avx2() : SimdKernels::baseline();
    const bool asChosen =
        wanted.maths.tanh == chosen.maths.tanh && wanted.stages.inputStage == chosen.stages.inputStage;
    SimdKernels::replaceActive(asChosen ? nullptr : &wanted);
    return true;
}
} // namespace SimdPaths
