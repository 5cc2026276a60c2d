#include "engine/dsp/TimeCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
float expOfUnitInterval(float x)
{
    return _mm_cvtss_f32(TimeCoefficients::expOfUnitInterval(_mm_set1_ps(x)));
}

float coefficientForSamples(float samples)
{
    return _mm_cvtss_f32(TimeCoefficients::forSamples(_mm_set1_ps(samples)));
}
} // namespace

// The chain's own exponential over its whole domain (every 61st float of [-1, 0), both ends): the
// correctly rounded float of exp in double precision, to within a millionth of an ulp of rounding
// half-way, and the same in both lanes.
TEST(TimeCoefficients, ExponentialIsCorrectlyRoundedOverTheUnitInterval)
{
    constexpr std::uint32_t minusOne = 0xbf800000u, smallestNegative = 0x80000001u, step = 61u;
    int checked = 0;
    auto check = [&checked](std::uint32_t bits)
    {
        float x = 0.0f;
        std::memcpy(&x, &bits, sizeof(x));
        const double exact = std::exp(static_cast<double>(x));
        const float result = expOfUnitInterval(x);
        const double ulp = std::nextafter(static_cast<float>(exact), 2.0f) - static_cast<float>(exact);
        EXPECT_LE(std::abs(result - exact), 0.500001 * ulp) << "exp(" << x << ")";
        const __m128 pair = TimeCoefficients::expOfUnitInterval(_mm_setr_ps(-0.5f, x, 0.0f, 0.0f));
        EXPECT_EQ(_mm_cvtss_f32(_mm_shuffle_ps(pair, pair, 1)), result);
        ++checked;
        return !testing::Test::HasFailure();
    };
    for (std::uint32_t bits = smallestNegative; bits < minusOne; bits += step)
        if (!check(bits))
            return;
    check(minusOne);
    EXPECT_GT(checked, 17000000);
}

// The ends and what lies beyond them: -0 and 0 give exactly 1, -1 gives e^-1; a time shorter than one
// sample (or not a number) gives the one-sample coefficient, an infinite time exactly 1.
TEST(TimeCoefficients, EndsAndTimesOutsideTheRange)
{
    const float oneSample = static_cast<float>(std::exp(-1.0));
    struct Case
    {
        const char* name;
        float samples;
        float expected;
    };
    const Case cases[] = {
        {"one sample", 1.0f, oneSample},
        {"half a sample", 0.5f, oneSample},
        {"zero samples", 0.0f, oneSample},
        {"negative", -3.0f, oneSample},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), oneSample},
        {"infinite", std::numeric_limits<float>::infinity(), 1.0f},
        {"largest float", std::numeric_limits<float>::max(), 1.0f},
        {"a second at 48 kHz", 48000.0f, static_cast<float>(std::exp(-1.0 / 48000.0))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(coefficientForSamples(c.samples), c.expected) << c.name;
    EXPECT_EQ(expOfUnitInterval(-0.0f), 1.0f);
    EXPECT_EQ(expOfUnitInterval(0.0f), 1.0f);
    EXPECT_EQ(expOfUnitInterval(-1.0f), oneSample);
    EXPECT_EQ(TimeCoefficients::forMilliseconds(48000.0, 10.0f), static_cast<float>(std::exp(-1.0 / 480.0)));
}
