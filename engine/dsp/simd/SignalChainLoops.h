#pragma once

#include <cstddef>

struct SignalChainBlock;
struct SignalChainStretch;

// The signal chain's stages that work sample by sample with no sample depending on another, for one
// channel (slot) of a stretch. They are built twice, for the baseline instruction set and for AVX2,
// from the same source: plain IEEE arithmetic with no contraction, so both give the same bits and
// only the width of the vectors differs. The table for AVX2 lives in a source file of its own,
// compiled for AVX2 only; nothing here is inline, so no code built for AVX2 can reach a caller on
// the baseline path.
struct SignalChainLoops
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

    // Baseline x86-64: runs on every processor.
    static const SignalChainLoops& baseline() noexcept;
    // AVX2: only where the processor passes VectorMath's check for its AVX2 + FMA path. The choice is
    // independent of the maths path in use (VectorMath::usePath): the results are the same.
    static const SignalChainLoops& avx2() noexcept;
    // The widest table this processor runs, unless useBaseline chose the baseline one.
    static const SignalChainLoops& active() noexcept;
    // For tests and benchmarks: whether the chain uses the baseline table from now on, in every thread.
    static void useBaseline(bool baselineOnly) noexcept;
};
