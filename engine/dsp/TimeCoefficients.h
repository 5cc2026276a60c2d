#pragma once

// One-pole smoothing coefficients, exp(-1 / samples), worked out with the chain's own arithmetic: a
// polynomial in SSE2 double precision that every x86-64 build evaluates operation for operation
// alike, so a coefficient has the same bits whatever the operating system, compiler runtime or
// instruction set (no call to the C library's exp, whose results differ between runtimes). Two
// coefficients at a time, one per lane, so that the two channels of a recursion share one vector.
//
// Internal linkage, as in SignalChainArithmetic.h; built with the baseline flags only.

#include <emmintrin.h>

namespace TimeCoefficients
{
namespace
{
// exp(t - 0.5) = e^-0.5 x exp(t): the Taylor coefficients of exp around -0.5, up to degree 12. Over
// the whole interval [-1, 0] the series is exact to about 2e-14, far below the float result's rounding.
constexpr double expAtMinusHalf = 0.60653065971263342360;
constexpr double taylor(int degree)
{
    double c = expAtMinusHalf;
    for (int i = 2; i <= degree; ++i)
        c /= i;
    return c;
}

[[gnu::always_inline]] inline __m128d linear(double c0, double c1, __m128d t)
{
    return _mm_add_pd(_mm_set1_pd(c0), _mm_mul_pd(_mm_set1_pd(c1), t));
}

// exp(x) in the two lower lanes of x, for x in [-1, 0] (arguments beyond are taken as the nearer
// end), rounded once to float. Lanes 2 and 3 of the result are 0.
[[gnu::always_inline]] inline __m128 expOfUnitInterval(__m128 x)
{
    const __m128d clamped = _mm_min_pd(_mm_max_pd(_mm_cvtps_pd(x), _mm_set1_pd(-1.0)), _mm_setzero_pd());
    const __m128d t = _mm_add_pd(clamped, _mm_set1_pd(0.5));
    const __m128d t2 = _mm_mul_pd(t, t);
    const __m128d t4 = _mm_mul_pd(t2, t2);
    const __m128d t8 = _mm_mul_pd(t4, t4);
    // Estrin's scheme: short dependency chains, since the recursions wait for the result.
    const __m128d q0 = _mm_add_pd(linear(taylor(0), taylor(1), t), _mm_mul_pd(linear(taylor(2), taylor(3), t), t2));
    const __m128d q1 = _mm_add_pd(linear(taylor(4), taylor(5), t), _mm_mul_pd(linear(taylor(6), taylor(7), t), t2));
    const __m128d q2 = _mm_add_pd(linear(taylor(8), taylor(9), t), _mm_mul_pd(linear(taylor(10), taylor(11), t), t2));
    const __m128d r0 = _mm_add_pd(q0, _mm_mul_pd(q1, t4));
    const __m128d r1 = _mm_add_pd(q2, _mm_mul_pd(_mm_set1_pd(taylor(12)), t4));
    return _mm_cvtpd_ps(_mm_add_pd(r0, _mm_mul_pd(r1, t8)));
}

// The coefficient for a time of `samples` samples in each of the two lower lanes: exp(-1 / samples),
// never shorter than one sample (a time that is not a number gives the one-sample coefficient).
[[gnu::always_inline]] inline __m128 forSamples(__m128 samples)
{
    // max(1, samples) keeps a sample count that is not a number out: the second operand wins then.
    const __m128 atLeastOne = _mm_max_ps(samples, _mm_set1_ps(1.0f));
    return expOfUnitInterval(_mm_div_ps(_mm_set1_ps(-1.0f), atLeastOne));
}

// The coefficient for a time in milliseconds at a sample rate, for each of the two lower lanes of
// milliseconds.
[[gnu::always_inline]] inline __m128 forMilliseconds(float sampleRate, __m128 milliseconds)
{
    const __m128 samples = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(sampleRate), milliseconds), _mm_set1_ps(0.001f));
    return forSamples(samples);
}

// One coefficient: exp(-1 / max(rate x ms / 1000, 1)).
[[gnu::always_inline]] inline float forMilliseconds(double sampleRate, float milliseconds)
{
    return _mm_cvtss_f32(forMilliseconds(static_cast<float>(sampleRate), _mm_set1_ps(milliseconds)));
}
} // namespace
} // namespace TimeCoefficients
