#include "support/ChainTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace chaintest;

namespace
{
// Runs the processor and both references over the same blocks with the same settings.
struct ComparisonCase
{
    const char* name;
    double sampleRate;
    int numMain;
    int numSidechain;
    ChainSettings first;
    ChainSettings then; // applied from block switchBlock on
    int switchBlock;
};

// Every switch on, driven hard.
ChainSettings heavy()
{
    return with(everySwitchOn(), [](auto& s) { s.input = 12.0f, s.ratio = 8.0f, s.tubeDrive = 100.0f; });
}

struct RunResult
{
    Channels output;
    std::array<float, 2> inputPeak{};
    std::array<float, 2> outputPeak{};
};

template <typename T> std::vector<std::vector<T>> slice(const std::vector<std::vector<T>>& x, int start, int size)
{
    std::vector<std::vector<T>> out;
    for (const auto& ch : x)
        out.emplace_back(ch.begin() + start, ch.begin() + start + size);
    return out;
}
} // namespace

// The engine against a plain double-precision transcription of the chain (to a small tolerance) and
// against the same transcription in single precision, over mono and stereo main buses with and
// without a sidechain, with a change of settings part-way through. With the standard functions the
// engine repeats the single-precision transcription bit for bit; with vector maths it stays within
// 1e-5 of it at full scale.
TEST(SignalChain, MatchesTheReferenceArithmetic)
{
    const ChainSettings defaults;
    const ComparisonCase cases[] = {
        {"defaults, stereo", 48000.0, 2, 0, defaults, defaults, 0},
        {"defaults, mono, 44.1 kHz", 44100.0, 1, 0, defaults, defaults, 0},
        {"heavy, stereo with stereo sidechain", 48000.0, 2, 2, heavy(), heavy(), 0},
        {"heavy, mono with stereo sidechain", 48000.0, 1, 2, heavy(), heavy(), 0},
        {"heavy, stereo with mono sidechain", 44100.0, 2, 1, heavy(), heavy(), 0},
        {"heavy, mono with mono sidechain", 96000.0, 1, 1, heavy(), heavy(), 0},
        {"external sidechain switched on", 48000.0, 2, 2, with(defaults, [](auto& s) { s.threshold = -30.0f; }),
         with(defaults, [](auto& s) { s.threshold = -30.0f, s.externalSidechain = 1.0f; }), 20},
        {"external sidechain switched off, mono", 48000.0, 1, 2, heavy(),
         with(heavy(), [](auto& s) { s.externalSidechain = 0.0f; }), 20},
        {"every switch toggled", 48000.0, 2, 2, defaults,
         with(heavy(), [](auto& s) { s.sidechainOn = 0.0f, s.softClipper = 0.0f, s.tubeCharacter = 0.0f; }), 25},
        {"power switched off", 44100.0, 2, 0, defaults, with(defaults, [](auto& s) { s.power = 0.0f; }), 20},
        {"power switched on", 48000.0, 2, 0, with(defaults, [](auto& s) { s.power = 0.0f; }), defaults, 20},
        {"unlinked, extremes", 48000.0, 2, 0,
         with(defaults,
              [](auto& s)
              {
                  s.stereoLink = 0.0f, s.attack = 0.5f, s.release = 2000.0f, s.ratio = 50.0f, s.threshold = -40.0f,
                  s.autoRelease = 1.0f, s.sidechainHPF = 500.0f, s.input = 36.0f, s.output = -24.0f;
              }),
         with(defaults,
              [](auto& s)
              {
                  s.stereoLink = 40.0f, s.attack = 100.0f, s.release = 30.0f, s.ratio = 1.0f, s.mix = 35.0f,
                  s.tubeDrive = 0.0f, s.sidechainHPF = 20.0f, s.output = 24.0f;
              }),
         30},
        {"30 Hz: switches and character jump", 30.0, 2, 2, defaults,
         with(heavy(), [](auto& s) { s.tubeCharacter = 0.0f, s.softClipper = 0.0f; }), 10},
        {"8 kHz, mono: time constants of a few samples", 8000.0, 1, 0, defaults, heavy(), 10},
        {"defaults, stereo, 88.2 kHz", 88200.0, 2, 0, defaults, defaults, 0},
        {"heavy, stereo with stereo sidechain, 176.4 kHz", 176400.0, 2, 2, heavy(), heavy(), 0},
        {"every switch toggled, 192 kHz", 192000.0, 2, 2, defaults,
         with(heavy(), [](auto& s) { s.autoRelease = 0.0f, s.tubeCharacter = 1.0f; }), 25},
        {"half mix, auto gain only", 48000.0, 2, 0,
         with(defaults, [](auto& s) { s.mix = 50.0f, s.autoGain = 1.0f, s.softClipper = 0.0f; }),
         with(defaults, [](auto& s) { s.mix = 0.0f, s.transformer = 1.0f; }), 40},
    };
    const std::vector<int> blockSizes{512, 1, 333, 2048, 64};
    constexpr int numBlocks = 60;

    for (const auto& [pathName, path] : mathsPaths())
    {
        const ScopedMathsPath usingPath(path);
        ASSERT_TRUE(usingPath.isActive());
        const bool standard = path == SimdPaths::Maths::standard;
        double largestVectorDifference = 0.0;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << pathName << " maths");
            K27CompressorAudioProcessor processor;
            ASSERT_TRUE(setLayout(processor, c.numMain, c.numSidechain));
            apply(processor, c.first);
            processor.prepareToPlay(c.sampleRate, 512);

            ReferenceChain<double> exact(c.sampleRate, readBack(processor));
            ReferenceChain<float> single(c.sampleRate, readBack(processor));

            int total = 0;
            for (int b = 0; b < numBlocks; ++b)
                total += blockSizes[static_cast<size_t>(b) % blockSizes.size()];
            Channels main, sidechain;
            const double signalRate = std::max(c.sampleRate, 8000.0);
            for (int ch = 0; ch < c.numMain; ++ch)
                main.push_back(programme(total, signalRate, static_cast<std::uint32_t>(ch + 1), 0.9f));
            for (int ch = 0; ch < c.numSidechain; ++ch)
                sidechain.push_back(programme(total, signalRate, static_cast<std::uint32_t>(ch + 7), 0.7f));
            const auto input = main;

            auto exactOut = convert<double>(main);
            auto singleOut = main;
            const auto exactSidechain = convert<double>(sidechain);

            process(processor, main, sidechain, blockSizes,
                    [&](int block, int start)
                    {
                        if (block == c.switchBlock && block > 0)
                            apply(processor, c.then);
                        const auto settings = readBack(processor);
                        const int size =
                            std::min(blockSizes[static_cast<size_t>(block) % blockSizes.size()], total - start);

                        auto exactBlock = slice(exactOut, start, size);
                        exact.processBlock(settings, exactBlock, slice(exactSidechain, start, size));
                        auto singleBlock = slice(singleOut, start, size);
                        {
                            const juce::ScopedNoDenormals noDenormals;
                            single.processBlock(settings, singleBlock, slice(sidechain, start, size));
                        }
                        for (size_t ch = 0; ch < exactBlock.size(); ++ch)
                        {
                            std::copy(exactBlock[ch].begin(), exactBlock[ch].end(), exactOut[ch].begin() + start);
                            std::copy(singleBlock[ch].begin(), singleBlock[ch].end(), singleOut[ch].begin() + start);
                        }
                    });

            double largestDifference = 0.0, fromSingle = 0.0;
            bool changed = false;
            for (size_t ch = 0; ch < main.size(); ++ch)
            {
                if (standard)
                {
                    EXPECT_EQ(std::memcmp(main[ch].data(), singleOut[ch].data(), main[ch].size() * sizeof(float)), 0)
                        << "channel " << ch << " differs from the single-precision transcription";
                }
                for (size_t n = 0; n < main[ch].size(); ++n)
                {
                    largestDifference = std::max(largestDifference, std::abs(main[ch][n] - exactOut[ch][n]));
                    fromSingle = std::max(fromSingle, std::abs(static_cast<double>(main[ch][n]) - singleOut[ch][n]));
                    changed = changed || main[ch][n] != input[ch][n];
                }
            }
            EXPECT_LT(largestDifference, 1e-4);
            EXPECT_LT(fromSingle, 1e-5);
            EXPECT_TRUE(changed);
            largestVectorDifference = std::max(largestVectorDifference, fromSingle);

            for (int slot = 0; slot < 2; ++slot)
            {
                const auto s = static_cast<size_t>(slot);
                if (standard)
                {
                    EXPECT_EQ(processor.getInputPeak(slot), single.inputPeak[s]);
                    EXPECT_EQ(processor.getOutputPeak(slot), single.outputPeak[s]);
                }
                EXPECT_NEAR(processor.getInputPeak(slot), single.inputPeak[s], 1e-6 * (1.0 + single.inputPeak[s]));
                EXPECT_NEAR(processor.getOutputPeak(slot), single.outputPeak[s], 1e-5);
                EXPECT_NEAR(processor.getInputPeak(slot), exact.inputPeak[s], 1e-5 * (1.0 + exact.inputPeak[s]));
                EXPECT_NEAR(processor.getOutputPeak(slot), exact.outputPeak[s], 2e-4);
            }
        }
        std::printf("%s maths: largest difference from the single-precision transcription %.3g\n", pathName,
                    largestVectorDifference);
    }
}

// The power switch crossfades linearly over floor(rate x 0.02) samples; fully off writes the input
// itself and fully on writes exactly what a processor that was never switched writes.
TEST(SignalChain, PowerCrossfadesOverTwentyMilliseconds)
{
    struct RateCase
    {
        double rate;
        int steps; // the ramp's length in samples
    };
    for (const auto [rate, steps] : {RateCase{44100.0, 882}, RateCase{48000.0, 960}})
    {
        for (const bool switchingOn : {false, true})
        {
            SCOPED_TRACE(testing::Message() << rate << (switchingOn ? " Hz, on" : " Hz, off"));

            ChainSettings settings;
            settings.input = 12.0f;
            K27CompressorAudioProcessor switching, steady;
            apply(switching, with(settings, [&](auto& s) { s.power = switchingOn ? 0.0f : 1.0f; }));
            apply(steady, settings);
            switching.prepareToPlay(rate, 512);
            steady.prepareToPlay(rate, 512);

            constexpr int settle = 256, length = 3000;
            Channels input{programme(settle + length, rate, 3, 0.1f), programme(settle + length, rate, 4, 0.1f)};
            Channels a = input, b = input;
            process(switching, a, {}, {settle, length},
                    [&](int block, int)
                    {
                        if (block == 1)
                            setRaw(switching, ParamIDs::power, switchingOn ? 1.0f : 0.0f);
                    });
            process(steady, b, {}, {settle, length});

            int ratiosChecked = 0;
            for (size_t ch = 0; ch < 2; ++ch)
            {
                for (int n = 0; n < settle; ++n)
                {
                    const auto i = static_cast<size_t>(n);
                    const float expected = switchingOn ? input[ch][i] : b[ch][i];
                    ASSERT_EQ(std::memcmp(&a[ch][i], &expected, sizeof(float)), 0) << "before the switch, n " << n;
                }
                for (int n = 0; n < length; ++n)
                {
                    const auto i = static_cast<size_t>(settle + n);
                    const double fraction = std::min(1.0, (n + 1.0) / steps);
                    const double power = switchingOn ? fraction : 1.0 - fraction;
                    if (n >= steps - 1)
                    {
                        const float expected = switchingOn ? b[ch][i] : input[ch][i];
                        ASSERT_EQ(std::memcmp(&a[ch][i], &expected, sizeof(float)), 0) << "after the ramp, n " << n;
                        continue;
                    }
                    ASSERT_NE(a[ch][i], input[ch][i]) << "the ramp ended early, n " << n;
                    const double wetMinusDry = static_cast<double>(b[ch][i]) - input[ch][i];
                    if (std::abs(wetMinusDry) < 1e-3)
                        continue;
                    EXPECT_NEAR((static_cast<double>(a[ch][i]) - input[ch][i]) / wetMinusDry, power, 1e-3) << "n " << n;
                    ++ratiosChecked;
                }
            }
            EXPECT_GT(ratiosChecked, steps);
        }
    }
}

// A switch ramps over floor(rate x 0.02) samples and the tube character over floor(rate x 0.03).
// Observed through the DC blocker: with a constant input and no gain reduction, the chain before the
// blocker is memoryless, so once the ramp has ended the output decays by exactly the blocker's
// coefficient from sample to sample, and while it ramps it does not.
TEST(SignalChain, SwitchAndCharacterRampLengths)
{
    struct RampCase
    {
        double rate;
        const char* id;
        float from;
        float to;
        int steps; // the ramp's length in samples
    };
    const RampCase cases[] = {
        {44100.0, ParamIDs::tubeCharacter, 1.0f, 3.0f, 1323}, {48000.0, ParamIDs::tubeCharacter, 0.0f, 3.0f, 1440},
        {44100.0, ParamIDs::softClipper, 1.0f, 0.0f, 882},    {48000.0, ParamIDs::softClipper, 0.0f, 1.0f, 960},
        {48000.0, ParamIDs::tubeCharacter, 3.0f, 0.0f, 1440}, {44100.0, ParamIDs::tubeCharacter, 2.0f, 0.0f, 1323},
        {88200.0, ParamIDs::softClipper, 0.0f, 1.0f, 1764},   {96000.0, ParamIDs::tubeCharacter, 3.0f, 1.0f, 2880},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.rate);

        K27CompressorAudioProcessor processor;
        ChainSettings settings;
        settings.ratio = 1.0f; // no gain reduction, so nothing before the blocker remembers anything
        settings.input = 36.0f;
        apply(processor, settings);
        setRaw(processor, c.id, c.from);
        processor.prepareToPlay(c.rate, 512);

        constexpr int settle = 4096, length = 4000;
        Channels main(2, std::vector<float>(settle + length, 0.01f));
        process(processor, main, {}, {settle, length},
                [&](int block, int)
                {
                    if (block == 1)
                        setRaw(processor, c.id, c.to);
                });

        const double rc = 1.0 / (2.0 * 3.141592653589793 * 7.0);
        const double alpha = rc / (rc + 1.0 / c.rate);
        std::vector<double> deviation(length);
        double largest = 0.0;
        for (int n = 0; n < length; ++n)
        {
            const auto i = static_cast<size_t>(settle + n);
            deviation[static_cast<size_t>(n)] = std::abs(main[0][i] - alpha * main[0][i - 1]);
            largest = std::max(largest, deviation[static_cast<size_t>(n)]);
        }
        int lastChanging = -1;
        for (int n = 0; n < length; ++n)
            if (deviation[static_cast<size_t>(n)] > largest * 0.1)
                lastChanging = n;
        EXPECT_EQ(lastChanging, c.steps - 1);
    }
}

// With the external sidechain on, a DC sidechain sets a known detector level; the steady gain
// reduction must follow the 6 dB soft knee. Measured as the gain of a small tone through a chain
// whose colour stages are as close to linear as the controls allow.
TEST(SignalChain, SoftKneeStaticGainReductionFromADcSidechain)
{
    struct KneeCase
    {
        float ratio;
        double overshootDb;
    };
    const KneeCase cases[] = {{4.0f, -10.0}, {4.0f, -3.0}, {4.0f, -1.5}, {4.0f, 0.0},   {4.0f, 1.5},  {4.0f, 3.0},
                              {4.0f, 6.0},   {4.0f, 20.0}, {10.0f, 0.0}, {10.0f, 12.0}, {1.0f, 12.0}, {50.0f, 30.0}};
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", overshoot " << c.overshootDb << " dB");
        K27CompressorAudioProcessor processor;
        ASSERT_TRUE(setLayout(processor, 2, 2));
        ChainSettings settings;
        settings.threshold = -30.0f;
        settings.ratio = c.ratio;
        settings.tubeDrive = 0.0f;
        settings.tubeCharacter = 0.0f;
        settings.softClipper = 0.0f;
        settings.sidechainOn = 0.0f; // the DC must reach the detector
        settings.externalSidechain = 1.0f;
        apply(processor, settings);
        processor.prepareToPlay(rate, 512);
        const auto raw = readBack(processor);

        const double detectorDb = raw.threshold + c.overshootDb;
        const auto dc = static_cast<float>(std::pow(10.0, detectorDb / 20.0) - 1e-6);
        const double levelDb = 20.0 * std::log10(static_cast<double>(dc) + 1e-6);
        const double expected = ReferenceChain<double>::softKnee(levelDb, raw.threshold, raw.ratio);

        const int length = static_cast<int>(rate * 1.5);
        Channels main{sine(length, rate, 1000.0, 0.01f), sine(length, rate, 1000.0, 0.01f)};
        const Channels sidechain(2, std::vector<float>(static_cast<size_t>(length), dc));
        const auto input = main[0];
        process(processor, main, sidechain, {512});

        const auto from = static_cast<size_t>(length - 4800), to = static_cast<size_t>(length);
        const double measuredDb = 20.0 * std::log10(rms(main[0], from, to) / rms(input, from, to));
        EXPECT_NEAR(-measuredDb, expected, 0.01);
        EXPECT_NEAR(rms(main[1], from, to), rms(main[0], from, to), 1e-9);
    }

    // The knee's own figures at ratio 4.
    EXPECT_NEAR(ReferenceChain<double>::softKnee(-30.0, -30.0, 4.0), 0.5625, 1e-12);
    EXPECT_NEAR(ReferenceChain<double>::softKnee(-27.0, -30.0, 4.0), 2.25, 1e-12);
    EXPECT_EQ(ReferenceChain<double>::softKnee(-33.0, -30.0, 4.0), 0.0);
}

// With the external sidechain on, the detector listens to the sidechain only: a silent or absent
// sidechain lets the gain reduction release completely, so the output converges to that of a
// processor that never compresses; a loud sidechain compresses a quiet main signal.
TEST(SignalChain, ExternalSidechainDrivesTheDetector)
{
    constexpr double rate = 48000.0;
    constexpr int length = 144000;
    const auto from = static_cast<size_t>(length - 4800);
    Channels loud{programme(length, rate, 1, 0.9f), programme(length, rate, 2, 0.9f)};

    K27CompressorAudioProcessor neverCompresses;
    apply(neverCompresses, with(ChainSettings{}, [](auto& s) { s.ratio = 1.0f; }));
    neverCompresses.prepareToPlay(rate, 512);
    Channels reference = loud;
    process(neverCompresses, reference, {}, {512});

    for (const int sidechainChannels : {0, 1, 2})
    {
        SCOPED_TRACE(testing::Message() << sidechainChannels << " silent sidechain channels");
        K27CompressorAudioProcessor processor;
        ASSERT_TRUE(setLayout(processor, 2, sidechainChannels));
        apply(processor, ChainSettings{});
        processor.prepareToPlay(rate, 512);
        Channels main = loud;
        const Channels silence(static_cast<size_t>(sidechainChannels), std::vector<float>(length, 0.0f));
        process(processor, main, silence, {512},
                [&](int block, int)
                {
                    if (block == 20)
                        setRaw(processor, ParamIDs::externalSidechain, 1.0f);
                });
        // Compressed before the switch, released after it.
        EXPECT_LT(rms(main[0], 5000, 10000), 0.9 * rms(reference[0], 5000, 10000));
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t n = from; n < main[ch].size(); ++n)
                ASSERT_NEAR(main[ch][n], reference[ch][n], 1e-4) << "channel " << ch << ", sample " << n;
    }

    // A quiet tone stays below the threshold on its own; a loud sidechain pulls it down.
    K27CompressorAudioProcessor keyed, unkeyed;
    for (auto* p : {&keyed, &unkeyed})
    {
        ASSERT_TRUE(setLayout(*p, 2, 2));
        apply(*p, with(ChainSettings{}, [&](auto& s) { s.externalSidechain = p == &keyed ? 1.0f : 0.0f; }));
        p->prepareToPlay(rate, 512);
    }
    Channels quiet{sine(length, rate, 440.0, 0.02f), sine(length, rate, 440.0, 0.02f)};
    Channels quietKeyed = quiet;
    process(keyed, quietKeyed, loud, {512});
    process(unkeyed, quiet, loud, {512});
    const double reductionDb = 20.0 * std::log10(rms(quietKeyed[0], from, length) / rms(quiet[0], from, length));
    EXPECT_LT(reductionDb, -6.0);
}

// The meters: the input peak is the largest magnitude after the input gain, the output peak the
// largest magnitude written, per block; between blocks they fall by 0.88 per block (a block of zero
// samples included); prepareToPlay leaves them alone; a mono bus lets the second meter fall to zero.
TEST(SignalChain, PeakLevels)
{
    constexpr double rate = 48000.0;
    K27CompressorAudioProcessor processor;
    auto settings = ChainSettings{};
    settings.input = 6.0f;
    apply(processor, settings);
    processor.prepareToPlay(rate, 512);
    const double inputGain = std::pow(10.0, readBack(processor).input / 20.0);

    Channels block{programme(300, rate, 1, 0.4f), std::vector<float>(300, 0.0f)};
    block[1][100] = -0.5f;
    const auto input = block;
    process(processor, block, {}, {300});

    auto largest = [](const std::vector<float>& x)
    {
        double m = 0.0;
        for (float v : x)
            m = std::max(m, std::abs(static_cast<double>(v)));
        return m;
    };
    EXPECT_NEAR(processor.getInputPeak(0), largest(input[0]) * inputGain, 1e-6);
    EXPECT_NEAR(processor.getInputPeak(1), 0.5 * inputGain, 1e-6);
    EXPECT_EQ(processor.getOutputPeak(0), largest(block[0]));
    EXPECT_EQ(processor.getOutputPeak(1), largest(block[1]));

    // A zero-sample block: one step of decay.
    std::array<double, 4> before{processor.getInputPeak(0), processor.getInputPeak(1), processor.getOutputPeak(0),
                                 processor.getOutputPeak(1)};
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    processor.processBlock(empty, midi);
    EXPECT_NEAR(processor.getInputPeak(0), before[0] * 0.88, 1e-6);
    EXPECT_NEAR(processor.getInputPeak(1), before[1] * 0.88, 1e-6);
    EXPECT_NEAR(processor.getOutputPeak(0), before[2] * 0.88, 1e-6);
    EXPECT_NEAR(processor.getOutputPeak(1), before[3] * 0.88, 1e-6);

    // Silence in: the input meters fall; the output meters hold the larger of the fall and the block.
    before = {processor.getInputPeak(0), processor.getInputPeak(1), processor.getOutputPeak(0),
              processor.getOutputPeak(1)};
    Channels silence(2, std::vector<float>(64, 0.0f));
    process(processor, silence, {}, {64});
    EXPECT_NEAR(processor.getInputPeak(0), before[0] * 0.88, 1e-6);
    EXPECT_NEAR(processor.getInputPeak(1), before[1] * 0.88, 1e-6);
    EXPECT_NEAR(processor.getOutputPeak(0), std::max(before[2] * 0.88, largest(silence[0])), 1e-6);
    EXPECT_NEAR(processor.getOutputPeak(1), std::max(before[3] * 0.88, largest(silence[1])), 1e-6);

    // Mono from here on: preparing keeps the meters, and the second slot only falls.
    before = {processor.getInputPeak(0), processor.getInputPeak(1), processor.getOutputPeak(0),
              processor.getOutputPeak(1)};
    ASSERT_TRUE(setLayout(processor, 1, 0));
    processor.prepareToPlay(rate, 512);
    EXPECT_EQ(processor.getInputPeak(1), static_cast<float>(before[1]));
    EXPECT_EQ(processor.getOutputPeak(0), static_cast<float>(before[2]));
    Channels mono{programme(128, rate, 2, 0.1f)};
    for (int b = 1; b <= 3; ++b)
    {
        process(processor, mono, {}, {128});
        EXPECT_NEAR(processor.getInputPeak(1), before[1] * std::pow(0.88, b), 1e-6);
        EXPECT_NEAR(processor.getOutputPeak(1), before[3] * std::pow(0.88, b), 1e-6);
    }
    EXPECT_GT(processor.getInputPeak(0), 0.0f);
}

// A mono main bus with a stereo sidechain detects, per sample, the sidechain channel of larger
// magnitude, and channel 0 when both are as large. Channel 1 here is the negated channel 0 at every
// other sample (a tie) and half as loud in between, so the detector must hear channel 0 throughout:
// the output is the same, bit for bit, as with channel 0 alone as a mono sidechain.
TEST(SignalChain, MonoMainBusTakesSidechainChannelZeroOnEqualMagnitudes)
{
    constexpr double rate = 48000.0;
    constexpr int length = 24000;
    const auto key = sine(length, rate, 60.0, 0.8f);
    std::vector<float> other(key.size());
    for (size_t n = 0; n < key.size(); ++n)
        other[n] = n % 2 == 0 ? -key[n] : 0.5f * key[n];

    std::vector<Channels> outputs;
    for (const auto& sidechain : {Channels{key, other}, Channels{key}})
    {
        K27CompressorAudioProcessor processor;
        ASSERT_TRUE(setLayout(processor, 1, static_cast<int>(sidechain.size())));
        apply(processor, with(ChainSettings{}, [](auto& s) { s.externalSidechain = 1.0f, s.threshold = -30.0f; }));
        processor.prepareToPlay(rate, 512);
        Channels main{programme(length, rate, 1, 0.3f)};
        const auto input = main;
        process(processor, main, sidechain, {512});
        EXPECT_LT(rms(main[0], 4800, length), 0.8 * rms(input[0], 4800, length)) << "the key must compress";
        outputs.push_back(main);
    }
    EXPECT_EQ(std::memcmp(outputs[0][0].data(), outputs[1][0].data(), sizeof(float) * length), 0);
}

// The gain reduction releases all the way to its target at every rate, even with the longest
// release, where each step is far below a single-precision float's resolution of the reduction.
// A DC sidechain holds the detector at a steady level; a low threshold first asks for a deep
// reduction, then a higher one for less. After 40 s the reduction measured on a small tone must
// equal the soft knee's figure for the higher threshold.
TEST(SignalChain, GainReductionReleasesToItsTarget)
{
    struct ReleaseCase
    {
        double rate;
        float releaseMs;
        bool autoRelease;
    };
    const ReleaseCase cases[] = {{48000.0, 2000.0f, false},
                                 {192000.0, 2000.0f, false},
                                 {192000.0, 2000.0f, true},
                                 {96000.0, 1000.0f, false},
                                 {44100.0, 240.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, release " << c.releaseMs << " ms"
                                        << (c.autoRelease ? ", auto release" : ""));
        K27CompressorAudioProcessor processor;
        ASSERT_TRUE(setLayout(processor, 1, 1));
        ChainSettings settings;
        settings.threshold = -40.0f;
        settings.ratio = 10.0f;
        settings.release = c.releaseMs;
        settings.autoRelease = c.autoRelease ? 1.0f : 0.0f;
        settings.tubeDrive = 0.0f;
        settings.tubeCharacter = 0.0f;
        settings.softClipper = 0.0f;
        settings.sidechainOn = 0.0f; // the DC must reach the detector
        settings.externalSidechain = 1.0f;
        apply(processor, settings);
        processor.prepareToPlay(c.rate, 512);

        const auto dc = static_cast<float>(std::pow(10.0, -2.0 / 20.0) - 1e-6);
        const double levelDb = 20.0 * std::log10(static_cast<double>(dc) + 1e-6);
        const int hold = static_cast<int>(c.rate * 2.0), length = hold + static_cast<int>(c.rate * 40.0);
        Channels main{sine(length, c.rate, 1000.0, 0.01f)};
        const auto input = main[0];
        const Channels sidechain{std::vector<float>(static_cast<size_t>(length), dc)};
        process(processor, main, sidechain, {4096},
                [&](int, int start)
                {
                    if (start >= hold)
                        setRaw(processor, ParamIDs::threshold, -30.0f);
                });
        const auto raw = readBack(processor);
        ASSERT_NEAR(raw.threshold, -30.0f, 1e-4f);
        const double expected = ReferenceChain<double>::softKnee(levelDb, raw.threshold, raw.ratio);

        const auto to = static_cast<size_t>(length), from = to - static_cast<size_t>(c.rate * 0.1);
        const double measuredDb = -20.0 * std::log10(rms(main[0], from, to) / rms(input, from, to));
        EXPECT_NEAR(measuredDb, expected, 0.01);
    }
}

// Vector maths against the standard functions: on full-scale programme the output stays within 1e-5
// of what the standard functions give, sample by sample, in every setting; the static gain of a
// steady compressed tone moves by less than 0.001 dB.
TEST(SignalChain, VectorMathsStayWithTheStandardFunctions)
{
    struct MathsCase
    {
        const char* name;
        ChainSettings settings;
        int numSidechain;
    };
    const auto everything = with(everySwitchOn(), [](auto& s)
                                 { s.threshold = -34.0f, s.ratio = 8.0f, s.tubeDrive = 80.0f, s.mix = 85.0f; });
    const MathsCase cases[] = {
        {"defaults", ChainSettings{}, 0},
        {"every switch on, stereo sidechain", everything, 2},
        {"input +18 dB, ratio 50", with(ChainSettings{}, [](auto& s) { s.input = 18.0f, s.ratio = 50.0f; }), 0}};
    constexpr double rate = 48000.0;
    constexpr int length = 96000;

    auto render = [&](SimdPaths::Maths path, const ChainSettings& settings, int numSidechain, Channels main)
    {
        const ScopedMathsPath usingPath(path);
        K27CompressorAudioProcessor processor;
        EXPECT_TRUE(setLayout(processor, 2, numSidechain));
        apply(processor, settings);
        processor.prepareToPlay(rate, 512);
        Channels sidechain;
        for (int ch = 0; ch < numSidechain; ++ch)
            sidechain.push_back(programme(length, rate, static_cast<std::uint32_t>(ch + 5), 1.0f));
        process(processor, main, sidechain, {512, 97, 1024});
        return main;
    };

    const Channels programmeIn{programme(length, rate, 1, 1.0f), programme(length, rate, 2, 1.0f)};
    const Channels toneIn{sine(length, rate, 997.0, 0.5f), sine(length, rate, 997.0, 0.5f)};
    const auto from = static_cast<size_t>(length / 2), to = static_cast<size_t>(length);
    for (const auto& c : cases)
    {
        const auto standardProgramme = render(SimdPaths::Maths::standard, c.settings, c.numSidechain, programmeIn);
        // The tone keys itself.
        const auto toneSettings = with(c.settings, [](auto& s) { s.externalSidechain = 0.0f; });
        const auto standardTone = render(SimdPaths::Maths::standard, toneSettings, 0, toneIn);
        const double standardGainDb = 20.0 * std::log10(rms(standardTone[0], from, to) / rms(toneIn[0], from, to));
        for (const auto& [pathName, path] : mathsPaths())
        {
            if (path == SimdPaths::Maths::standard)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << ", " << pathName);
            const auto vectorProgramme = render(path, c.settings, c.numSidechain, programmeIn);
            double largest = 0.0;
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t n = 0; n < vectorProgramme[ch].size(); ++n)
                    largest = std::max(
                        largest, std::abs(static_cast<double>(vectorProgramme[ch][n]) - standardProgramme[ch][n]));
            EXPECT_LT(largest, 1e-5);

            const auto vectorTone = render(path, toneSettings, 0, toneIn);
            const double gainDb = 20.0 * std::log10(rms(vectorTone[0], from, to) / rms(toneIn[0], from, to));
            EXPECT_LT(standardGainDb, -3.0) << "the tone must be compressed";
            EXPECT_NEAR(gainDb, standardGainDb, 0.001);
            std::printf("%s, %s maths: programme within %.3g of the standard functions, tone gain %+.2e dB\n", c.name,
                        pathName, largest, gainDb - standardGainDb);
        }
    }
}
