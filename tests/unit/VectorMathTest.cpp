/*
 * Tests the vector maths kernels (tanh, sqrt and the two decibel conversions) on every SIMD path
 * the processor supports. It checks accuracy in ulps against double-precision references and
 * results on special values against the standard and JUCE functions. It also checks that element
 * results stay the same for any length, alignment and in-place use, and that the VectorMath free
 * functions dispatch to the path chosen or forced through SimdPaths. Function pairs each kernel
 * call with its reference, runnablePaths lists the paths, and sweep and ulpAt supply the inputs
 * and the error scale.
 */
#include "engine/dsp/simd/VectorMath.h"
#include "support/AllocationCounter.h"
#include "support/SimdPaths.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Kernel = std::function<void(const SimdKernels::Maths&, const float*, float*, std::size_t)>;

// Pairs a path with the label printed in failure messages.
struct NamedPath
{
    const char* name;
    SimdPaths::Maths path;
};

// Every path this processor can run; the baseline always, AVX2 + FMA where supported.
std::vector<NamedPath> runnablePaths()
{
    std::vector<NamedPath> paths{{"baseline", SimdPaths::Maths::baseline}};
    if (SimdPaths::isSupported(SimdPaths::Maths::avx2Fma))
        paths.push_back({"avx2Fma", SimdPaths::Maths::avx2Fma});
    return paths;
}

// Kernel adapts each kernel's own signature, fixing the floor of the decibel forms, so every test
// can call all four through one shape.
struct Function
{
    const char* name;
    Kernel kernel;
    std::function<double(float)> reference; // in double, from the float input the kernel sees
};

// At or below this level, the decibelsToGain reference gives 0.
const float minusInfinityDb = -100.0f;
// The least value the gainToDecibels reference gives; zero, negative and very small gains all map
// to it.
const float detectorFloorDb = -96.0f;

std::vector<Function> allFunctions()
{
    return {
        {"tanh", [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.tanh(i, o, n); },
         [](float x) { return std::tanh(static_cast<double>(x)); }},
        {"sqrt", [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.sqrt(i, o, n); },
         [](float x) { return std::sqrt(static_cast<double>(x)); }},
        // The decibel forms round dB x 0.05 to float first, as JUCE's own functions do.
        {"decibelsToGain",
         [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n)
         { k.decibelsToGain(i, o, n, minusInfinityDb); },
         [](float x) { return x > minusInfinityDb ? std::pow(10.0, static_cast<double>(x * 0.05f)) : 0.0; }},
        {"gainToDecibels",
         [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n)
         { k.gainToDecibels(i, o, n, detectorFloorDb); },
         [](float x)
         {
             // For example, x = 1e-6 gives -120 dB, which is raised to -96. When x is 0 or below,
             // the log is skipped, since it would give -infinity or NaN.
             return x > 0.0f ? std::max(20.0 * std::log10(static_cast<double>(x)), double(detectorFloorDb))
                             : double(detectorFloorDb);
         }},
    };
}

// Looks names up in a list built once. An unknown name throws, so a misspelt range name fails the
// test loudly instead of passing.
const Function& functionNamed(const std::string& name)
{
    static const auto functions = allFunctions();
    for (const auto& f : functions)
        if (name == f.name)
            return f;
    throw std::runtime_error("no function " + name);
}

// The spacing of floats at a value; the smallest normal spacing below the normal range.
double ulpAt(double value)
{
    // Worked example: a value of 1.0 gives 2^-23, the gap up to the next float. Values below the
    // smallest normal float use the gap there, so subnormal and zero results are not judged
    // against a vanishing scale. The gap is measured upward, which at a power of two is twice the
    // gap below.
    const float magnitude = std::max(static_cast<float>(std::abs(value)), std::numeric_limits<float>::min());
    return static_cast<double>(std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude);
}

std::vector<float> sweep(double low, double high, bool logSpaced, std::size_t count)
{
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Samples sit at the midpoints of count equal steps, so neither end is ever hit: count 4
        // gives t = 0.125, 0.375, 0.625 and 0.875. Log spacing needs low and high both above 0.
        const double t = (static_cast<double>(i) + 0.5) / static_cast<double>(count);
        x[i] = static_cast<float>(logSpaced ? low * std::pow(high / low, t) : low + (high - low) * t);
    }
    return x;
}

bool sameFloat(float a, float b)
{
    // Any two NaNs match whatever their payload or sign. Otherwise the bits must agree, so 0 and
    // -0 differ.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

//==============================================================================================
// Accuracy over the ranges the signal chain uses (and a wider one each), against double precision,
// on every path this processor can run. Bounds in ulps of the exact result.
TEST(VectorMath, AccuracyAgainstDoublePrecisionOverTheChainsRanges)
{
    struct Range
    {
        const char* function;
        double low, high;
        bool logSpaced;
        double maxUlps;
    };
    const Range ranges[] = {
        {"tanh", -8.0, 8.0, false, 1.5},              // tube stages, transformer, clipper
        {"tanh", -0.01, 0.01, false, 1.0},            // quiet signals: relative accuracy near 0
        {"tanh", -300.0, 300.0, false, 1.5},          // +36 dB input into a hot tube stage
        {"sqrt", 0.0, 64.0, false, 0.5},              // detector mean square, correctly rounded
        {"decibelsToGain", -99.99, 40.0, false, 1.5}, // gain reduction, make-up, compensation
        {"gainToDecibels", 1e-6, 64.0, true, 2.0},    // linked detector level
    };

    for (const auto& path : runnablePaths())
    {
        const auto& kernels = SimdPaths::kernelsFor(path.path);
        for (const auto& range : ranges)
        {
            const auto& function = functionNamed(range.function);
            // 200,000 midpoint samples per range. Each result is compared with the double
            // reference taken from the same float input, so input rounding is not counted as
            // error.
            const auto x = sweep(range.low, range.high, range.logSpaced, 200000);
            std::vector<float> y(x.size());
            function.kernel(kernels, x.data(), y.data(), x.size());

            double worstUlps = 0.0;
            float worstInput = 0.0f;
            for (std::size_t i = 0; i < x.size(); ++i)
            {
                const double exact = function.reference(x[i]);
                // Error in ulps of the exact result; for example, an error of 2^-24 near 1.0 is
                // 0.5 ulp.
                const double ulps = std::abs(static_cast<double>(y[i]) - exact) / ulpAt(exact);
                // Written as a negation so that a NaN ulps value, from a NaN output, also becomes
                // the worst and fails the bound.
                if (!(ulps <= worstUlps))
                {
                    worstUlps = ulps;
                    worstInput = x[i];
                }
            }
            EXPECT_LE(worstUlps, range.maxUlps) << path.name << " " << range.function << " on [" << range.low << ", "
                                                << range.high << "], worst at x = " << worstInput;
        }
    }
}

// NaN, infinities, zeros and overflow give what the standard functions give (JUCE's for the decibel
// forms). Results of the standard function below the normal range may come out as 0.
TEST(VectorMath, SpecialValuesMatchTheStandardFunctions)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    const std::vector<float> inputs{nan,   -nan,  inf,    -inf,   0.0f,    -0.0f,   denormal, -denormal, 1.0f,
                                    -1.0f, 20.0f, -20.0f, 1e30f,  -1e30f,  88.0f,   89.0f,    -87.0f,    -104.0f,
                                    38.0f, 39.0f, -37.0f, -46.0f, -100.0f, -99.99f, -100.01f, 3.4e38f,   1e-30f};

    struct Standard
    {
        const char* function;
        std::function<float(float)> value;
    };
    const Standard standards[] = {
        {"tanh", [](float x) { return std::tanh(x); }},
        {"sqrt", [](float x) { return std::sqrt(x); }},
        {"decibelsToGain", [](float x) { return juce::Decibels::decibelsToGain(x, minusInfinityDb); }},
        {"gainToDecibels", [](float x) { return juce::Decibels::gainToDecibels(x, detectorFloorDb); }},
    };

    for (const auto& path : runnablePaths())
    {
        const auto& kernels = SimdPaths::kernelsFor(path.path);
        for (const auto& standard : standards)
        {
            std::vector<float> y(inputs.size());
            functionNamed(standard.function).kernel(kernels, inputs.data(), y.data(), inputs.size());
            for (std::size_t i = 0; i < inputs.size(); ++i)
            {
                const float expected = standard.value(inputs[i]);
                // Results that must match exactly: NaN, infinities, zeros and ±1, where tanh
                // saturates. sameFloat then also checks the sign of zero.
                const bool exactKind =
                    std::isnan(expected) || std::isinf(expected) || expected == 0.0f || std::abs(expected) == 1.0f;
                // Standard results in the subnormal range may come out as 0 from the kernels;
                // otherwise they must be within 2 ulps.
                const bool belowNormal = expected != 0.0f && std::abs(expected) < std::numeric_limits<float>::min();
                const auto where = ::testing::Message() << path.name << " " << standard.function << "(" << inputs[i]
                                                        << ") = " << y[i] << ", expected " << expected;
                if (exactKind)
                    EXPECT_TRUE(sameFloat(y[i], expected)) << where;
                else if (belowNormal)
                    EXPECT_TRUE(y[i] == 0.0f || std::abs(y[i] - expected) <= 2.0f * ulpAt(expected)) << where;
                else
                    EXPECT_LE(std::abs(static_cast<double>(y[i]) - expected), 3.0 * ulpAt(expected)) << where;
            }
        }
    }
}

// Any length, any alignment, in place or not: every element gets exactly the result it gets on its
// own, and nothing outside the n output elements is written.
TEST(VectorMath, EveryLengthAndOffsetGivesTheSameElementResults)
{
    const auto functions = allFunctions();
    // Fills every output slot. It must survive at out[0] and out[n + 1], one slot either side of
    // the n written elements, or the kernel wrote outside its range.
    const float guard = -12345.0f;
    std::vector<float> source(300);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.37) * 3.0 + 0.5); // both signs

    for (const auto& path : runnablePaths())
    {
        const auto& kernels = SimdPaths::kernelsFor(path.path);
        for (const auto& function : functions)
        {
            std::vector<float> alone(source.size());
            for (std::size_t i = 0; i < source.size(); ++i)
                function.kernel(kernels, &source[i], &alone[i], 1);

            // Offsets 0 to 7 move the start of the input off its usual alignment, and the lengths
            // sit around powers of two. The largest case, offset 7 with n = 291, reads up to
            // element 297 of 300.
            for (std::size_t offset = 0; offset < 8; ++offset)
                for (std::size_t n :
                     {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4), std::size_t(5),
                      std::size_t(7), std::size_t(8), std::size_t(9), std::size_t(15), std::size_t(16), std::size_t(17),
                      std::size_t(31), std::size_t(33), std::size_t(64), std::size_t(255), std::size_t(291)})
                {
                    std::vector<float> out(source.size() + 2, guard);
                    // The output is shifted by one float from the input, so input and output
                    // alignments differ as well.
                    function.kernel(kernels, source.data() + offset, out.data() + 1, n);
                    // A copy of the same slice, run below with input and output as the same
                    // pointer.
                    std::vector<float> inPlace(source.begin() + static_cast<long>(offset),
                                               source.begin() + static_cast<long>(offset + n));
                    function.kernel(kernels, inPlace.data(), inPlace.data(), n);

                    const auto where = ::testing::Message()
                                       << path.name << " " << function.name << " n " << n << " offset " << offset;
                    EXPECT_EQ(out[0], guard) << where;
                    EXPECT_EQ(out[n + 1], guard) << where;
                    for (std::size_t i = 0; i < n; ++i)
                    {
                        // ASSERT ends the test at the first mismatch, so one bad case does not
                        // print hundreds of failures.
                        ASSERT_TRUE(sameFloat(out[i + 1], alone[offset + i])) << where << " element " << i;
                        ASSERT_TRUE(sameFloat(inPlace[i], alone[offset + i])) << where << " in place, element " << i;
                    }
                }
        }
    }

    // Nothing to do needs no arrays.
    VectorMath::tanh(nullptr, nullptr, 0);
    VectorMath::gainToDecibels(nullptr, nullptr, 0);
}

// The free functions run the table the processor check chose, and the two paths agree closely.
TEST(VectorMath, DispatchUsesTheChosenPathAndThePathsAgree)
{
    EXPECT_TRUE(SimdPaths::isSupported(SimdPaths::Maths::baseline));
    // The active table must be the AVX2 one exactly when the processor check reports AVX2, and the
    // baseline otherwise.
    EXPECT_EQ(&SimdKernels::active(),
              SimdKernels::processorRunsAvx2() ? &SimdKernels::avx2() : &SimdKernels::baseline());
    EXPECT_EQ(SimdPaths::activeMaths(), SimdPaths::isSupported(SimdPaths::Maths::avx2Fma) ? SimdPaths::Maths::avx2Fma
                                                                                          : SimdPaths::Maths::baseline);
    if (!SimdPaths::isSupported(SimdPaths::Maths::avx2Fma))
        GTEST_LOG_(INFO) << "This processor runs the baseline path only.";

    const auto x = sweep(-6.0, 6.0, false, 4099);
    std::vector<float> viaDispatch(x.size());
    std::vector<float> viaPath(x.size());
    std::vector<float> viaBaseline(x.size());
    // The same table the dispatch should use, so both outputs must match bit for bit.
    const auto& active = SimdPaths::kernelsFor(SimdPaths::activeMaths());

    VectorMath::tanh(x.data(), viaDispatch.data(), x.size());
    active.tanh(x.data(), viaPath.data(), x.size());
    EXPECT_EQ(std::memcmp(viaDispatch.data(), viaPath.data(), x.size() * sizeof(float)), 0);

    // With a floor of -3 dB, the part of the -6 to 6 dB sweep at or below it gives 0 from both
    // calls.
    VectorMath::decibelsToGain(x.data(), viaDispatch.data(), x.size(), -3.0f);
    active.decibelsToGain(x.data(), viaPath.data(), x.size(), -3.0f);
    EXPECT_EQ(std::memcmp(viaDispatch.data(), viaPath.data(), x.size() * sizeof(float)), 0);

    // Gains from -120 to +120 dB (10^-6 to 10^6).
    std::vector<float> decibels(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        decibels[i] = x[i] * 20.0f;
    // Over this wider range, the active path is compared with the baseline path. The two need not
    // agree bit for bit, only within 2 ulps.
    VectorMath::decibelsToGain(decibels.data(), viaDispatch.data(), x.size(), -200.0f);
    SimdPaths::kernelsFor(SimdPaths::Maths::baseline)
        .decibelsToGain(decibels.data(), viaBaseline.data(), x.size(), -200.0f);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_LE(std::abs(viaDispatch[i] - viaBaseline[i]), 2.0 * ulpAt(viaBaseline[i])) << "dB = " << decibels[i];
}

// Tests and benchmarks can make every caller use the baseline path, and go back.
TEST(VectorMath, UsePathSwitchesEveryCaller)
{
    // Saved so the test ends with the best path active again and later tests are unaffected.
    const auto best = SimdPaths::activeMaths();
    const bool baselineStages = SimdPaths::usesBaselineStages();
    const auto x = sweep(-6.0, 6.0, false, 1001);
    std::vector<float> viaDispatch(x.size());
    std::vector<float> viaBaseline(x.size());
    SimdPaths::kernelsFor(SimdPaths::Maths::baseline).tanh(x.data(), viaBaseline.data(), x.size());

    // The second argument passes on the current stage setting, so only the maths path changes.
    ASSERT_TRUE(SimdPaths::use(SimdPaths::Maths::baseline, baselineStages));
    EXPECT_EQ(SimdPaths::activeMaths(), SimdPaths::Maths::baseline);
    VectorMath::tanh(x.data(), viaDispatch.data(), x.size());
    EXPECT_EQ(std::memcmp(viaDispatch.data(), viaBaseline.data(), x.size() * sizeof(float)), 0);

    // use reports whether the switch happened, so it returns false for AVX2 + FMA on a processor
    // without it.
    EXPECT_EQ(SimdPaths::use(SimdPaths::Maths::avx2Fma, baselineStages),
              SimdPaths::isSupported(SimdPaths::Maths::avx2Fma));
    EXPECT_TRUE(SimdPaths::use(best, baselineStages));
    EXPECT_EQ(SimdPaths::activeMaths(), best);
}

// The decibel forms honour the floor they are given, as JUCE's do.
TEST(VectorMath, DecibelFormsHonourTheirFloor)
{
    // Levels either side of the -60 floor. -60 itself, -60.001 and -200 all give 0, since JUCE's
    // form gives 0 unless the level is above the floor.
    const std::vector<float> decibels{-60.0f, -59.999f, -60.001f, -200.0f, 0.0f};
    std::vector<float> gains(decibels.size());
    VectorMath::decibelsToGain(decibels.data(), gains.data(), decibels.size(), -60.0f);
    for (std::size_t i = 0; i < decibels.size(); ++i)
        EXPECT_FLOAT_EQ(gains[i], juce::Decibels::decibelsToGain(decibels[i], -60.0f)) << decibels[i];

    const std::vector<float> levels{1e-6f, 1e-3f, 1.0e-2f, -1.0f, 2.0f};
    std::vector<float> levelDb(levels.size());
    // A gain of 1e-6 (-120 dB) and a gain of -1 both come out at the -50 floor.
    VectorMath::gainToDecibels(levels.data(), levelDb.data(), levels.size(), -50.0f);
    for (std::size_t i = 0; i < levels.size(); ++i)
        EXPECT_FLOAT_EQ(levelDb[i], juce::Decibels::gainToDecibels(levels[i], -50.0f)) << levels[i];
}

TEST(VectorMath, CallsAllocateNothing)
{
    std::vector<float> x(1000, 0.25f);
    // Made after x so that the vector's own allocation comes before it.
    AllocationCounter counter;
    VectorMath::tanh(x.data(), x.data(), x.size());
    VectorMath::sqrt(x.data(), x.data(), x.size());
    VectorMath::decibelsToGain(x.data(), x.data(), x.size());
    VectorMath::gainToDecibels(x.data(), x.data(), 3);
    EXPECT_EQ(counter.count(), 0);
}
