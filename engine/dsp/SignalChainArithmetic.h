#pragma once

// Small helpers of the signal chain's arithmetic, shared by its source files. Everything here has
// internal linkage, so that the copy in code built for AVX2 is never picked for baseline code.

#include <cmath>
#include <limits>

namespace SignalChainArithmetic
{
namespace
{
// Beyond this magnitude (360 dB over full scale) the detector could no longer square a sample.
constexpr float largestUsableSample = 1.0e18f;

// A sample that is not finite, or too large for the detector, counts as silence.
[[gnu::always_inline]] inline float usableOrSilence(float x)
{
    return std::abs(x) <= largestUsableSample ? x : 0.0f;
}

// x itself when finite, else 0.
[[gnu::always_inline]] inline float finiteOrZero(float x)
{
    return std::abs(x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}

[[gnu::always_inline]] inline float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

[[gnu::always_inline]] inline float clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

[[gnu::always_inline]] inline float limit(float lower, float upper, float x)
{
    return x < lower ? lower : (upper < x ? upper : x);
}
} // namespace
} // namespace SignalChainArithmetic
