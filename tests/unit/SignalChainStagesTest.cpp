/*
 * Checks that the chain's AVX2 element-wise stages give exactly the same output samples and peak
 * meters as the baseline stages. render builds a fresh processor for one case, prepares it at 48
 * kHz and runs it over uneven block lengths. Part-way through it swaps in the case's second
 * settings and returns the output with both meter slots. Each case runs under every maths path
 * twice, once as is and once inside ScopedBaselineStages, and the two runs are compared with
 * memcmp.
 */
#include "support/ChainTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace chaintest;

namespace
{
// Makes the chain use its baseline stages while it exists, then the widest ones again.
class ScopedBaselineStages
{
public:
    // Passes the active maths path back unchanged and only flips the stage choice. The destructor
    // runs on any scope exit, including an early return from a failed ASSERT, so later cases get
    // the widest stages again.
    ScopedBaselineStages() { SimdPaths::use(SimdPaths::activeMaths(), true); }
    ~ScopedBaselineStages() { SimdPaths::use(SimdPaths::activeMaths(), false); }
    // Copying is deleted so that only one object restores the stages.
    ScopedBaselineStages(const ScopedBaselineStages&) = delete;
    ScopedBaselineStages& operator=(const ScopedBaselineStages&) = delete;
};

struct StagesCase
{
    const char* name;
    int numMain;
    int numSidechain;
    ChainSettings first;
    ChainSettings then; // from a third of the way through, so that every switch also ramps
};

// Every switch on, driven hard and mixed with the dry signal.
ChainSettings everySwitchOnHard()
{
    return with(everySwitchOn(), [](auto& s)
                { s.input = 12.0f, s.threshold = -34.0f, s.ratio = 8.0f, s.tubeDrive = 100.0f, s.mix = 85.0f; });
}

struct Rendered
{
    Channels output;
    std::array<float, 2> inputPeak{};
    std::array<float, 2> outputPeak{};
};

Rendered render(const StagesCase& c, const Channels& programmeIn, const Channels& key)
{
    constexpr double rate = 48000.0;
    K27CompressorAudioProcessor processor;
    EXPECT_TRUE(setLayout(processor, c.numMain, c.numSidechain));
    apply(processor, c.first);
    processor.prepareToPlay(rate, 512);
    Rendered r;
    // Only the first numMain programme channels and the first numSidechain key channels are used,
    // so a mono case processes channel 0 alone.
    r.output.assign(programmeIn.begin(), programmeIn.begin() + c.numMain);
    const Channels sidechain(key.begin(), key.begin() + c.numSidechain);
    // With 48000 samples the switch window starts at 16000.
    const int switchAt = static_cast<int>(programmeIn[0].size() / 3);
    process(processor, r.output, sidechain, {512, 1, 333, 128, 4096, 97},
            [&](int, int start)
            {
                // The window is as wide as the longest block (4096), so at least one block start
                // falls inside it. A second start inside it only reapplies the same settings.
                if (start >= switchAt && start < switchAt + 4096)
                    apply(processor, c.then);
            });
    // Both slots are read even on a mono bus, so the second slot must match too.
    for (int slot = 0; slot < 2; ++slot)
    {
        r.inputPeak[static_cast<size_t>(slot)] = processor.getInputPeak(slot);
        r.outputPeak[static_cast<size_t>(slot)] = processor.getOutputPeak(slot);
    }
    return r;
}
} // namespace

// The chain's element-wise stages built for AVX2 give the bits of the baseline build: on full-scale
// programme with every maths path, mono and stereo, with and without a sidechain, with switches
// ramping and blocks of every kind of length.
TEST(SignalChainStages, Avx2StagesGiveTheBaselineBits)
{
    if (!SimdPaths::isSupported(SimdPaths::Maths::avx2Fma))
        GTEST_SKIP() << "This processor runs the baseline stages only.";
    // If the baseline stages were already active, both renders would take the same path and the
    // comparison would prove nothing.
    ASSERT_FALSE(SimdPaths::usesBaselineStages());

    const ChainSettings defaults;
    ChainSettings externalKey;
    externalKey.threshold = -30.0f;
    externalKey.externalSidechain = 1.0f;
    ChainSettings everyOther = everySwitchOnHard();
    everyOther.sidechainOn = 0.0f, everyOther.softClipper = 0.0f, everyOther.tubeCharacter = 1.0f;
    everyOther.power = 0.0f;
    const StagesCase cases[] = {
        {"defaults, stereo", 2, 0, defaults, defaults},
        {"every switch on, stereo sidechain", 2, 2, everySwitchOnHard(), everySwitchOnHard()},
        {"defaults, mono", 1, 0, defaults, defaults},
        {"external key, mono main with stereo sidechain", 1, 2, externalKey, externalKey},
        {"every switch on, stereo main with mono sidechain", 2, 1, everySwitchOnHard(), everySwitchOnHard()},
        {"switches toggled and power off", 2, 2, defaults, everyOther},
        {"switched on from defaults, mono", 1, 1, defaults, everySwitchOnHard()},
    };
    constexpr int length = 48000;
    const Channels programmeIn{programme(length, 48000.0, 1, 1.0f), programme(length, 48000.0, 2, 1.0f)};
    const Channels key{programme(length, 48000.0, 5, 1.0f), programme(length, 48000.0, 6, 0.7f)};

    for (const auto& [pathName, path] : mathsPaths())
    {
        const ScopedMathsPath usingPath(path);
        ASSERT_TRUE(usingPath.isActive());
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << pathName << " maths");
            const auto wide = render(c, programmeIn, key);
            // The lambda keeps ScopedBaselineStages alive for this render only, so the next case's
            // wide render is back on AVX2.
            const auto baseline = [&]
            {
                const ScopedBaselineStages usingBaseline;
                return render(c, programmeIn, key);
            }();
            for (size_t ch = 0; ch < wide.output.size(); ++ch)
            {
                // A chain that passed its input through untouched would make the equality check
                // below pass trivially.
                EXPECT_NE(std::memcmp(wide.output[ch].data(), programmeIn[ch].data(), length * sizeof(float)), 0)
                    << "the chain must change channel " << ch;
                EXPECT_EQ(std::memcmp(wide.output[ch].data(), baseline.output[ch].data(), length * sizeof(float)), 0)
                    << "channel " << ch << " differs between the AVX2 and the baseline stages";
            }
            // Peaks must match exactly as well, not just to a tolerance.
            EXPECT_EQ(wide.inputPeak, baseline.inputPeak);
            EXPECT_EQ(wide.outputPeak, baseline.outputPeak);
        }
    }
}
