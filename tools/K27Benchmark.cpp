// Renders stereo programme through the processor in blocks of 512 samples and prints the processing
// time per frame and the multiple of real time, best of three runs, for four set-ups: default settings
// on a stereo bus; heavy (every switch on, external sidechain on a stereo bus); default settings on a
// mono bus; default settings with the external sidechain on a stereo bus.
//
//   k27_benchmark [--wav FILE] [--block N] [--repeats N] [--row NAME] [--baseline] [--maths]
//   k27_benchmark --sweep [--baseline]
//
// --row runs one set-up only (default, heavy, mono or sidechain), e.g. under a profiler.
// --baseline makes the vector maths and the chain's element-wise stages use their SSE2 code even where
// AVX2 (+ FMA) is available. --maths also times the vector maths alone: ns per element of each
// function the chain calls on each path, against the scalar functions (the standard library's, and
// JUCE's decibel conversions), over the arguments the chain gives them.
//
// --sweep renders nothing: it runs each maths function of the chain over every argument of the range
// the chain can give it (every float in [-1, 0) for the one-pole coefficients' exponential, every
// float for the vector maths) on the path in use and prints a hash of the results' bits per function.
// Two builds whose sweep hashes agree compute the same bits for every argument, not only for those a
// test signal happens to reach.
//
// With --wav, the programme is the file's two channels at the file's sample rate (the same signal the
// peer comparison renders); the sidechain rows key from a copy of it. Without, a minute of synthetic
// programme at 48 kHz with a key signal of its own. Pin it to a core (taskset -c 3) to compare.

#include "engine/K27CompressorAudioProcessor.h"
#include "engine/dsp/TimeCoefficients.h"
#include "engine/dsp/simd/SimdKernels.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The programme (left, right) and a key signal for the sidechain (left, right).
struct Material
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    int numFrames() const { return channels.empty() ? 0 : static_cast<int>(channels[0].size()); }
};

class Noise
{
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state;
};

// A deterministic four-bar loop at 120 bpm with variations: kick, snare, hats, a bass line and a
// chord pad, panned across the stereo field, with slowly moving dynamics.
Material makeSyntheticMaterial()
{
    constexpr double sampleRate = 48000.0;
    constexpr int numFrames = static_cast<int>(sampleRate) * 60;
    static const double roots[8] = {55.0, 55.0, 43.65, 49.0, 41.2, 41.2, 49.0, 36.71};
    static const double chord[3] = {1.0, 1.2599, 1.4983};
    Material m;
    m.sampleRate = sampleRate;
    m.channels.assign(4, std::vector<float>(static_cast<size_t>(numFrames)));
    Noise noise(12345u), hatNoise(777u);
    double previousHat = 0.0;
    double bassPhase = 0.0;
    std::array<double, 3> padPhase{};
    for (int n = 0; n < numFrames; ++n)
    {
        const double t = n / sampleRate;
        const double beat = t * 2.0;
        const double inBeat = (beat - std::floor(beat)) * 0.5; // seconds since the beat
        const int beatIndex = static_cast<int>(beat);
        const int bar = beatIndex / 4;
        const double eighth = std::fmod(t, 0.25);

        const double kickFreq = 45.0 + 75.0 * std::exp(-inBeat * 30.0);
        const double kick = 0.9 * std::exp(-inBeat * 9.0) * std::sin(twoPi * kickFreq * inBeat);
        const bool snareBeat = beatIndex % 2 == 1;
        const double snare =
            snareBeat ? std::exp(-inBeat * 22.0) * (0.35 * noise.next() + 0.25 * std::sin(twoPi * 185.0 * inBeat))
                      : 0.0;
        const double white = hatNoise.next();
        const double hat = 0.12 * std::exp(-eighth * 80.0) * (white - previousHat);
        previousHat = white;

        const double root = roots[bar % 8];
        bassPhase += root / sampleRate;
        double bass = 0.0;
        for (int h = 1; h <= 5; ++h)
            bass += std::sin(twoPi * h * bassPhase) / h;
        bass *= 0.22 * (0.6 + 0.4 * std::exp(-inBeat * 6.0));

        double padLeft = 0.0, padRight = 0.0;
        const double barPosition = std::fmod(t, 2.0);
        const double padLevel = 0.08 * (1.0 - std::exp(-barPosition * 3.0));
        for (size_t v = 0; v < 3; ++v)
        {
            padPhase[v] += root * 4.0 * chord[v] / sampleRate;
            const double voice = std::sin(twoPi * padPhase[v]) + 0.3 * std::sin(twoPi * 2.0 * padPhase[v]);
            padLeft += voice * (v == 0 ? 1.0 : 0.6);
            padRight += voice * (v == 2 ? 1.0 : 0.6);
        }

        const double swell = 0.7 + 0.3 * std::sin(twoPi * t / 16.0);
        const double centre = kick + snare + bass;
        const auto i = static_cast<size_t>(n);
        m.channels[0][i] = static_cast<float>(swell * (centre + 0.8 * hat + padLevel * padLeft) * 0.6);
        m.channels[1][i] = static_cast<float>(swell * (centre + 1.2 * hat + padLevel * padRight) * 0.6);
        m.channels[2][i] = static_cast<float>(0.8 * kick + 0.5 * bass);
        m.channels[3][i] = static_cast<float>(0.8 * kick + 0.4 * bass + 0.2 * snare);
    }
    return m;
}

// A stereo WAV file as the programme, with a copy of it as the key signal.
std::optional<Material> readWavMaterial(const juce::File& file, std::string& error)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName().toStdString();
        return std::nullopt;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName().toStdString() + " as a WAV file";
        return std::nullopt;
    }
    if (reader->numChannels != 2 || reader->lengthInSamples <= 0 ||
        reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "the WAV file must be stereo and not empty";
        return std::nullopt;
    }

    Material m;
    m.sampleRate = reader->sampleRate;
    const auto length = static_cast<int>(reader->lengthInSamples);
    m.channels.assign(4, std::vector<float>(static_cast<size_t>(length)));
    float* const destination[2] = {m.channels[0].data(), m.channels[1].data()};
    if (!reader->read(destination, 2, 0, length))
    {
        error = "reading the WAV file failed";
        return std::nullopt;
    }
    m.channels[2] = m.channels[0];
    m.channels[3] = m.channels[1];
    return m;
}

void setRaw(K27CompressorAudioProcessor& processor, const char* id, float raw)
{
    auto* param = processor.valueTreeState.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(raw));
}

void applyDefaultSetting(K27CompressorAudioProcessor&) {}

void applyHeavySetting(K27CompressorAudioProcessor& processor)
{
    setRaw(processor, ParamIDs::threshold, -30.0f);
    setRaw(processor, ParamIDs::ratio, 8.0f);
    setRaw(processor, ParamIDs::tubeDrive, 80.0f);
    setRaw(processor, ParamIDs::tubeCharacter, 3.0f);
    setRaw(processor, ParamIDs::mix, 85.0f);
    for (const auto* id : {ParamIDs::power, ParamIDs::sidechainOn, ParamIDs::externalSidechain, ParamIDs::autoGain,
                           ParamIDs::autoRelease, ParamIDs::transformer, ParamIDs::softClipper})
        setRaw(processor, id, 1.0f);
}

void applyExternalSidechain(K27CompressorAudioProcessor& processor)
{
    setRaw(processor, ParamIDs::externalSidechain, 1.0f);
}

struct Scenario
{
    const char* name;
    int mainChannels; // 1 or 2
    bool stereoSidechain;
    void (*applySetting)(K27CompressorAudioProcessor&);
};

const Scenario scenarios[] = {
    {"default", 2, false, applyDefaultSetting},
    {"heavy", 2, true, applyHeavySetting},
    {"mono", 1, false, applyDefaultSetting},
    {"sidechain", 2, true, applyExternalSidechain},
};

bool applyLayout(K27CompressorAudioProcessor& processor, const Scenario& scenario)
{
    const auto main = scenario.mainChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(main);
    layout.inputBuses.add(scenario.stereoSidechain ? juce::AudioChannelSet::stereo()
                                                   : juce::AudioChannelSet::disabled());
    layout.outputBuses.add(main);
    return processor.setBusesLayout(layout);
}

struct RunResult
{
    double nanosecondsPerFrame;
    std::uint64_t checksum; // FNV-1a over the output's bits: equal only when the output is bit-identical
};

// The buffer's channels: the main bus, then the sidechain bus if it is enabled.
std::vector<size_t> materialChannelsFor(const Scenario& scenario)
{
    std::vector<size_t> channels{0};
    if (scenario.mainChannels == 2)
        channels.push_back(1);
    if (scenario.stereoSidechain)
    {
        channels.push_back(2);
        channels.push_back(3);
    }
    return channels;
}

std::optional<RunResult> runOnce(const Material& material, const Scenario& scenario, int blockSize)
{
    K27CompressorAudioProcessor processor;
    if (!applyLayout(processor, scenario))
    {
        std::fprintf(stderr, "the %s layout was refused\n", scenario.name);
        return std::nullopt;
    }
    scenario.applySetting(processor);
    processor.prepareToPlay(material.sampleRate, blockSize);

    std::vector<std::vector<float>> work;
    for (const auto channel : materialChannelsFor(scenario))
        work.push_back(material.channels[channel]);
    const int numChannels = static_cast<int>(work.size());
    std::vector<float*> pointers(work.size());
    juce::MidiBuffer midi;
    const int numFrames = material.numFrames();

    const auto start = std::chrono::steady_clock::now();
    for (int offset = 0; offset < numFrames; offset += blockSize)
    {
        const int size = std::min(blockSize, numFrames - offset);
        for (size_t ch = 0; ch < pointers.size(); ++ch)
            pointers[ch] = work[ch].data() + offset;
        juce::AudioBuffer<float> block(pointers.data(), numChannels, size);
        processor.processBlock(block, midi);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;

    std::uint64_t checksum = 14695981039346656037u;
    for (size_t ch = 0; ch < static_cast<size_t>(scenario.mainChannels); ++ch)
        for (const float v : work[ch])
        {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof(bits));
            checksum = (checksum ^ bits) * 1099511628211u;
        }
    return RunResult{std::chrono::duration<double, std::nano>(elapsed).count() / numFrames, checksum};
}

void report(const Scenario& scenario, const Material& material, int blockSize, int repeats)
{
    std::vector<double> times;
    std::uint64_t checksum = 0;
    for (int r = 0; r < repeats; ++r)
    {
        const auto result = runOnce(material, scenario, blockSize);
        if (!result)
            return;
        times.push_back(result->nanosecondsPerFrame);
        checksum = result->checksum;
    }
    std::sort(times.begin(), times.end());
    const double best = times.front();
    const double median = times[times.size() / 2];
    const double realTimePerFrame = 1e9 / material.sampleRate;
    std::printf("%-10s %8.1f ns per %s frame (median %.1f), %7.1f x real time, checksum %016llx\n", scenario.name, best,
                scenario.mainChannels == 1 ? "mono" : "stereo", median, realTimePerFrame / best,
                static_cast<unsigned long long>(checksum));
}

//==============================================================================================
// The vector maths alone

struct MathsCase
{
    const char* name;
    double low, high; // arguments spread evenly over this range
    void (*vector)(const SimdKernels::Maths&, const float*, float*, std::size_t);
    float (*scalar)(float);
};

// The one-pole coefficients' exponential (TimeCoefficients.h), two arguments at a time as the chain's
// recursions call it, on every path (the same code in both columns).
void coefficientExponential(const SimdKernels::Maths&, const float* in, float* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; i += 2)
    {
        const __m128 x = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in + i)));
        _mm_store_sd(reinterpret_cast<double*>(out + i), _mm_castps_pd(TimeCoefficients::expOfUnitInterval(x)));
    }
}

// The functions the chain calls, over the arguments it gives them.
const MathsCase mathsCases[] = {
    {"coefficient exp [-1, 0)", -1.0, 0.0, coefficientExponential, [](float x) { return std::exp(x); }},
    {"tanh [-8, 8]", -8.0, 8.0,
     [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.tanh(i, o, n); },
     [](float x) { return std::tanh(x); }},
    {"sqrt [0, 4]", 0.0, 4.0,
     [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.sqrt(i, o, n); },
     [](float x) { return std::sqrt(x); }},
    {"dB to gain [-60, 20]", -60.0, 20.0,
     [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.decibelsToGain(i, o, n, -100.0f); },
     [](float x) { return juce::Decibels::decibelsToGain(x); }},
    {"gain to dB [1e-6, 4]", 1e-6, 4.0,
     [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.gainToDecibels(i, o, n, -96.0f); },
     [](float x) { return juce::Decibels::gainToDecibels(x, -96.0f); }},
};

template <class Work> double bestNanosecondsPerElement(Work work, std::size_t elements)
{
    constexpr int calls = 2000;
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int call = 0; call < calls; ++call)
            work();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, std::chrono::duration<double, std::nano>(elapsed).count() / (calls * double(elements)));
    }
    return best;
}

// Stretches of 64 elements, the length the chain works in.
void reportMaths()
{
    constexpr std::size_t length = 64;
    std::printf("\nvector maths, ns per element in stretches of %zu (best of 5):\n", length);
    std::printf("%-22s %10s %10s %10s\n", "function", "scalar", "SSE2", "AVX2+FMA");
    for (const auto& c : mathsCases)
    {
        std::array<float, length> in{};
        std::array<float, length> out{};
        for (std::size_t i = 0; i < length; ++i)
            in[i] = static_cast<float>(c.low + (c.high - c.low) * (static_cast<double>(i) + 0.5) / length);
        auto* volatile sink = out.data();

        const double scalar = bestNanosecondsPerElement(
            [&]
            {
                for (std::size_t i = 0; i < length; ++i)
                    sink[i] = c.scalar(in[i]);
            },
            length);
        const double baseline = bestNanosecondsPerElement(
            [&] { c.vector(SimdKernels::baseline().maths, in.data(), sink, length); }, length);
        const double avx2 = !SimdKernels::processorRunsAvx2()
                                ? 0.0
                                : bestNanosecondsPerElement(
                                      [&] { c.vector(SimdKernels::avx2().maths, in.data(), sink, length); }, length);
        std::printf("%-22s %10.2f %10.2f %10.2f\n", c.name, scalar, baseline, avx2);
    }
}

//==============================================================================================
// Every argument through the chain's maths

// A hash of the results' bits, chunk by chunk: each chunk's bits weighted by odd factors and summed
// (so a single differing result always changes the sum, and the sum runs several elements at a time),
// the sums chained by FNV-1a.
class SweepHash
{
public:
    void addChunk(const float* values, std::size_t count)
    {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            std::uint32_t bits = 0;
            std::memcpy(&bits, values + i, sizeof(bits));
            sum += std::uint64_t(bits) * (2 * std::uint64_t(i) + 1);
        }
        hash = (hash ^ sum) * 1099511628211u;
    }

    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 14695981039346656037u;
};

struct SweepCase
{
    const char* name;
    std::uint32_t firstBits, lastBits; // the arguments' bit patterns, both ends included
    void (*function)(const SimdKernels::Maths&, const float*, float*, std::size_t);
};

// The chain's arguments: the coefficients' exponential sees -1 / samples with samples >= 1; the vector
// maths may see any float (the decibel forms with the floors the chain gives them).
const SweepCase sweepCases[] = {
    {"coefficient-exp", 0x80000001u, 0xbf800000u, coefficientExponential},
    {"tanh", 0x00000000u, 0xffffffffu,
     [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.tanh(i, o, n); }},
    {"sqrt", 0x00000000u, 0x7fffffffu,
     [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.sqrt(i, o, n); }},
    {"decibels-to-gain", 0x00000000u, 0xffffffffu,
     [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.decibelsToGain(i, o, n, -100.0f); }},
    {"gain-to-decibels", 0x00000000u, 0xffffffffu,
     [](const SimdKernels::Maths& k, const float* i, float* o, std::size_t n) { k.gainToDecibels(i, o, n, -96.0f); }},
};

void sweepMaths()
{
    // As on the audio thread: numbers below the normal range count as zero.
    const juce::ScopedNoDenormals noDenormals;
    const auto& maths = SimdKernels::active().maths;
    constexpr std::size_t chunk = 4096;
    std::vector<float> in(chunk), out(chunk);
    for (const auto& c : sweepCases)
    {
        SweepHash hash;
        const std::uint64_t total = std::uint64_t(c.lastBits) - c.firstBits + 1;
        for (std::uint64_t done = 0; done < total; done += chunk)
        {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total - done));
            for (std::size_t i = 0; i < count; ++i)
            {
                const auto bits = static_cast<std::uint32_t>(c.firstBits + done + i);
                std::memcpy(&in[i], &bits, sizeof(bits));
            }
            // An odd count (never at a full chunk) gets one more argument, whose result is not hashed.
            if ((count & 1u) != 0)
                in[count] = in[count - 1];
            c.function(maths, in.data(), out.data(), count + (count & 1u));
            hash.addChunk(out.data(), count);
        }
        std::printf("sweep %-18s %016llx over %llu arguments\n", c.name, static_cast<unsigned long long>(hash.value()),
                    static_cast<unsigned long long>(total));
        std::fflush(stdout);
    }
}

//==============================================================================================

struct Options
{
    std::string wavPath;
    int blockSize = 512;
    int repeats = 3;
    std::string row; // empty: every row
    bool baseline = false;
    bool maths = false;
    bool sweep = false;
};

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--wav" && hasValue)
            options.wavPath = argv[++i];
        else if (arg == "--block" && hasValue)
            options.blockSize = std::atoi(argv[++i]);
        else if (arg == "--repeats" && hasValue)
            options.repeats = std::atoi(argv[++i]);
        else if (arg == "--row" && hasValue)
            options.row = argv[++i];
        else if (arg == "--baseline")
            options.baseline = true;
        else if (arg == "--maths")
            options.maths = true;
        else if (arg == "--sweep")
            options.sweep = true;
        else
            return std::nullopt;
    }
    if (options.blockSize < 1 || options.blockSize > 8192 || options.repeats < 1)
        return std::nullopt;
    if (!options.row.empty() && std::none_of(std::begin(scenarios), std::end(scenarios),
                                             [&](const Scenario& s) { return options.row == s.name; }))
        return std::nullopt;
    return options;
}

const char* activePathName()
{
    return &SimdKernels::active() == &SimdKernels::avx2() ? "AVX2 + FMA" : "SSE2";
}
} // namespace

int main(int argc, char** argv)
{
    const auto options = parseOptions(argc, argv);
    if (!options)
    {
        std::fprintf(stderr, "usage: k27_benchmark [--wav STEREO.wav] [--block 1..8192] [--repeats N] [--baseline] "
                             "[--row default|heavy|mono|sidechain] [--maths]\n"
                             "       k27_benchmark --sweep [--baseline]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (options->baseline)
        SimdKernels::replaceActive(&SimdKernels::baseline());
    if (options->sweep)
    {
        std::printf("K27 maths sweep, vector maths %s\n", activePathName());
        sweepMaths();
        return 0;
    }
    Material material;
    std::string source = "synthetic programme";
    if (!options->wavPath.empty())
    {
        std::string error;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options->wavPath);
        auto read = readWavMaterial(file, error);
        if (!read)
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        material = std::move(*read);
        source = file.getFullPathName().toStdString();
    }
    else
    {
        material = makeSyntheticMaterial();
    }

    std::printf("K27 benchmark: %s, %.1f s at %.0f Hz in blocks of %d, best of %d runs, vector maths %s\n",
                source.c_str(), material.numFrames() / material.sampleRate, material.sampleRate, options->blockSize,
                options->repeats, activePathName());
    for (const auto& scenario : scenarios)
        if (options->row.empty() || options->row == scenario.name)
            report(scenario, material, options->blockSize, options->repeats);
    if (options->maths)
        reportMaths();
    return 0;
}
