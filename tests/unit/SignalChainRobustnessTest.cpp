#include "support/AllocationCounter.h"
#include "support/ChainTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace chaintest;

namespace
{
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool allFinite(const std::vector<float>& x, size_t from)
{
    for (size_t n = from; n < x.size(); ++n)
        if (!std::isfinite(x[n]))
            return false;
    return true;
}

double largestDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    double largest = 0.0;
    for (size_t n = from; n < a.size(); ++n)
        largest = std::max(largest, std::abs(static_cast<double>(a[n]) - b[n]));
    return largest;
}
} // namespace

//==============================================================================================
// One sample that is not a number, infinite, or beyond anything a real signal reaches (+120 dBFS), on
// the main input or the sidechain (in both channels at once, so the stereo link cannot hide it), costs
// that sample and nothing more: with the power on every output sample is finite (the bad one included), and
// everything after it stays with a clean run's output, sample by sample. The first setting is where a
// reset of the gain reduction would burst: a tone compressed hard (threshold -40 dB, ratio 10), whose
// gain reduction a bad sample must not throw back to 0 dB.
TEST(SignalChainRobustness, ABadSampleCostsOnlyThatSample)
{
    struct BadSample
    {
        const char* name;
        bool inSidechain;
        float value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const BadSample samples[] = {
        {"NaN on the main input", false, nan},
        {"+Inf on the main input", false, inf},
        {"-Inf on the main input", false, -inf},
        {"1e30 on the main input", false, 1e30f},
        {"-1e30 on the main input", false, -1e30f},
        {"largest float on the main input", false, 3.4e38f},
        {"NaN on the sidechain", true, nan},
        {"-Inf on the sidechain", true, -inf},
        {"1e30 on the sidechain", true, 1e30f},
        // Finite, but no real signal: before, each held the gain reduction down for seconds.
        {"just over +120 dBFS on the main input", false, 1.01e6f},
        {"1e12 on the main input", false, 1e12f},
        {"-1e18 on the main input", false, -1e18f},
        {"just over +120 dBFS on the sidechain", true, 1.01e6f},
        {"1e15 on the sidechain", true, 1e15f},
    };
    struct Setting
    {
        const char* name;
        ChainSettings settings;
        bool tone;
    };
    ChainSettings hardOnATone;
    hardOnATone.threshold = -40.0f;
    hardOnATone.ratio = 10.0f;
    ChainSettings everythingAt36 = everySwitchOn();
    everythingAt36.input = 36.0f;
    const Setting settings[] = {{"tone at threshold -40 dB, ratio 10", hardOnATone, true},
                                {"programme, every switch on", everySwitchOn(), false},
                                {"programme, every switch on, input +36 dB", everythingAt36, false}};
    constexpr double rate = 48000.0;
    constexpr int length = 48000, badAt = 24012; // at a crest of the tone

    for (const auto& setting : settings)
    {
        for (const auto& bad : samples)
        {
            SCOPED_TRACE(testing::Message() << setting.name << ", " << bad.name);
            auto chainSettings = setting.settings;
            chainSettings.externalSidechain = bad.inSidechain ? 1.0f : 0.0f;

            Channels main, sidechain;
            for (std::uint32_t ch = 0; ch < 2; ++ch)
            {
                main.push_back(setting.tone ? sine(length, rate, 1000.0, 0.5f) : programme(length, rate, ch + 1, 0.5f));
                sidechain.push_back(programme(length, rate, ch + 5, 0.5f));
            }
            Channels cleanMain = main;
            const Channels cleanSidechain = sidechain;
            for (auto& channel : bad.inSidechain ? sidechain : main)
                channel[badAt] = bad.value;

            K27CompressorAudioProcessor spoilt, clean;
            for (auto* p : {&spoilt, &clean})
            {
                ASSERT_TRUE(setLayout(*p, 2, 2));
                apply(*p, chainSettings);
                p->prepareToPlay(rate, 512);
            }
            std::array<bool, 4> peaksFinite{true, true, true, true};
            process(spoilt, main, sidechain, {512},
                    [&](int, int)
                    {
                        for (int slot = 0; slot < 2; ++slot)
                        {
                            const auto s = static_cast<size_t>(slot);
                            peaksFinite[s] = peaksFinite[s] && std::isfinite(spoilt.getInputPeak(slot));
                            peaksFinite[s + 2] = peaksFinite[s + 2] && std::isfinite(spoilt.getOutputPeak(slot));
                        }
                    });
            process(clean, cleanMain, cleanSidechain, {512});

            for (size_t ch = 0; ch < 2; ++ch)
            {
                EXPECT_TRUE(allFinite(main[ch], 0)) << "channel " << ch;
                EXPECT_TRUE(sameBits(std::vector<float>(main[ch].begin(), main[ch].begin() + badAt),
                                     std::vector<float>(cleanMain[ch].begin(), cleanMain[ch].begin() + badAt)));
                EXPECT_LT(largestDifference(main[ch], cleanMain[ch], badAt + 1), 1e-3) << "channel " << ch;
            }
            for (const bool finite : peaksFinite)
                EXPECT_TRUE(finite);
            for (int slot = 0; slot < 2; ++slot)
            {
                EXPECT_NEAR(spoilt.getInputPeak(slot), clean.getInputPeak(slot), 1e-6);
                EXPECT_NEAR(spoilt.getOutputPeak(slot), clean.getOutputPeak(slot), 1e-3);
            }
        }
    }
}

// Up to +120 dBFS a sample is signal, however loud: the input meter shows it and the compressor reacts.
TEST(SignalChainRobustness, ASampleUpToPlus120DbfsIsSignal)
{
    for (const float loud : {9.9e5f, -1.0e6f})
    {
        K27CompressorAudioProcessor processor, quiet;
        for (auto* p : {&processor, &quiet})
        {
            ASSERT_TRUE(setLayout(*p, 1, 0));
            p->prepareToPlay(48000.0, 512);
        }
        Channels main{sine(4800, 48000.0, 1000.0, 0.1f)}, clean = main;
        main[0][100] = loud;
        process(processor, main, {}, {512});
        process(quiet, clean, {}, {512});
        EXPECT_GT(processor.getInputPeak(0), 1.0e5f) << loud; // held, decaying, from the loud sample
        EXPECT_LT(rms(main[0], 2400, 4800), 0.5 * rms(clean[0], 2400, 4800)) << loud; // held down
    }
}

// Fully off, the output is the input bit for bit: signed zeros, subnormals, huge values, NaN
// payloads and infinities included, and whatever the chain's memories hold.
TEST(SignalChainRobustness, PowerOffWritesTheInputBitForBit)
{
    constexpr double rate = 44100.0;
    constexpr int length = 6000;
    std::vector<float> specials{-0.0f,
                                0.0f,
                                1e-40f,
                                -1e-45f,
                                1e30f,
                                -3e38f,
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
    std::uint32_t payloadNaN = 0x7fc12345u;
    specials.push_back(0.0f);
    std::memcpy(&specials.back(), &payloadNaN, sizeof(float));

    struct PowerCase
    {
        const char* name;
        int numMain;
        int numSidechain;
        bool offFromTheStart;
    };
    const PowerCase cases[] = {{"stereo, off from the start", 2, 2, true},
                               {"mono, off from the start", 1, 0, true},
                               {"stereo, switched off after extreme input", 2, 2, false},
                               {"mono with stereo sidechain, switched off", 1, 2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        K27CompressorAudioProcessor processor;
        ASSERT_TRUE(setLayout(processor, c.numMain, c.numSidechain));
        auto settings = everySwitchOn();
        settings.input = 36.0f;
        settings.power = c.offFromTheStart ? 0.0f : 1.0f;
        apply(processor, settings);
        processor.prepareToPlay(rate, 256);

        Channels main, sidechain;
        for (int ch = 0; ch < c.numMain; ++ch)
        {
            main.push_back(programme(length, rate, static_cast<std::uint32_t>(ch + 1), 0.8f));
            for (size_t i = 0; i < specials.size(); ++i)
                main.back()[37 * i + 11 + static_cast<size_t>(ch)] = specials[i];
            for (size_t i = 0; i < specials.size(); ++i)
                main.back()[static_cast<size_t>(length) - 500 + 29 * i] = specials[i];
        }
        for (int ch = 0; ch < c.numSidechain; ++ch)
            sidechain.push_back(programme(length, rate, static_cast<std::uint32_t>(ch + 9), 0.8f));
        const auto input = main;

        const int switchBlock = 4;
        process(processor, main, sidechain, {256},
                [&](int block, int)
                {
                    if (block == switchBlock && !c.offFromTheStart)
                        setRaw(processor, ParamIDs::power, 0.0f);
                });
        const size_t from = c.offFromTheStart ? 0 : static_cast<size_t>(switchBlock * 256 + 882 - 1);
        for (size_t ch = 0; ch < main.size(); ++ch)
        {
            const std::vector<float> tail(main[ch].begin() + static_cast<long>(from), main[ch].end());
            const std::vector<float> expected(input[ch].begin() + static_cast<long>(from), input[ch].end());
            EXPECT_TRUE(sameBits(tail, expected)) << "channel " << ch;
            // The output meter shows the huge finite samples that passed and ignores the rest.
            const float peak = processor.getOutputPeak(static_cast<int>(ch));
            EXPECT_TRUE(std::isfinite(peak)) << "channel " << ch;
            EXPECT_GT(peak, 1e38f) << "channel " << ch;
        }
    }
}

// The output does not depend on how the host cuts the stream into blocks: one sample, odd sizes,
// blocks of zero samples and blocks far larger than the size announced in prepareToPlay.
TEST(SignalChainRobustness, BlockSizesDoNotChangeTheOutput)
{
    constexpr double rate = 48000.0;
    constexpr int length = 30000;
    const std::vector<std::vector<int>> schedules{{8192},           {512},          {1}, {7, 0, 1, 8192, 0, 300},
                                                  {64, 0, 0, 4099}, {2048, 1, 8191}};

    std::vector<Channels> outputs;
    for (const auto& schedule : schedules)
    {
        K27CompressorAudioProcessor processor;
        ASSERT_TRUE(setLayout(processor, 2, 2));
        apply(processor, ChainSettings{});
        processor.prepareToPlay(rate, 64);
        // Changed after preparing, so that every switch is still ramping when the stream starts.
        apply(processor, everySwitchOn());

        Channels main{programme(length, rate, 1, 0.7f), programme(length, rate, 2, 0.7f)};
        const Channels sidechain{programme(length, rate, 3, 0.7f), programme(length, rate, 4, 0.7f)};
        process(processor, main, sidechain, schedule);
        outputs.push_back(main);
    }
    for (size_t i = 1; i < outputs.size(); ++i)
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_TRUE(sameBits(outputs[i][ch], outputs[0][ch])) << "schedule " << i << ", channel " << ch;
}

// A block of zero samples only lets the meters fall by one step; a buffer without main channels
// changes nothing at all; a buffer with fewer channels than the layout names is read only as far
// as it goes.
TEST(SignalChainRobustness, EmptyAndShortBuffers)
{
    constexpr double rate = 48000.0;
    juce::MidiBuffer midi;
    auto makeProcessor = [&](int numSidechain)
    {
        auto p = std::make_unique<K27CompressorAudioProcessor>();
        EXPECT_TRUE(setLayout(*p, 2, numSidechain));
        apply(*p, everySwitchOn());
        p->prepareToPlay(rate, 512);
        return p;
    };
    Channels first{programme(2048, rate, 1, 0.7f), programme(2048, rate, 2, 0.7f)};
    Channels second{programme(2048, rate, 3, 0.7f), programme(2048, rate, 4, 0.7f)};
    const Channels sidechain{programme(2048, rate, 5, 0.7f), programme(2048, rate, 6, 0.7f)};

    auto interrupted = makeProcessor(2);
    auto straight = makeProcessor(2);
    Channels a1 = first, a2 = second, b1 = first, b2 = second;
    process(*interrupted, a1, sidechain, {2048});
    process(*straight, b1, sidechain, {2048});

    const float input0 = interrupted->getInputPeak(0), output1 = interrupted->getOutputPeak(1);
    juce::AudioBuffer<float> noChannels(0, 256);
    interrupted->processBlock(noChannels, midi);
    EXPECT_EQ(interrupted->getInputPeak(0), input0);
    EXPECT_EQ(interrupted->getOutputPeak(1), output1);

    juce::AudioBuffer<float> noSamples(4, 0);
    interrupted->processBlock(noSamples, midi);
    EXPECT_FLOAT_EQ(interrupted->getInputPeak(0), input0 * 0.88f);
    EXPECT_FLOAT_EQ(interrupted->getOutputPeak(1), output1 * 0.88f);

    process(*interrupted, a2, sidechain, {2048});
    process(*straight, b2, sidechain, {2048});
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(sameBits(a2[ch], b2[ch])) << "channel " << ch;

    // The layout has a stereo sidechain, but the host passes only the main channels, or one more.
    for (const int sidechainChannels : {0, 1})
    {
        auto shortBuffers = makeProcessor(2);
        auto matchingLayout = makeProcessor(sidechainChannels);
        Channels viaShort = first, viaLayout = first;
        const Channels available(sidechain.begin(), sidechain.begin() + sidechainChannels);
        process(*shortBuffers, viaShort, available, {512});
        process(*matchingLayout, viaLayout, available, {512});
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_TRUE(sameBits(viaShort[ch], viaLayout[ch])) << sidechainChannels << " sidechain channels";
    }
}

// prepareToPlay clears the chain's memories and snaps the smoothers to the present settings, so the
// processor then behaves exactly like a new one; the meters keep their values.
TEST(SignalChainRobustness, PrepareStartsTheChainAfreshButKeepsTheMeters)
{
    constexpr double rate = 44100.0;
    K27CompressorAudioProcessor used, fresh;
    ASSERT_TRUE(setLayout(used, 2, 2));
    ASSERT_TRUE(setLayout(fresh, 2, 2));
    apply(used, ChainSettings{});
    used.prepareToPlay(48000.0, 512);
    Channels history{programme(30000, rate, 1, 0.9f), programme(30000, rate, 2, 0.9f)};
    const Channels sidechain{programme(30000, rate, 3, 0.9f), programme(30000, rate, 4, 0.9f)};
    process(used, history, sidechain, {512});

    // Settings changed just before preparing again are taken as they are, without a fade.
    apply(used, everySwitchOn());
    apply(fresh, everySwitchOn());
    const std::array<float, 4> meters{used.getInputPeak(0), used.getInputPeak(1), used.getOutputPeak(0),
                                      used.getOutputPeak(1)};
    used.prepareToPlay(rate, 512);
    fresh.prepareToPlay(rate, 512);
    EXPECT_EQ(used.getInputPeak(0), meters[0]);
    EXPECT_EQ(used.getInputPeak(1), meters[1]);
    EXPECT_EQ(used.getOutputPeak(0), meters[2]);
    EXPECT_EQ(used.getOutputPeak(1), meters[3]);

    Channels a{programme(10000, rate, 5, 0.9f), programme(10000, rate, 6, 0.9f)};
    Channels b = a;
    process(used, a, sidechain, {512});
    process(fresh, b, sidechain, {512});
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(sameBits(a[ch], b[ch])) << "channel " << ch;
}

// The audio thread allocates nothing: not per block, not when a setting changes, not for a block
// larger than announced, a block of zero samples or a buffer without channels.
TEST(SignalChainRobustness, ProcessingDoesNotAllocate)
{
    constexpr double rate = 48000.0;
    for (const int numMain : {1, 2})
    {
        SCOPED_TRACE(numMain);
        K27CompressorAudioProcessor processor;
        ASSERT_TRUE(setLayout(processor, numMain, 2));
        apply(processor, ChainSettings{});
        processor.prepareToPlay(rate, 256);

        juce::MidiBuffer midi;
        std::vector<juce::AudioBuffer<float>> buffers;
        for (const int size : {256, 1, 8192, 0, 777})
        {
            buffers.emplace_back(numMain + 2, size);
            for (int ch = 0; ch < numMain + 2; ++ch)
            {
                const auto signal = programme(size, rate, static_cast<std::uint32_t>(ch), 0.8f);
                if (size > 0)
                    buffers.back().copyFrom(ch, 0, signal.data(), size);
            }
        }
        buffers.emplace_back(0, 128);

        int allocations = 0;
        for (int round = 0; round < 3; ++round)
        {
            apply(processor, round == 1 ? everySwitchOn() : ChainSettings{});
            for (auto& buffer : buffers)
            {
                const AllocationCounter counter;
                processor.processBlock(buffer, midi);
                allocations += counter.count();
            }
        }
        EXPECT_EQ(allocations, 0);
    }
}

// An infinite value from the host is the nearer end of the parameter's range, for the engine, the state
// chunk and the value the host reads back.
TEST(SignalChainRobustness, AnInfiniteValueFromTheHostIsTheEndOfTheRange)
{
    for (const auto* id : ParamIDs::all)
    {
        for (const float infinity : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        {
            SCOPED_TRACE(testing::Message() << id << " " << infinity);
            K27CompressorAudioProcessor p;
            auto* param = p.valueTreeState.getParameter(id);
            param->setValueNotifyingHost(infinity);
            const float end = infinity > 0.0f ? 1.0f : 0.0f;
            EXPECT_EQ(param->getValue(), end);
            EXPECT_EQ(p.getParameterValue(id), param->convertFrom0to1(end));

            juce::MemoryBlock chunk;
            p.getStateInformation(chunk);
            K27CompressorAudioProcessor restored;
            restored.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
            EXPECT_EQ(restored.getParameterValue(id), param->convertFrom0to1(end));
        }
    }
}

// A host may send a sample rate that is not a number, zero, negative or infinite. The chain keeps the
// last usable rate, 44100 before any: the output is that of a processor prepared at that rate, bit
// for bit, and a 1 kHz tone keeps its level (at a rate taken as it came, every time constant would be
// one sample long and the tone 40 dB quieter). Very high rates are taken as they are.
TEST(SignalChainRobustness, AnUnusableSampleRateKeepsTheLastUsableOne)
{
    constexpr int length = 24000;
    const auto run = [](std::initializer_list<double> rates)
    {
        K27CompressorAudioProcessor processor;
        EXPECT_TRUE(setLayout(processor, 2, 0));
        apply(processor, ChainSettings{});
        for (const double rate : rates)
            processor.prepareToPlay(rate, 512);
        Channels main{sine(length, 48000.0, 1000.0, 0.5f), sine(length, 48000.0, 1000.0, 0.5f)};
        process(processor, main, {}, {512});
        return main;
    };
    const auto levelDb = [](const Channels& out) { return 20.0 * std::log10(rms(out[0], length / 2, length)); };

    const auto at44100 = run({44100.0});
    const auto at48000 = run({48000.0, 48000.0});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {nan, 0.0, -48000.0, inf, -inf})
    {
        SCOPED_TRACE(testing::Message() << "rate " << bad);
        const auto first = run({bad});
        const auto afterAUsableRate = run({48000.0, bad});
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE(allFinite(first[ch], 0));
            EXPECT_TRUE(sameBits(first[ch], at44100[ch])) << "channel " << ch;
            EXPECT_TRUE(sameBits(afterAUsableRate[ch], at48000[ch])) << "channel " << ch;
        }
        EXPECT_NEAR(levelDb(afterAUsableRate), levelDb(at48000), 1e-9);
    }
    EXPECT_GT(levelDb(at48000), -18.0); // -58 dB with every time constant one sample long

    // 384 and 768 kHz are rates, not mistakes: each runs as itself.
    const auto at384k = run({384000.0});
    const auto at768k = run({768000.0});
    EXPECT_FALSE(sameBits(at384k[0], at768k[0]));
    EXPECT_TRUE(sameBits(run({768000.0, nan})[0], run({768000.0, 768000.0})[0]));
}

// A host may set a parameter to a value that is not a number. Every one of the eighteen parameters keeps
// the value it had: the engine plays it (the output is exactly that of a processor that never saw the
// bad value), the state chunk stores it and the host reads it back. A parameter bad from the start
// keeps its default.
TEST(SignalChainRobustness, NotANumberFromTheHostKeepsTheLastValueEverywhere)
{
    constexpr double rate = 48000.0;
    constexpr int length = 24 * 512;
    ChainSettings settings = everySwitchOn();
    settings.threshold = -34.0f;
    settings.ratio = 6.0f;
    settings.mix = 80.0f;
    settings.input = 3.0f;
    settings.output = -2.0f;
    settings.stereoLink = 60.0f;
    settings.tubeCharacter = 2.0f;
    const Channels sidechain{programme(length, rate, 5, 0.6f), programme(length, rate, 6, 0.6f)};
    const Channels input{programme(length, rate, 1, 0.6f), programme(length, rate, 2, 0.6f)};
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const auto storedValue = [](K27CompressorAudioProcessor& p, const char* id)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation(chunk);
        K27CompressorAudioProcessor restored;
        restored.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
        return restored.getParameterValue(id);
    };

    for (const auto* id : ParamIDs::all)
    {
        SCOPED_TRACE(id);
        // A processor whose parameter goes bad twice during the run, and one whose parameter is bad
        // from the start, against processors that never saw the bad value.
        K27CompressorAudioProcessor spoilt, badFromTheStart, steady, fresh;
        for (auto* p : {&spoilt, &badFromTheStart, &steady, &fresh})
        {
            ASSERT_TRUE(setLayout(*p, 2, 2));
            if (p == &spoilt || p == &steady)
                apply(*p, settings);
        }
        badFromTheStart.valueTreeState.getParameter(id)->setValueNotifyingHost(nan);
        for (auto* p : {&spoilt, &badFromTheStart, &steady, &fresh})
            p->prepareToPlay(rate, 512);

        Channels a = input, b = input, c = input, d = input;
        process(spoilt, a, sidechain, {512},
                [&](int block, int)
                {
                    if (block == 5 || block == 12)
                        spoilt.valueTreeState.getParameter(id)->setValueNotifyingHost(nan);
                });
        process(steady, b, sidechain, {512});
        process(badFromTheStart, c, sidechain, {512});
        process(fresh, d, sidechain, {512});
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE(sameBits(a[ch], b[ch])) << "went bad, channel " << ch;
            EXPECT_TRUE(sameBits(c[ch], d[ch])) << "bad from the start, channel " << ch;
        }

        for (auto [bad, good] : {std::pair{&spoilt, &steady}, std::pair{&badFromTheStart, &fresh}})
        {
            EXPECT_EQ(bad->valueTreeState.getParameter(id)->getValue(),
                      good->valueTreeState.getParameter(id)->getValue());
            EXPECT_EQ(bad->getParameterValue(id), good->getParameterValue(id));
            EXPECT_EQ(storedValue(*bad, id), good->getParameterValue(id));
        }
    }
}
