#pragma once

// Small helpers of the signal chain's arithmetic, shared by its source files. Everything here has
// internal linkage, so that the copy in code built for AVX2 is never picked for baseline code.

#include <cmath>
#include <limits>

namespace SignalChainArithmetic
{
namespace
{
// No real signal reaches +120 dBFS: a sample beyond it is a fault upstream (a stray value, a broken
// plug-in before this one), and taken as signal it would hold the gain reduction down for seconds.
// Well within this the detector can square the sample after the largest input gain.
constexpr float largestUsableSample = 1.0e6f;

// A sample that is not finite, or beyond what a real signal reaches, counts as silence.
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

// A tube stage's curve, tanh(k x + bias): its slope k, the weight it is mixed in with and the
// normaliser that brings it back to level. Slope and weight grow with the drive (limited to 0..1.65)
// and the colour amount (how far the gain reduction drives the colour stages, 0 to 1), scaled by the
// tube character's drive scale and amount.
[[gnu::always_inline]] inline float tubeSlope(float drive, float colourAmount, float driveScale)
{
    return (colourAmount * 1.2f + 2.3f) * limit(0.0f, 1.65f, drive) * driveScale + 1.0f;
}

[[gnu::always_inline]] inline float tubeWeight(float drive, float colourAmount, float amount)
{
    return limit(0.0f, 0.9f, ((limit(0.0f, 1.65f, drive) * 0.92f + 0.4f) + colourAmount * 0.22f) * amount);
}

[[gnu::always_inline]] inline float tubeNormaliser(float slope)
{
    return 1.0f / ((slope - 1.0f) * 0.14f + 1.0f);
}

// The three together, for a stage whose curve holds for a whole stretch.
struct TubeCurve
{
    float k = 1.0f;
    float weight = 0.0f;
    float normaliser = 1.0f;
};

[[gnu::always_inline]] inline TubeCurve tubeCurve(float drive, float colourAmount, float driveScale, float amount)
{
    TubeCurve curve;
    curve.k = tubeSlope(drive, colourAmount, driveScale);
    curve.weight = tubeWeight(drive, colourAmount, amount);
    curve.normaliser = tubeNormaliser(curve.k);
    return curve;
}
} // namespace
} // namespace SignalChainArithmetic
