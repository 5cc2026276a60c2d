// Renders a minute of synthetic stereo programme at 48 kHz through the processor in blocks of 512
// samples and prints the processing time per stereo frame and the multiple of real time, for the
// default settings and for a heavy setting (every switch on, external sidechain on a stereo bus).

#include "engine/K27CompressorAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int seconds = 60;
constexpr int numFrames = static_cast<int>(sampleRate) * seconds;
constexpr int repeats = 3;
constexpr double twoPi = 6.283185307179586;

// Four stereo-ish channels of material: the programme (left, right) and a key signal for the
// sidechain (left, right).
struct Material
{
    std::vector<std::vector<float>> channels;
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
Material makeMaterial()
{
    static const double roots[8] = {55.0, 55.0, 43.65, 49.0, 41.2, 41.2, 49.0, 36.71};
    static const double chord[3] = {1.0, 1.2599, 1.4983};
    Material m;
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

void setRaw(K27CompressorAudioProcessor& processor, const char* id, float raw)
{
    auto* param = processor.valueTreeState.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(raw));
}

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

struct RunResult
{
    double nanosecondsPerFrame;
    double checksum;
};

RunResult runOnce(const Material& material, bool heavy)
{
    K27CompressorAudioProcessor processor;
    const int numChannels = heavy ? 4 : 2;
    if (heavy)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(juce::AudioChannelSet::stereo());
        layout.inputBuses.add(juce::AudioChannelSet::stereo());
        layout.outputBuses.add(juce::AudioChannelSet::stereo());
        if (!processor.setBusesLayout(layout))
            std::fprintf(stderr, "the stereo sidechain layout was refused\n");
        applyHeavySetting(processor);
    }
    processor.prepareToPlay(sampleRate, blockSize);

    auto work = material.channels;
    std::vector<float*> pointers(static_cast<size_t>(numChannels));
    juce::MidiBuffer midi;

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

    double checksum = 0.0;
    for (size_t ch = 0; ch < 2; ++ch)
        for (float v : work[ch])
            checksum += std::abs(static_cast<double>(v));
    return {std::chrono::duration<double, std::nano>(elapsed).count() / numFrames, checksum};
}

void report(const char* name, const Material& material, bool heavy)
{
    std::vector<double> times;
    double checksum = 0.0;
    for (int r = 0; r < repeats; ++r)
    {
        const auto result = runOnce(material, heavy);
        times.push_back(result.nanosecondsPerFrame);
        checksum = result.checksum;
    }
    std::sort(times.begin(), times.end());
    const double best = times.front();
    const double median = times[times.size() / 2];
    const double realTimePerFrame = 1e9 / sampleRate;
    std::printf("%-8s %8.1f ns per stereo frame (median %.1f), %7.1f x real time, checksum %.6g\n", name, best, median,
                realTimePerFrame / best, checksum);
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::printf("K27 benchmark: %d s of stereo programme at %.0f Hz in blocks of %d, best of %d runs\n", seconds,
                sampleRate, blockSize, repeats);
    const auto material = makeMaterial();
    report("default", material, false);
    report("heavy", material, true);
    return 0;
}
