#pragma once

#include <atomic>
#include <cstddef>

struct SignalChainBlock;
struct SignalChainStretch;

// One instruction set's build of the signal chain's element-wise code: the vector maths and the
// stages that work sample by sample with no sample depending on another. Both are built from the
// same source for every instruction set; each table lives in a source file of its own, compiled for
// its instruction set only. Nothing here is inline, so no code built for AVX2 can reach a caller on
// the baseline path.
//
// The chain uses one table, chosen by a check of the processor as the module loads: AVX2 where the
// processor and the operating system support AVX2 and FMA, else the baseline.
struct SimdKernels
{
    // Transcendental functions over arrays of floats (what each gives: VectorMath.h, which calls the
    // table in use).
    struct Maths
    {
        using Unary = void (*)(const float* in, float* out, std::size_t n) noexcept;
        using Decibels = void (*)(const float* in, float* out, std::size_t n, float minusInfinityDb) noexcept;

        Unary tanh;
        Unary sqrt;
        Decibels decibelsToGain;
        Decibels gainToDecibels;
    };

    // The chain's element-wise stages, for one channel (slot) of a stretch, in signal order. Plain IEEE
    // arithmetic that the compiler never contracts, so every build gives the same bits; only the width
    // of the vectors differs. The stages call the vector maths through VectorMath.
    struct Stages
    {
        using Stage = void (*)(SignalChainStretch& stretch, const SignalChainBlock& block, std::size_t slot) noexcept;

        Stage inputStage;      // input gain, the dry copy, the input meter and the first tube stage
        Stage detectorLevel;   // peak and RMS detector into one level
        Stage gainTarget;      // stereo link and the soft knee's gain reduction
        Stage colourAmount;    // how far the gain reduction drives the colour stages
        Stage gainReduction;   // the gain reduction and the auto gain, applied
        Stage transformer;     // the transformer's saturation
        Stage secondTubeStage; // the second tube stage
        Stage softClipper;     // the soft clipper
        Stage outputStage;     // mix, output gain, power crossfade and the output meter (after the DC blocker)
    };

    Maths maths;
    Stages stages;

    // SSE2: runs on every x86-64 processor.
    static const SimdKernels& baseline() noexcept;
    // AVX2, the vector maths with fused multiply-add: only where processorRunsAvx2 says so.
    static const SimdKernels& avx2() noexcept;

    // Whether this processor and its operating system run the AVX2 table (AVX2 and FMA).
    static bool processorRunsAvx2() noexcept;
    // The table the chain uses.
    static const SimdKernels& active() noexcept;
    // For tests and benchmarks: makes the chain use another table from now on, in every thread;
    // nullptr goes back to the processor check's choice. The table must outlive its use, and the
    // processor must run its code. Defined with the test hooks (tests/support/SimdPaths.cpp), which
    // the tests and tools link and the plug-in does not.
    static void replaceActive(const SimdKernels* replacement) noexcept;

private:
    static const SimdKernels& processorsChoice() noexcept;

    // The table in use, chosen on first use: a relaxed atomic (constant-initialised) so that whichever
    // thread calls first may choose, without a lock and whatever the order of static initialisation.
    static std::atomic<const SimdKernels*> inUse;
};
