#pragma once

// The signal chain's element-wise stages, shared by the per-instruction-set source files
// (engine/dsp/simd/SimdKernels*.cpp). Include it only from those: everything here has internal
// linkage, and each stage is flattened so that it makes no call to an out-of-line inline function
// that another source file, built for another instruction set, might also define. The stretch's
// arrays never overlap each other or the buffer.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/dsp/SignalChainArithmetic.h"
#include "engine/dsp/SignalChainStretch.h"
#include "engine/dsp/simd/SimdKernels.h"
#include "engine/dsp/simd/VectorMath.h"

namespace SignalChainStages
{
namespace
{
using namespace SignalChainArithmetic;

constexpr float kneeDb = 6.0f;
constexpr float levelOffset = 0.000001f;
constexpr float detectorFloorDb = -96.0f;

// Gain reduction in dB for a level, with a soft knee of kneeDb; slope is 1 - 1 / ratio. Each branch
// is worked out and one chosen, so that the loops calling it run several samples at a time.
[[gnu::always_inline]] inline float softKneeGainReduction(float levelDb, float thresholdDb, float slope)
{
    const float over = levelDb - thresholdDb;
    const float halfKnee = kneeDb / 2.0f;
    const float above = slope * over;
    const float inKnee = (over + halfKnee) * slope * (over + halfKnee) / (2.0f * kneeDb);
    return over <= -halfKnee ? 0.0f : (over >= halfKnee ? above : inKnee);
}

// Keeps the largest finite magnitude of the samples; a sample that is not finite leaves the meter
// alone. Magnitudes that are finite order as their bit patterns do (and 0 is the least of them), so
// the largest is found among integers, which the compiler runs several samples at a time; it is the
// same value a search among the floats would give.
[[gnu::always_inline]] inline void trackPeak(float& blockMaximum, const float* samples, std::size_t count)
{
    constexpr std::uint32_t magnitudeMask = 0x7fffffffu;
    constexpr std::uint32_t largestFinite = 0x7f7fffffu;
    std::uint32_t largest = 0;
    for (std::size_t n = 0; n < count; ++n)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, samples + n, sizeof(bits));
        bits &= magnitudeMask;
        const std::uint32_t finite = 0u - static_cast<std::uint32_t>(bits <= largestFinite); // all ones or 0
        largest = std::max(largest, bits & finite);
    }
    float magnitude = 0.0f;
    std::memcpy(&magnitude, &largest, sizeof(magnitude));
    blockMaximum = std::max(blockMaximum, magnitude);
}

[[gnu::flatten]] void inputStage(SignalChainStretch& stretch, const SignalChainBlock& block, std::size_t slot) noexcept
{
    const auto& c = stretch.controls;
    const auto count = static_cast<std::size_t>(stretch.count);
    const float* __restrict firstK = c.firstK.data();
    const float* __restrict bias = c.bias.data();
    const float* __restrict tanhBias = c.tanhBias.data();
    const float* __restrict firstNormaliser = c.firstNormaliser.data();
    const float* __restrict firstWeight = c.firstWeight.data();
    float* __restrict x = stretch.work[0].data();
    float* __restrict curve = stretch.work[1].data();
    const float inputGain = block.inputGain;
    const float* __restrict input = stretch.buffer[slot];
    float* __restrict dry = stretch.dry[slot].data();
    for (std::size_t n = 0; n < count; ++n)
    {
        dry[n] = usableOrSilence(input[n]);
        x[n] = dry[n] * inputGain;
    }
    trackPeak(stretch.inputMaximum[slot], x, count);

    // First tube stage.
    for (std::size_t n = 0; n < count; ++n)
        curve[n] = firstK[n] * x[n] + bias[n];
    VectorMath::tanh(curve, curve, count);
    float* __restrict first = stretch.firstStage[slot].data();
    for (std::size_t n = 0; n < count; ++n)
    {
        const float shaped = (curve[n] - tanhBias[n]) * firstNormaliser[n];
        first[n] = (shaped - x[n]) * firstWeight[n] + x[n];
    }
}

[[gnu::flatten]] void detectorLevel(SignalChainStretch& stretch, const SignalChainBlock&, std::size_t slot) noexcept
{
    const auto count = static_cast<std::size_t>(stretch.count);
    float* __restrict rms = stretch.rmsLevel[slot].data();
    VectorMath::sqrt(rms, rms, count);
    const float* __restrict peak = stretch.envelopeLevel[slot].data();
    float* __restrict level = stretch.level[slot].data();
    for (std::size_t n = 0; n < count; ++n)
    {
        // A level that is not finite (a detector memory overflowed) reads as 0.
        level[n] = finiteOrZero(peak[n] * 0.42f + rms[n] * 0.58f);
    }
}

// Stereo link and the soft-knee target (the louder channel's level is in work[0]); no sample depends
// on another here.
[[gnu::flatten]] void gainTarget(SignalChainStretch& stretch, const SignalChainBlock& block, std::size_t slot) noexcept
{
    const auto count = static_cast<std::size_t>(stretch.count);
    const float link = block.stereoLinkAmount, thresholdDb = block.thresholdDb, kneeSlope = block.kneeSlope;
    const float* __restrict maxLevel = stretch.work[0].data();
    const float* __restrict level = stretch.level[slot].data();
    float* __restrict target = stretch.target[slot].data();
    for (std::size_t n = 0; n < count; ++n)
        target[n] = (maxLevel[n] - level[n]) * link + level[n] + levelOffset;
    VectorMath::gainToDecibels(target, target, count, detectorFloorDb);
    for (std::size_t n = 0; n < count; ++n)
        target[n] = softKneeGainReduction(target[n], thresholdDb, kneeSlope);
}

[[gnu::flatten]] void colourAmount(SignalChainStretch& stretch, const SignalChainBlock&, std::size_t slot) noexcept
{
    const auto count = static_cast<std::size_t>(stretch.count);
    const float* __restrict reduction = stretch.reduction[slot].data();
    float* __restrict g = stretch.colourAmount[slot].data();
    for (std::size_t n = 0; n < count; ++n)
        g[n] = clamp01(reduction[n] / 18.0f);
}

[[gnu::flatten]] void gainReduction(SignalChainStretch& stretch, const SignalChainBlock&, std::size_t slot) noexcept
{
    // The reduction and, with auto gain, a third of it given back.
    const auto& c = stretch.controls;
    const auto count = static_cast<std::size_t>(stretch.count);
    const float* __restrict reduction = stretch.reduction[slot].data();
    const float* __restrict first = stretch.firstStage[slot].data();
    const float* __restrict autoGain = c.autoGain.data();
    float* __restrict y = stretch.wet[slot].data();
    float* __restrict gain = stretch.work[0].data();
    for (std::size_t n = 0; n < count; ++n)
        gain[n] = -reduction[n];
    VectorMath::decibelsToGain(gain, gain, count);
    for (std::size_t n = 0; n < count; ++n)
        y[n] = first[n] * gain[n];

    if (!c.anyAutoGain)
        return;
    for (std::size_t n = 0; n < count; ++n)
        gain[n] = reduction[n] * 0.33f * autoGain[n];
    VectorMath::decibelsToGain(gain, gain, count);
    for (std::size_t n = 0; n < count; ++n)
    {
        const float madeUp = y[n] * gain[n];
        y[n] = autoGain[n] != 0.0f ? madeUp : y[n]; // fully off, the make-up gain is exactly 1
    }
}

[[gnu::flatten]] void transformer(SignalChainStretch& stretch, const SignalChainBlock&, std::size_t slot) noexcept
{
    const auto& c = stretch.controls;
    const auto count = static_cast<std::size_t>(stretch.count);
    const float* __restrict g = stretch.colourAmount[slot].data();
    const float* __restrict lowpassed = stretch.lowpassed[slot].data();
    const float* __restrict amount = c.transformer.data();
    float* __restrict y = stretch.wet[slot].data();
    float* __restrict curve = stretch.work[1].data();

    // Fully off, a non-zero sample passes as it is (a zero still takes the crossfade's exact sum).
    int zeros = 0;
    for (std::size_t n = 0; n < count; ++n)
        zeros += y[n] == 0.0f ? 1 : 0;
    if (!c.anyTransformer && zeros == 0)
        return;
    for (std::size_t n = 0; n < count; ++n)
        curve[n] = ((g[n] * 0.1f + 0.1f) * lowpassed[n] + y[n]) * (g[n] * 0.6f + 1.0f);
    VectorMath::tanh(curve, curve, count);
    for (std::size_t n = 0; n < count; ++n)
    {
        const float shaped = (curve[n] - y[n]) * (g[n] * 0.18f + 0.1f) + y[n];
        const float t = amount[n];
        const float blended = lerp(y[n], shaped, t);
        const bool passes = (t == 0.0f) & (y[n] != 0.0f);
        y[n] = passes ? y[n] : blended;
    }
}

[[gnu::flatten]] void secondTubeStage(SignalChainStretch& stretch, const SignalChainBlock& block,
                                      std::size_t slot) noexcept
{
    // Driven harder as the gain reduction grows, then brought back to level and compensated.
    const auto& c = stretch.controls;
    const auto count = static_cast<std::size_t>(stretch.count);
    const float* __restrict g = stretch.colourAmount[slot].data();
    const float* __restrict driveScale = c.driveScale.data();
    const float* __restrict bias = c.bias.data();
    const float* __restrict tanhBias = c.tanhBias.data();
    const float* __restrict amount = c.amount.data();
    float* __restrict y = stretch.wet[slot].data();
    float* __restrict pre = stretch.work[0].data();
    float* __restrict k = stretch.work[1].data();
    float* __restrict curve = stretch.work[2].data();
    const float stage2Drive = block.stage2Drive, drive = block.driveAmount, compensation = block.compensationGain;
    for (std::size_t n = 0; n < count; ++n)
    {
        pre[n] = (g[n] * 0.5f + 0.36f) * drive + 1.0f;
        k[n] = tubeSlope(stage2Drive, g[n], driveScale[n]);
    }
    for (std::size_t n = 0; n < count; ++n)
        curve[n] = k[n] * (y[n] * pre[n]) + bias[n];
    VectorMath::tanh(curve, curve, count);
    for (std::size_t n = 0; n < count; ++n)
    {
        const float x = y[n] * pre[n];
        const float shaped = (curve[n] - tanhBias[n]) * tubeNormaliser(k[n]);
        y[n] = ((shaped - x) * tubeWeight(stage2Drive, g[n], amount[n]) + x) / pre[n] * compensation;
    }
}

[[gnu::flatten]] void softClipper(SignalChainStretch& stretch, const SignalChainBlock&, std::size_t slot) noexcept
{
    // Crossfaded in by its switch; fully off, its crossfade adds an exact zero.
    const auto& c = stretch.controls;
    const auto count = static_cast<std::size_t>(stretch.count);
    float* __restrict y = stretch.wet[slot].data();
    if (!c.anySoftClipper)
    {
        for (std::size_t n = 0; n < count; ++n)
            y[n] = y[n] + 0.0f;
        return;
    }
    const float* __restrict amount = c.softClipper.data();
    float* __restrict curve = stretch.work[0].data();
    for (std::size_t n = 0; n < count; ++n)
        curve[n] = y[n] * 1.16f;
    VectorMath::tanh(curve, curve, count);
    for (std::size_t n = 0; n < count; ++n)
    {
        const float k = amount[n];
        const float clipped = (curve[n] * 0.96f - y[n]) * k + y[n];
        y[n] = k == 0.0f ? y[n] + 0.0f : clipped;
    }
}

[[gnu::flatten]] void outputStage(SignalChainStretch& stretch, const SignalChainBlock& block, std::size_t slot) noexcept
{
    const auto count = static_cast<std::size_t>(stretch.count);
    const float* __restrict power = stretch.controls.power.data();
    const float mix = block.mixAmount, outputGain = block.outputGain;
    float* __restrict output = stretch.buffer[slot];
    const float* __restrict blocked = stretch.wet[slot].data();
    const float* __restrict dry = stretch.dry[slot].data();
    for (std::size_t n = 0; n < count; ++n)
    {
        const float mixed = ((blocked[n] - dry[n]) * mix + dry[n]) * outputGain;
        // Fully off leaves the input itself, whatever the chain computed; otherwise nothing that
        // is not finite reaches the output.
        const float out = finiteOrZero((mixed - dry[n]) * power[n] + dry[n]);
        output[n] = power[n] == 0.0f ? output[n] : out;
    }
    trackPeak(stretch.outputMaximum[slot], output, count);
}

constexpr SimdKernels::Stages makeTable() noexcept
{
    return {&inputStage,  &detectorLevel,   &gainTarget,  &colourAmount, &gainReduction,
            &transformer, &secondTubeStage, &softClipper, &outputStage};
}
} // namespace
} // namespace SignalChainStages
