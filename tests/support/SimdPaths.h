#pragma once

#include "engine/dsp/simd/SimdKernels.h"

// Test hooks on the chain's per-instruction-set code: which vector maths the chain uses (the standard
// library's functions element by element, or a vector build) and which build of its stages, so that
// the builds can be compared bit for bit and against a scalar transcription of the chain.
namespace SimdPaths
{
enum class Maths
{
    standard, // the standard library's functions one element at a time: the arithmetic of a plain scalar
              // loop, bit for bit (the reference the vector builds are compared with)
    baseline, // SSE2, every x86-64 processor
    avx2Fma   // AVX2 with fused multiply-add
};

// Whether this processor (and its operating system) can run a maths path.
bool isSupported(Maths maths) noexcept;

// The functions of one maths path, to compare the paths against each other. Calling a path that
// isSupported says no to is undefined behaviour (an illegal instruction).
const SimdKernels::Maths& kernelsFor(Maths maths) noexcept;

// The maths the chain uses now, and whether it runs the baseline build of its stages.
Maths activeMaths() noexcept;
bool usesBaselineStages() noexcept;

// Makes the chain use a maths path and, with baselineStages, the baseline build of its stages (else
// the widest build this processor runs), from now on, in every thread. Returns false, and changes
// nothing, when this processor cannot run the maths path.
bool use(Maths maths, bool baselineStages) noexcept;
} // namespace SimdPaths
