#pragma once

// Helpers for driving the processor's signal chain in tests: settings, bus layouts, block-wise
// processing with main and sidechain channels, and deterministic test signals.

#include "engine/K27CompressorAudioProcessor.h"
#include "support/ReferenceChain.h"
#include "support/SimdPaths.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace chaintest
{
using Channels = std::vector<std::vector<float>>;

// Makes the chain's array maths use one path while it exists (the standard library's functions
// element by element, or a vector path), then goes back to the path in use before.
class ScopedMathsPath
{
public:
    explicit ScopedMathsPath(SimdPaths::Maths path)
        : previous(SimdPaths::activeMaths()), active(SimdPaths::use(path, SimdPaths::usesBaselineStages()))
    {
    }
    ~ScopedMathsPath() { SimdPaths::use(previous, SimdPaths::usesBaselineStages()); }
    ScopedMathsPath(const ScopedMathsPath&) = delete;
    ScopedMathsPath& operator=(const ScopedMathsPath&) = delete;
    bool isActive() const { return active; }

private:
    SimdPaths::Maths previous;
    bool active;
};

struct NamedMathsPath
{
    const char* name;
    SimdPaths::Maths path;
};

// The paths this processor can run: the standard functions first, then the vector paths.
inline std::vector<NamedMathsPath> mathsPaths()
{
    std::vector<NamedMathsPath> paths{{"standard", SimdPaths::Maths::standard}, {"SSE2", SimdPaths::Maths::baseline}};
    if (SimdPaths::isSupported(SimdPaths::Maths::avx2Fma))
        paths.push_back({"AVX2 + FMA", SimdPaths::Maths::avx2Fma});
    return paths;
}

// Every switch on: besides those on by default (power, detector filter, soft clipper), the external key,
// auto gain, auto release and the transformer; the hottest tube character and a threshold that
// programme crosses. Tests drive it harder with `with`.
inline ChainSettings everySwitchOn()
{
    ChainSettings s;
    s.threshold = -30.0f;
    s.tubeCharacter = 3.0f;
    s.externalSidechain = 1.0f;
    s.autoGain = 1.0f;
    s.autoRelease = 1.0f;
    s.transformer = 1.0f;
    return s;
}

// A copy of settings with a change made.
inline ChainSettings with(ChainSettings s, const std::function<void(ChainSettings&)>& change)
{
    change(s);
    return s;
}

inline void setRaw(K27CompressorAudioProcessor& processor, const char* id, float raw)
{
    auto* param = processor.valueTreeState.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(raw));
}

inline void apply(K27CompressorAudioProcessor& processor, const ChainSettings& s)
{
    setRaw(processor, ParamIDs::power, s.power);
    setRaw(processor, ParamIDs::input, s.input);
    setRaw(processor, ParamIDs::threshold, s.threshold);
    setRaw(processor, ParamIDs::ratio, s.ratio);
    setRaw(processor, ParamIDs::attack, s.attack);
    setRaw(processor, ParamIDs::release, s.release);
    setRaw(processor, ParamIDs::mix, s.mix);
    setRaw(processor, ParamIDs::output, s.output);
    setRaw(processor, ParamIDs::tubeDrive, s.tubeDrive);
    setRaw(processor, ParamIDs::tubeCharacter, s.tubeCharacter);
    setRaw(processor, ParamIDs::sidechainOn, s.sidechainOn);
    setRaw(processor, ParamIDs::externalSidechain, s.externalSidechain);
    setRaw(processor, ParamIDs::sidechainHPF, s.sidechainHPF);
    setRaw(processor, ParamIDs::stereoLink, s.stereoLink);
    setRaw(processor, ParamIDs::autoGain, s.autoGain);
    setRaw(processor, ParamIDs::autoRelease, s.autoRelease);
    setRaw(processor, ParamIDs::transformer, s.transformer);
    setRaw(processor, ParamIDs::softClipper, s.softClipper);
}

// The raw values the engine reads (after the parameters have snapped them to their ranges).
inline ChainSettings readBack(const K27CompressorAudioProcessor& p)
{
    ChainSettings s;
    s.power = p.getParameterValue(ParamIDs::power);
    s.input = p.getParameterValue(ParamIDs::input);
    s.threshold = p.getParameterValue(ParamIDs::threshold);
    s.ratio = p.getParameterValue(ParamIDs::ratio);
    s.attack = p.getParameterValue(ParamIDs::attack);
    s.release = p.getParameterValue(ParamIDs::release);
    s.mix = p.getParameterValue(ParamIDs::mix);
    s.output = p.getParameterValue(ParamIDs::output);
    s.tubeDrive = p.getParameterValue(ParamIDs::tubeDrive);
    s.tubeCharacter = p.getParameterValue(ParamIDs::tubeCharacter);
    s.sidechainOn = p.getParameterValue(ParamIDs::sidechainOn);
    s.externalSidechain = p.getParameterValue(ParamIDs::externalSidechain);
    s.sidechainHPF = p.getParameterValue(ParamIDs::sidechainHPF);
    s.stereoLink = p.getParameterValue(ParamIDs::stereoLink);
    s.autoGain = p.getParameterValue(ParamIDs::autoGain);
    s.autoRelease = p.getParameterValue(ParamIDs::autoRelease);
    s.transformer = p.getParameterValue(ParamIDs::transformer);
    s.softClipper = p.getParameterValue(ParamIDs::softClipper);
    return s;
}

inline juce::AudioChannelSet channelSet(int numChannels)
{
    if (numChannels == 1)
        return juce::AudioChannelSet::mono();
    if (numChannels == 2)
        return juce::AudioChannelSet::stereo();
    return juce::AudioChannelSet::disabled();
}

// Main bus mono or stereo; sidechain disabled (0), mono or stereo.
inline bool setLayout(K27CompressorAudioProcessor& processor, int numMain, int numSidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(channelSet(numMain));
    layout.inputBuses.add(channelSet(numSidechain));
    layout.outputBuses.add(channelSet(numMain));
    return processor.setBusesLayout(layout);
}

// Processes main (in place) with sidechain through the processor in blocks; blockSizes is used
// cyclically. beforeBlock, when given, runs before each block with the block's index and start.
inline void process(K27CompressorAudioProcessor& processor, Channels& main, const Channels& sidechain,
                    const std::vector<int>& blockSizes,
                    const std::function<void(int block, int start)>& beforeBlock = {})
{
    const int numMain = static_cast<int>(main.size());
    const int numSidechain = static_cast<int>(sidechain.size());
    const int total = static_cast<int>(main[0].size());
    juce::MidiBuffer midi;
    int start = 0;
    for (int block = 0; start < total || block == 0; ++block)
    {
        const int size = std::min(blockSizes[static_cast<size_t>(block) % blockSizes.size()], total - start);
        if (beforeBlock)
            beforeBlock(block, start);
        juce::AudioBuffer<float> buffer(numMain + numSidechain, size);
        for (int ch = 0; ch < numMain; ++ch)
            buffer.copyFrom(ch, 0, main[static_cast<size_t>(ch)].data() + start, size);
        for (int ch = 0; ch < numSidechain; ++ch)
            buffer.copyFrom(numMain + ch, 0, sidechain[static_cast<size_t>(ch)].data() + start, size);
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < numMain; ++ch)
            std::copy(buffer.getReadPointer(ch), buffer.getReadPointer(ch) + size,
                      main[static_cast<size_t>(ch)].data() + start);
        start += size;
    }
}

// Deterministic programme-like material: a chord that changes every half second, a decaying low
// thump on every beat and short noise bursts, at roughly the given peak level.
inline std::vector<float> programme(int numSamples, double sampleRate, std::uint32_t seed, float level)
{
    static const double chords[4][3] = {
        {220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}, {164.81, 207.65, 246.94}};
    std::vector<float> out(static_cast<size_t>(numSamples));
    std::uint32_t noise = seed * 2654435761u + 1u;
    const double twoPi = 6.283185307179586;
    for (int n = 0; n < numSamples; ++n)
    {
        const double t = n / sampleRate;
        const int chord = static_cast<int>(t * 2.0 + seed) % 4;
        double x = 0.0;
        for (double f : chords[chord])
            x += 0.22 * std::sin(twoPi * f * (1.0 + 0.001 * seed) * t);
        const double beat = std::fmod(t, 0.5);
        x += 0.6 * std::exp(-beat * 18.0) * std::sin(twoPi * 55.0 * beat);
        noise = noise * 1664525u + 1013904223u;
        const double white = (static_cast<double>(noise >> 8) / 8388608.0) - 1.0;
        const double burst = std::fmod(t + 0.25, 0.5);
        x += 0.25 * white * std::exp(-burst * 60.0);
        x *= 0.6 + 0.4 * std::sin(twoPi * 0.3 * t + seed);
        out[static_cast<size_t>(n)] = static_cast<float>(level * x);
    }
    return out;
}

inline std::vector<float> sine(int numSamples, double sampleRate, double frequency, float amplitude)
{
    std::vector<float> out(static_cast<size_t>(numSamples));
    for (int n = 0; n < numSamples; ++n)
        out[static_cast<size_t>(n)] =
            static_cast<float>(amplitude * std::sin(6.283185307179586 * frequency * n / sampleRate));
    return out;
}

inline double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t n = from; n < to; ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return std::sqrt(sum / static_cast<double>(to - from));
}

template <typename T> std::vector<std::vector<T>> convert(const Channels& channels)
{
    std::vector<std::vector<T>> out;
    for (const auto& ch : channels)
        out.emplace_back(ch.begin(), ch.end());
    return out;
}
} // namespace chaintest
