#include "engine/K27CompressorAudioProcessor.h"

#include "editor/K27CompressorAudioProcessorEditor.h"

#include "engine/FactoryPresets.h"
#include "engine/FullStateUndoAction.h"
#include "engine/ScopedProcessingSuspension.h"
#include "engine/StateChunkReader.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID makeId(const char* id)
{
    const int versionHint = juce::String(id) == ParamIDs::externalSidechain ? 2 : 1;
    return juce::ParameterID{id, versionHint};
}

juce::NormalisableRange<float> makeRange(float start, float end)
{
    return juce::NormalisableRange<float>(start, end, 0.01f);
}

juce::NormalisableRange<float> makeSkewedRange(float start, float end, float centre)
{
    auto range = makeRange(start, end);
    range.setSkewForCentre(centre);
    return range;
}

void addFloat(std::vector<std::unique_ptr<juce::RangedAudioParameter>>& params, const char* id, const char* name,
              juce::NormalisableRange<float> range, float defaultValue)
{
    params.push_back(std::make_unique<juce::AudioParameterFloat>(makeId(id), name, range, defaultValue));
}

void addBool(std::vector<std::unique_ptr<juce::RangedAudioParameter>>& params, const char* id, const char* name,
             bool defaultValue)
{
    params.push_back(std::make_unique<juce::AudioParameterBool>(makeId(id), name, defaultValue));
}

bool isMonoOrStereo(const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

//==============================================================================================
K27CompressorAudioProcessor::K27CompressorAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withInput("Sidechain", juce::AudioChannelSet::stereo(), false)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState(*this, nullptr, "PARAMETERS", createParameterLayout()), productInfo(makeProductInfo())
{
    for (auto& peak : inputPeak)
        peak.store(0.0f);
    for (auto& peak : outputPeak)
        peak.store(0.0f);

    for (const auto* id : ParamIDs::all)
        valueTreeState.addParameterListener(id, this);

    userPresetStore.setProductInfo(productInfo);
}

K27CompressorAudioProcessor::~K27CompressorAudioProcessor()
{
    for (const auto* id : ParamIDs::all)
        valueTreeState.removeParameterListener(id, this);
}

//==============================================================================================
juce::AudioProcessorValueTreeState::ParameterLayout K27CompressorAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    addBool(params, ParamIDs::power, "Power", true);
    addFloat(params, ParamIDs::input, "Input", makeRange(-36.0f, 36.0f), 0.0f);
    addFloat(params, ParamIDs::threshold, "Threshold", makeRange(-40.0f, 0.0f), -22.0f);
    addFloat(params, ParamIDs::ratio, "Ratio", makeSkewedRange(1.0f, 50.0f, 10.0f), 4.0f);
    addFloat(params, ParamIDs::attack, "Attack", makeSkewedRange(0.5f, 100.0f, 12.0f), 18.0f);
    addFloat(params, ParamIDs::release, "Release", makeSkewedRange(30.0f, 2000.0f, 220.0f), 240.0f);
    addFloat(params, ParamIDs::mix, "Mix", makeRange(0.0f, 100.0f), 100.0f);
    addFloat(params, ParamIDs::output, "Output", makeRange(-24.0f, 24.0f), 0.0f);
    addFloat(params, ParamIDs::tubeDrive, "Tube Drive", makeRange(0.0f, 100.0f), 34.0f);
    params.push_back(std::make_unique<juce::AudioParameterChoice>(makeId(ParamIDs::tubeCharacter), "Tube Character",
                                                                  juce::StringArray{"Clean", "Warm", "Rich", "Hot"},
                                                                  static_cast<int>(TubeCharacter::Warm)));
    addBool(params, ParamIDs::sidechainOn, "Detector HPF On", true);
    addBool(params, ParamIDs::externalSidechain, "External Sidechain", false);
    addFloat(params, ParamIDs::sidechainHPF, "Sidechain HPF", makeSkewedRange(20.0f, 500.0f, 90.0f), 90.0f);
    addFloat(params, ParamIDs::stereoLink, "Stereo Link", makeRange(0.0f, 100.0f), 100.0f);
    addBool(params, ParamIDs::autoGain, "Auto Gain", false);
    addBool(params, ParamIDs::autoRelease, "Auto Release", false);
    addBool(params, ParamIDs::transformer, "Transformer", false);
    addBool(params, ParamIDs::softClipper, "Soft Clipper", true);

    return Layout(params.begin(), params.end());
}

//==============================================================================================
const juce::String K27CompressorAudioProcessor::getName() const
{
    return "K27 Compressor";
}

void K27CompressorAudioProcessor::prepareToPlay(double sampleRate, int /*samplesPerBlock*/)
{
    // A rate that is not a number falls back like zero and negative rates: every time counts one sample.
    currentSampleRate = std::isnan(sampleRate) ? 0.0 : sampleRate;

    const int rampSteps = rampLengthInSamples(sampleRate, 0.02);
    const int characterSteps = rampLengthInSamples(sampleRate, 0.03);
    const auto smoothers = smoothersInOrder();
    const auto targets = presentSmootherTargets();
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i]->reset(smoothers[i] == &tubeCharacterSmoother ? characterSteps : rampSteps);
        smoothers[i]->setCurrentAndTargetValue(targets[i]);
    }

    for (auto* state :
         {&envelope, &meanSquare, &hpfPrevInput, &hpfPrevOutput, &transformerLowpass, &dcPrevInput, &dcPrevOutput})
        state->fill(0.0f);
    gainReductionDb.fill(0.0);
}

void K27CompressorAudioProcessor::releaseResources() {}

//==============================================================================================
// Signal chain helpers

namespace
{
// Tube colour per character: Clean, Warm, Rich, Hot.
constexpr std::array<float, 4> tubeDriveScale{0.9f, 1.0f, 1.12f, 1.28f};
constexpr std::array<float, 4> tubeBias{0.008f, 0.03f, 0.055f, 0.085f};
constexpr std::array<float, 4> tubeAmount{0.16f, 0.3f, 0.44f, 0.58f};

constexpr float twoPi = 6.2831855f;
constexpr float dcBlockerRc = 0.022736419f; // 1 / (2 pi x 7 Hz)
constexpr float kneeDb = 6.0f;
constexpr float levelOffset = 0.000001f;
constexpr float detectorFloorDb = -96.0f;
constexpr float peakDecayPerBlock = 0.88f;
// Beyond this magnitude (360 dB over full scale) the detector could no longer square a sample.
constexpr float largestUsableSample = 1.0e18f;

// A sample that is not finite, or too large for the detector, counts as silence.
float usableOrSilence(float x)
{
    return std::abs(x) <= largestUsableSample ? x : 0.0f;
}

float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

float clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// A one-pole smoothing coefficient for a time in milliseconds; never shorter than one sample.
float timeCoefficient(double sampleRate, float milliseconds)
{
    const float samples = (static_cast<float>(sampleRate) * milliseconds) * 0.001f;
    return std::exp(-1.0f / std::max(samples, 1.0f));
}

float interpolateCharacterTable(const std::array<float, 4>& table, float character)
{
    // Limited to 0..3; a value that is not a number reads as 0.
    const float t = character > 0.0f ? std::min(character, 3.0f) : 0.0f;
    const int i0 = juce::jlimit(0, 3, static_cast<int>(std::floor(t)));
    const int i1 = juce::jlimit(0, 3, i0 + 1);
    const float low = table[static_cast<size_t>(i0)];
    const float high = table[static_cast<size_t>(i1)];
    return low + (high - low) * (t - static_cast<float>(i0));
}

// The tube tables for one character value.
struct ToneShape
{
    float driveScale = 1.0f;
    float bias = 0.0f;
    float tanhBias = 0.0f;
    float amount = 0.0f;
};

ToneShape makeToneShape(float character)
{
    ToneShape tone;
    tone.driveScale = interpolateCharacterTable(tubeDriveScale, character);
    tone.bias = interpolateCharacterTable(tubeBias, character);
    tone.tanhBias = std::tanh(tone.bias);
    tone.amount = interpolateCharacterTable(tubeAmount, character);
    return tone;
}

// A tube stage's curve for one drive and gain-reduction amount (0 to 1).
struct TubeShape
{
    float k = 1.0f;
    float bias = 0.0f;
    float tanhBias = 0.0f;
    float weight = 0.0f;
    float normaliser = 1.0f;
};

TubeShape makeTubeShape(float drive, float reductionAmount, const ToneShape& tone)
{
    const float e = juce::jlimit(0.0f, 1.65f, drive);
    TubeShape shape;
    shape.k = (reductionAmount * 1.2f + 2.3f) * e * tone.driveScale + 1.0f;
    shape.bias = tone.bias;
    shape.tanhBias = tone.tanhBias;
    shape.weight = juce::jlimit(0.0f, 0.9f, ((e * 0.92f + 0.4f) + reductionAmount * 0.22f) * tone.amount);
    shape.normaliser = 1.0f / ((shape.k - 1.0f) * 0.14f + 1.0f);
    return shape;
}

float tubeStage(float x, const TubeShape& shape)
{
    const float shaped = (std::tanh(shape.k * x + shape.bias) - shape.tanhBias) * shape.normaliser;
    return (shaped - x) * shape.weight + x;
}

// The transformer's saturation; the caller has already moved its low-pass memory on.
float transformerShape(float y, float lowpass, float reductionAmount)
{
    const float t = std::tanh(((reductionAmount * 0.1f + 0.1f) * lowpass + y) * (reductionAmount * 0.6f + 1.0f));
    return (t - y) * (reductionAmount * 0.18f + 0.1f) + y;
}

float onePoleHighPass(float x, float alpha, float& prevInput, float& prevOutput)
{
    const float y = (x + prevOutput - prevInput) * alpha;
    prevInput = x;
    prevOutput = y;
    return y;
}

// Gain reduction in dB for a level, with a soft knee of kneeDb; slope is 1 - 1 / ratio.
float softKneeGainReduction(float levelDb, float thresholdDb, float slope)
{
    const float over = levelDb - thresholdDb;
    const float halfKnee = kneeDb / 2.0f;
    if (over <= -halfKnee)
        return 0.0f;
    if (over >= halfKnee)
        return slope * over;
    return (over + halfKnee) * slope * (over + halfKnee) / (2.0f * kneeDb);
}

// Keeps the largest finite magnitude; a sample that is not finite leaves the meter alone.
void trackPeak(float& blockMaximum, float sample)
{
    const float magnitude = std::abs(sample);
    if (magnitude > blockMaximum && magnitude <= std::numeric_limits<float>::max())
        blockMaximum = magnitude;
}

bool allFinite(std::initializer_list<float> values)
{
    for (const float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

void publishPeak(std::atomic<float>& peak, float blockMaximum)
{
    const float held = peak.load() * peakDecayPerBlock;
    peak.exchange(std::max(held, blockMaximum));
}

void setSmootherTarget(juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoother, float target)
{
    // An unchanged target must not restart the ramp.
    if (target != smoother.getTargetValue())
        smoother.setTargetValue(target);
}
} // namespace

struct K27CompressorAudioProcessor::ChannelIO
{
    std::array<float*, 2> main{};
    std::array<const float*, 2> sidechain{};
    int numMain = 0;
    int numSidechain = 0;
    int numSamples = 0;
};

struct K27CompressorAudioProcessor::BlockSettings
{
    float inputGain = 1.0f;
    float thresholdDb = 0.0f;
    float kneeSlope = 0.0f;
    float releaseMs = 0.0f;
    float mixAmount = 0.0f;
    float outputGain = 1.0f;
    float driveAmount = 0.0f;
    float stereoLinkAmount = 0.0f;
    float hpfAlpha = 0.0f;
    float dcAlpha = 0.0f;
    float envelopeAttackCoeff = 0.0f;
    float envelopeReleaseCoeff = 0.0f;
    float rmsCoeff = 0.0f;
    float gainAttackCoeff = 0.0f;
    float unityReleaseCoeff = 0.0f; // the release coefficient while the release factor is exactly 1
    float stage2Drive = 0.0f;
    float compensationGain = 1.0f;
};

struct K27CompressorAudioProcessor::SampleControls
{
    float power;
    float character;
    float detectorHpf;
    float externalSidechain;
    float autoGain;
    float autoRelease;
    float transformer;
    float softClipper;
};

struct K27CompressorAudioProcessor::ChainScratch
{
    float toneCharacter = std::numeric_limits<float>::quiet_NaN(); // the character the shapes below are for
    ToneShape tone;
    TubeShape firstStage;
    std::array<float, 2> inputMaximum{};
    std::array<float, 2> outputMaximum{};
};

// A stretch of a block that the chain works through one stage at a time. Every sample still sees
// exactly the arithmetic of the sample-by-sample chain; running a stage over many samples before
// the next lets the processor overlap the samples' independent transcendental functions.
struct K27CompressorAudioProcessor::Chunk
{
    static constexpr int capacity = 64;
    using Samples = std::array<float, capacity>;

    int start = 0; // the chunk's first sample in the block
    int count = 0;
    std::array<SampleControls, capacity> controls{};
    std::array<ToneShape, capacity> tone{};
    std::array<TubeShape, capacity> firstStageShape{};
    std::array<Samples, 2> dry{};
    std::array<Samples, 2> firstStage{};
    std::array<Samples, 2> level{};
    std::array<Samples, 2> reduction{};
    std::array<Samples, 2> colourAmount{};
    std::array<Samples, 2> wet{};
};

K27CompressorAudioProcessor::RawParameters
K27CompressorAudioProcessor::findRawParameters(const juce::AudioProcessorValueTreeState& state)
{
    auto find = [&state](const char* id)
    {
        RawParameter raw;
        raw.value = state.getRawParameterValue(id);
        if (const auto* parameter = state.getParameter(id))
            raw.lastFinite = parameter->convertFrom0to1(parameter->getDefaultValue());
        return raw;
    };
    RawParameters raw;
    raw.power = find(ParamIDs::power);
    raw.input = find(ParamIDs::input);
    raw.threshold = find(ParamIDs::threshold);
    raw.ratio = find(ParamIDs::ratio);
    raw.attack = find(ParamIDs::attack);
    raw.release = find(ParamIDs::release);
    raw.mix = find(ParamIDs::mix);
    raw.output = find(ParamIDs::output);
    raw.tubeDrive = find(ParamIDs::tubeDrive);
    raw.tubeCharacter = find(ParamIDs::tubeCharacter);
    raw.sidechainOn = find(ParamIDs::sidechainOn);
    raw.externalSidechain = find(ParamIDs::externalSidechain);
    raw.sidechainHPF = find(ParamIDs::sidechainHPF);
    raw.stereoLink = find(ParamIDs::stereoLink);
    raw.autoGain = find(ParamIDs::autoGain);
    raw.autoRelease = find(ParamIDs::autoRelease);
    raw.transformer = find(ParamIDs::transformer);
    raw.softClipper = find(ParamIDs::softClipper);
    return raw;
}

float K27CompressorAudioProcessor::readRaw(RawParameter& raw)
{
    // A host can set a value that is not a number, and the parameter keeps it: the chain goes on
    // with the last finite value it read.
    if (raw.value == nullptr)
        return 0.0f;
    const float value = raw.value->load();
    if (std::isfinite(value))
        raw.lastFinite = value;
    return raw.lastFinite;
}

float K27CompressorAudioProcessor::switchValue(RawParameter& raw)
{
    return readRaw(raw) >= 0.5f ? 1.0f : 0.0f;
}

int K27CompressorAudioProcessor::rampLengthInSamples(double sampleRate, double seconds)
{
    const double steps = std::floor(sampleRate * seconds);
    if (!(steps > 0.0)) // none, negative or not a number: the value jumps
        return 0;
    constexpr auto longest = std::numeric_limits<int>::max();
    return steps < static_cast<double>(longest) ? static_cast<int>(steps) : longest;
}

std::array<K27CompressorAudioProcessor::Smoother*, 8> K27CompressorAudioProcessor::smoothersInOrder()
{
    return {&powerSmoother,    &tubeCharacterSmoother, &sidechainOnSmoother, &externalSidechainSmoother,
            &autoGainSmoother, &autoReleaseSmoother,   &transformerSmoother, &softClipperSmoother};
}

std::array<float, 8> K27CompressorAudioProcessor::presentSmootherTargets()
{
    auto& raw = rawParameters;
    return {switchValue(raw.power),       readRaw(raw.tubeCharacter),
            switchValue(raw.sidechainOn), switchValue(raw.externalSidechain),
            switchValue(raw.autoGain),    switchValue(raw.autoRelease),
            switchValue(raw.transformer), switchValue(raw.softClipper)};
}

K27CompressorAudioProcessor::ChannelIO K27CompressorAudioProcessor::findChannels(juce::AudioBuffer<float>& buffer) const
{
    // Channel counts never exceed what the buffer really holds.
    ChannelIO io;
    const int available = buffer.getNumChannels();
    io.numSamples = buffer.getNumSamples();
    io.numMain = std::min({getChannelCountOfBus(false, 0), available, 2});
    for (int ch = 0; ch < io.numMain; ++ch)
        io.main[static_cast<size_t>(ch)] = buffer.getWritePointer(ch);

    if (getBusCount(true) > 1)
    {
        const int offset = getChannelIndexInProcessBlockBuffer(true, 1, 0);
        io.numSidechain = std::max(0, std::min({getChannelCountOfBus(true, 1), available - offset, 2}));
        for (int ch = 0; ch < io.numSidechain; ++ch)
            io.sidechain[static_cast<size_t>(ch)] = buffer.getReadPointer(offset + ch);
    }
    return io;
}

K27CompressorAudioProcessor::BlockSettings K27CompressorAudioProcessor::readBlockSettings()
{
    auto& raw = rawParameters;
    BlockSettings block;
    const float power = switchValue(raw.power);
    block.inputGain = juce::Decibels::decibelsToGain(readRaw(raw.input));
    block.thresholdDb = readRaw(raw.threshold);
    const float compressionRatio = readRaw(raw.ratio);
    const float attackMs = readRaw(raw.attack);
    block.releaseMs = readRaw(raw.release);
    block.mixAmount = readRaw(raw.mix) * 0.01f;
    block.outputGain = juce::Decibels::decibelsToGain(readRaw(raw.output));
    block.driveAmount = readRaw(raw.tubeDrive) * 0.01f;
    const float character = readRaw(raw.tubeCharacter);
    const float detectorHpf = switchValue(raw.sidechainOn);
    const float externalSidechain = switchValue(raw.externalSidechain);
    const float detectorCutoff = readRaw(raw.sidechainHPF);
    block.stereoLinkAmount = readRaw(raw.stereoLink) * 0.01f;
    const float autoGain = switchValue(raw.autoGain);
    const float autoRelease = switchValue(raw.autoRelease);
    const float transformer = switchValue(raw.transformer);
    const float softClipper = switchValue(raw.softClipper);

    setSmootherTarget(powerSmoother, power);
    setSmootherTarget(tubeCharacterSmoother, character);
    setSmootherTarget(sidechainOnSmoother, detectorHpf);
    setSmootherTarget(externalSidechainSmoother, externalSidechain);
    setSmootherTarget(autoGainSmoother, autoGain);
    setSmootherTarget(autoReleaseSmoother, autoRelease);
    setSmootherTarget(transformerSmoother, transformer);
    setSmootherTarget(softClipperSmoother, softClipper);

    const float dt = static_cast<float>(1.0 / std::max(currentSampleRate, 1.0));
    const float hpfRc = 1.0f / (twoPi * std::max(detectorCutoff, 20.0f));
    block.hpfAlpha = hpfRc / (hpfRc + dt);
    block.dcAlpha = dcBlockerRc / (dcBlockerRc + dt);
    block.envelopeAttackCoeff = timeCoefficient(currentSampleRate, std::max(attackMs * 0.22f, 0.05f));
    block.envelopeReleaseCoeff = timeCoefficient(currentSampleRate, std::max(block.releaseMs * 0.48f, 8.0f));
    block.rmsCoeff = timeCoefficient(currentSampleRate, std::max(attackMs * 0.75f, 3.0f));
    block.gainAttackCoeff = timeCoefficient(currentSampleRate, attackMs);
    block.unityReleaseCoeff = timeCoefficient(currentSampleRate, 1.0f * block.releaseMs);

    block.kneeSlope = 1.0f - 1.0f / compressionRatio;
    block.stage2Drive = (block.driveAmount * 0.9f + 0.75f) * block.driveAmount;
    block.compensationGain = juce::Decibels::decibelsToGain(block.driveAmount * -2.0f * block.driveAmount);
    return block;
}

K27CompressorAudioProcessor::SampleControls K27CompressorAudioProcessor::nextSampleControls()
{
    // Braced initialisation advances the smoothers in this order.
    return {powerSmoother.getNextValue(),       tubeCharacterSmoother.getNextValue(),
            sidechainOnSmoother.getNextValue(), externalSidechainSmoother.getNextValue(),
            autoGainSmoother.getNextValue(),    autoReleaseSmoother.getNextValue(),
            transformerSmoother.getNextValue(), softClipperSmoother.getNextValue()};
}

float K27CompressorAudioProcessor::sidechainSample(const ChannelIO& io, int channel, int sample)
{
    if (io.numSidechain <= 0)
        return 0.0f;
    if (io.numMain == 1 && io.numSidechain > 1)
    {
        // A mono main bus follows whichever sidechain channel is louder at this sample.
        const float a = usableOrSilence(io.sidechain[0][sample]);
        const float b = usableOrSilence(io.sidechain[1][sample]);
        return std::abs(b) > std::abs(a) ? b : a;
    }
    return usableOrSilence(io.sidechain[static_cast<size_t>(std::min(channel, io.numSidechain - 1))][sample]);
}

void K27CompressorAudioProcessor::prepareChunkControls(Chunk& chunk, const BlockSettings& block, ChainScratch& scratch)
{
    for (int i = 0; i < chunk.count; ++i)
    {
        const auto n = static_cast<size_t>(i);
        chunk.controls[n] = nextSampleControls();
        const float character = chunk.controls[n].character;
        if (!(character == scratch.toneCharacter))
        {
            scratch.toneCharacter = character;
            scratch.tone = makeToneShape(character);
            scratch.firstStage = makeTubeShape(block.driveAmount, 0.0f, scratch.tone);
        }
        chunk.tone[n] = scratch.tone;
        chunk.firstStageShape[n] = scratch.firstStage;
    }
}

void K27CompressorAudioProcessor::runInputStage(const ChannelIO& io, const BlockSettings& block, Chunk& chunk,
                                                ChainScratch& scratch)
{
    for (int ch = 0; ch < io.numMain; ++ch)
    {
        const auto slot = static_cast<size_t>(ch);
        const float* input = io.main[slot] + chunk.start;
        for (size_t n = 0; n < static_cast<size_t>(chunk.count); ++n)
        {
            const float gained = input[n] * block.inputGain;
            const float x = usableOrSilence(gained);
            chunk.dry[slot][n] = x == gained ? input[n] : 0.0f;
            trackPeak(scratch.inputMaximum[slot], x);
            chunk.firstStage[slot][n] = tubeStage(x, chunk.firstStageShape[n]);
        }
    }
}

void K27CompressorAudioProcessor::runDetector(const ChannelIO& io, const BlockSettings& block, Chunk& chunk)
{
    for (int ch = 0; ch < io.numMain; ++ch)
    {
        const auto slot = static_cast<size_t>(ch);
        for (int i = 0; i < chunk.count; ++i)
        {
            const auto n = static_cast<size_t>(i);
            const auto& controls = chunk.controls[n];
            const float detectorInput =
                lerp(chunk.firstStage[slot][n], sidechainSample(io, ch, chunk.start + i), controls.externalSidechain);
            chunk.level[slot][n] = detectLevel(slot, detectorInput, block, controls);
            if (!allFinite({hpfPrevInput[slot], hpfPrevOutput[slot], envelope[slot], meanSquare[slot]}))
            {
                // Only the detector restarts; the gain reduction carries on from where it is.
                hpfPrevInput[slot] = hpfPrevOutput[slot] = envelope[slot] = meanSquare[slot] = 0.0f;
                chunk.level[slot][n] = 0.0f;
            }
        }
    }
}

void K27CompressorAudioProcessor::runGainComputer(const ChannelIO& io, const BlockSettings& block, Chunk& chunk)
{
    const auto count = static_cast<size_t>(chunk.count);
    Chunk::Samples maxLevel;
    for (size_t n = 0; n < count; ++n)
        maxLevel[n] = io.numMain > 1 ? std::max(chunk.level[0][n], chunk.level[1][n]) : chunk.level[0][n];

    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        // Stereo link and the soft-knee target; no sample depends on another here.
        Chunk::Samples target;
        for (size_t n = 0; n < count; ++n)
        {
            const float level = chunk.level[slot][n];
            const float linked = (maxLevel[n] - level) * block.stereoLinkAmount + level + levelOffset;
            const float levelDb = juce::Decibels::gainToDecibels(linked, detectorFloorDb);
            target[n] = softKneeGainReduction(levelDb, block.thresholdDb, block.kneeSlope);
        }

        // Attack and release smoothing of the gain reduction.
        // The recursion runs in double precision: in single precision its steps would stall above
        // the target once they fall below the resolution of the reduction (long releases, high rates).
        double reduction = gainReductionDb[slot];
        for (size_t n = 0; n < count; ++n)
        {
            const float present = static_cast<float>(reduction);
            const float coeff =
                target[n] > reduction ? block.gainAttackCoeff : releaseCoefficient(present, block, chunk.controls[n]);
            reduction = (reduction - target[n]) * coeff + target[n];
            if (!std::isfinite(reduction))
                reduction = 0.0;
            const float reductionDb = static_cast<float>(reduction);
            chunk.reduction[slot][n] = reductionDb;
            chunk.colourAmount[slot][n] = clamp01(reductionDb / 18.0f);
        }
        gainReductionDb[slot] = reduction;
    }
}

void K27CompressorAudioProcessor::runColourStages(const ChannelIO& io, const BlockSettings& block, Chunk& chunk)
{
    const auto count = static_cast<size_t>(chunk.count);
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        auto& signal = chunk.wet[slot];
        const auto& g = chunk.colourAmount[slot];

        // Gain reduction, make-up gain and transformer.
        for (size_t n = 0; n < count; ++n)
        {
            const auto& controls = chunk.controls[n];
            const float reduction = chunk.reduction[slot][n];
            float y = chunk.firstStage[slot][n] * juce::Decibels::decibelsToGain(-reduction);
            if (controls.autoGain != 0.0f) // fully off, the make-up gain is exactly 1
                y = y * juce::Decibels::decibelsToGain(reduction * 0.33f * controls.autoGain);

            // The low-pass follows the signal whatever the switch; fully off, a non-zero y passes as it is.
            float& lowpass = transformerLowpass[slot];
            lowpass = (y - lowpass) * 0.075f + lowpass;
            signal[n] = controls.transformer == 0.0f && y != 0.0f
                            ? y
                            : lerp(y, transformerShape(y, lowpass, g[n]), controls.transformer);
            if (!std::isfinite(lowpass))
                lowpass = 0.0f;
        }

        // Second tube stage, driven harder as the gain reduction grows, and drive compensation.
        for (size_t n = 0; n < count; ++n)
        {
            const float pre = (g[n] * 0.5f + 0.36f) * block.driveAmount + 1.0f;
            const float v = tubeStage(signal[n] * pre, makeTubeShape(block.stage2Drive, g[n], chunk.tone[n])) / pre;
            signal[n] = v * block.compensationGain;
        }

        // Soft clipper; fully off, its crossfade adds an exact zero.
        for (size_t n = 0; n < count; ++n)
        {
            const float k = chunk.controls[n].softClipper;
            const float v = signal[n];
            signal[n] = k == 0.0f ? v + 0.0f : (std::tanh(v * 1.16f) * 0.96f - v) * k + v;
        }
    }
}

void K27CompressorAudioProcessor::runOutputStage(const ChannelIO& io, const BlockSettings& block, Chunk& chunk,
                                                 ChainScratch& scratch)
{
    for (int ch = 0; ch < io.numMain; ++ch)
    {
        const auto slot = static_cast<size_t>(ch);
        float* output = io.main[slot] + chunk.start;
        for (size_t n = 0; n < static_cast<size_t>(chunk.count); ++n)
        {
            const float wet = onePoleHighPass(chunk.wet[slot][n], block.dcAlpha, dcPrevInput[slot], dcPrevOutput[slot]);
            const float dry = chunk.dry[slot][n];
            const float mixed = ((wet - dry) * block.mixAmount + dry) * block.outputGain;
            const float power = chunk.controls[n].power;
            // Fully off leaves the input itself, whatever the chain computed; otherwise nothing that
            // is not finite reaches the output.
            if (power != 0.0f)
            {
                const float out = (mixed - dry) * power + dry;
                output[n] = std::isfinite(out) ? out : 0.0f;
            }
            trackPeak(scratch.outputMaximum[slot], output[n]);
            if (!allFinite({dcPrevInput[slot], dcPrevOutput[slot]}))
                dcPrevInput[slot] = dcPrevOutput[slot] = 0.0f;
        }
    }
}

float K27CompressorAudioProcessor::detectLevel(size_t slot, float detectorInput, const BlockSettings& block,
                                               const SampleControls& controls)
{
    const float filtered = onePoleHighPass(detectorInput, block.hpfAlpha, hpfPrevInput[slot], hpfPrevOutput[slot]);
    const float r = std::abs(lerp(detectorInput, filtered, controls.detectorHpf));
    const float envelopeCoeff = r > envelope[slot] ? block.envelopeAttackCoeff : block.envelopeReleaseCoeff;
    envelope[slot] = (envelope[slot] - r) * envelopeCoeff + r;
    meanSquare[slot] = (meanSquare[slot] - r * r) * block.rmsCoeff + r * r;
    return envelope[slot] * 0.42f + std::sqrt(std::max(meanSquare[slot], 0.0f)) * 0.58f;
}

float K27CompressorAudioProcessor::releaseCoefficient(float reduction, const BlockSettings& block,
                                                      const SampleControls& controls) const
{
    // Programme-dependent release: longer as the present gain reduction grows.
    const float amount = clamp01(reduction / 14.0f);
    const float factor = (amount * 1.15f + 0.65f - 1.0f) * controls.autoRelease + 1.0f;
    if (factor == 1.0f)
        return block.unityReleaseCoeff;
    return timeCoefficient(currentSampleRate, factor * block.releaseMs);
}

void K27CompressorAudioProcessor::publishPeaks(const ChainScratch& scratch)
{
    for (size_t slot = 0; slot < 2; ++slot)
    {
        publishPeak(inputPeak[slot], scratch.inputMaximum[slot]);
        publishPeak(outputPeak[slot], scratch.outputMaximum[slot]);
    }
}

void K27CompressorAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& /*midi*/)
{
    juce::ScopedNoDenormals noDenormals;

    const auto io = findChannels(buffer);
    if (io.numMain <= 0)
        return;

    const auto block = readBlockSettings();
    ChainScratch scratch;
    Chunk chunk;
    for (chunk.start = 0; chunk.start < io.numSamples; chunk.start += Chunk::capacity)
    {
        chunk.count = std::min(Chunk::capacity, io.numSamples - chunk.start);
        prepareChunkControls(chunk, block, scratch);
        runInputStage(io, block, chunk, scratch);
        runDetector(io, block, chunk);
        runGainComputer(io, block, chunk);
        runColourStages(io, block, chunk);
        runOutputStage(io, block, chunk, scratch);
    }

    publishPeaks(scratch);
}

double K27CompressorAudioProcessor::getTailLengthSeconds() const
{
    return 0.35;
}

bool K27CompressorAudioProcessor::acceptsMidi() const
{
    return false;
}

bool K27CompressorAudioProcessor::producesMidi() const
{
    return false;
}

bool K27CompressorAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* K27CompressorAudioProcessor::createEditor()
{
    return new K27CompressorAudioProcessorEditor(*this);
}

bool K27CompressorAudioProcessor::hasEditor() const
{
    return true;
}

int K27CompressorAudioProcessor::getNumPrograms()
{
    return 1;
}

int K27CompressorAudioProcessor::getCurrentProgram()
{
    return 0;
}

void K27CompressorAudioProcessor::setCurrentProgram(int /*index*/) {}

const juce::String K27CompressorAudioProcessor::getProgramName(int /*index*/)
{
    return {};
}

void K27CompressorAudioProcessor::changeProgramName(int /*index*/, const juce::String& /*newName*/) {}

void K27CompressorAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = getFullState();
    replaceNonFiniteNumbers(state);
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void K27CompressorAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // A chunk is outside input: anything unreadable, oversized or holding unusable numbers is
    // ignored as a whole, so that a restore either applies completely or changes nothing.
    const auto tree = StateChunkReader::read(data, sizeInBytes);
    if (!tree.isValid() || !isRestorableState(tree))
        return;

    applyState(tree, true);
    dropPendingTransaction();
    undoManager.clearUndoHistory();
    lastPackedState.reset();
}

//==============================================================================================
namespace
{
namespace StateProps
{
inline constexpr const char* id = "id";
inline constexpr const char* value = "value";
inline constexpr const char* presetName = "uiCurrentPresetName";
inline constexpr const char* presetIsUser = "uiCurrentPresetIsUser";
inline constexpr const char* presetModified = "uiCurrentPresetModified";
inline constexpr const char* windowWidth = "uiSavedWindowWidth";
inline constexpr const char* windowHeight = "uiSavedWindowHeight";
inline constexpr const char* windowSizeSet = "uiSavedWindowSizeSet";
} // namespace StateProps

// Plain decimal notation only ("-20", "0.5", "1e3"): no "nan", "inf", hex or trailing words. Parsed
// without the framework's text-to-number conversion, whose exponent arithmetic overflows on texts
// such as "1e9999999999", and independent of the locale.
std::optional<double> parseNumberText(const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty() || utf8.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return std::nullopt;

    const auto* first = utf8.data();
    const auto* last = utf8.data() + utf8.size();
    if (*first == '+')
        ++first;
    double number = 0.0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return number;
}

// A stored number as a parameter or the editor size can take it: finite, also once narrowed to
// float. Empty when the value is anything else.
std::optional<float> readStoredNumber(const juce::var& stored)
{
    double number = 0.0;
    if (stored.isString())
    {
        const auto parsed = parseNumberText(stored.toString());
        if (!parsed)
            return std::nullopt;
        number = *parsed;
    }
    else if (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
    {
        number = static_cast<double>(stored);
    }
    else
    {
        return std::nullopt;
    }

    const auto narrowed = static_cast<float>(number);
    if (!std::isfinite(number) || !std::isfinite(narrowed))
        return std::nullopt;
    return narrowed;
}

// Sets a property as a number even where an equal-looking text is stored (the framework would
// keep the text, which then compares unequal to the number the parameter writes back).
void setNumberProperty(juce::ValueTree& tree, const char* name, double number)
{
    tree.removeProperty(name, nullptr);
    tree.setProperty(name, number, nullptr);
}

void setBoolProperty(juce::ValueTree& tree, const char* name, bool flag)
{
    tree.removeProperty(name, nullptr);
    tree.setProperty(name, flag, nullptr);
}

void copyRootProperties(const juce::ValueTree& from, juce::ValueTree& to)
{
    for (int i = 0; i < from.getNumProperties(); ++i)
    {
        const auto name = from.getPropertyName(i);
        to.setProperty(name, from.getProperty(name), nullptr);
    }
}
} // namespace

juce::ValueTree K27CompressorAudioProcessor::getFullState()
{
    auto state = valueTreeState.copyState();
    {
        const juce::ScopedLock lock(presetLock);
        state.removeProperty(StateProps::presetName, nullptr);
        state.setProperty(StateProps::presetName, currentPresetName, nullptr);
        setBoolProperty(state, StateProps::presetIsUser, currentPresetIsUser);
    }
    setBoolProperty(state, StateProps::presetModified, currentPresetModified.load());
    setNumberProperty(state, StateProps::windowWidth, static_cast<double>(savedWindowWidth.load()));
    setNumberProperty(state, StateProps::windowHeight, static_cast<double>(savedWindowHeight.load()));
    setBoolProperty(state, StateProps::windowSizeSet, savedWindowSizeSet.load());
    return state;
}

void K27CompressorAudioProcessor::applyState(const juce::ValueTree& tree, bool restorePresetInfo)
{
    if (!tree.isValid())
        return;

    const juce::ScopedLock processingLock(getCallbackLock());

    const auto name = tree.getProperty(StateProps::presetName, "Presets").toString();
    const auto isUser = static_cast<bool>(tree.getProperty(StateProps::presetIsUser, false));
    const auto modified = static_cast<bool>(tree.getProperty(StateProps::presetModified, false));

    auto merged = valueTreeState.copyState();
    copyRootProperties(tree, merged);
    mergeParameterChildren(tree, merged);

    applyingState.store(true);
    valueTreeState.replaceState(merged);
    publishDiscreteParameterValues();
    storeParameterValuesAsNumbers();
    applyingState.store(false);

    if (restorePresetInfo)
        setCurrentPreset(name, isUser, modified);
    restoreSavedWindowSize(tree);
}

bool K27CompressorAudioProcessor::isRestorableState(const juce::ValueTree& tree) const
{
    for (const auto& child : tree)
    {
        const auto id = child.getProperty(StateProps::id).toString();
        if (id.isEmpty() || valueTreeState.getParameter(id) == nullptr)
            continue;
        if (child.hasProperty(StateProps::value) && !readStoredNumber(child.getProperty(StateProps::value)))
            return false;
    }
    for (const auto* size : {StateProps::windowWidth, StateProps::windowHeight})
        if (tree.hasProperty(size) && !readStoredNumber(tree.getProperty(size)))
            return false;
    return true;
}

void K27CompressorAudioProcessor::mergeParameterChildren(const juce::ValueTree& incoming, juce::ValueTree& merged) const
{
    bool externalSeen = false;
    for (const auto& child : incoming)
    {
        const auto id = child.getProperty(StateProps::id).toString();
        if (id.isEmpty())
            continue;
        auto target = merged.getChildWithProperty(StateProps::id, id);
        if (!target.isValid())
            continue;

        // A value no parameter can take is skipped as if the child were absent.
        std::optional<float> number;
        if (child.hasProperty(StateProps::value))
        {
            number = readStoredNumber(child.getProperty(StateProps::value));
            if (!number)
                continue;
        }

        target.copyPropertiesAndChildrenFrom(child, nullptr);
        if (number)
            setNumberProperty(target, StateProps::value, static_cast<double>(*number));
        externalSeen = externalSeen || id == ParamIDs::externalSidechain;
    }

    if (!externalSeen)
    {
        auto external = merged.getChildWithProperty(StateProps::id, juce::String(ParamIDs::externalSidechain));
        if (external.isValid())
            setNumberProperty(external, StateProps::value, 0.0);
    }
}

// An on/off parameter keeps whatever normalised value the host last sent (0.72 reads as on), and
// restoring "on" over it changes nothing inside the parameter tree. The host would go on reading
// 0.72, so every discrete parameter whose host-visible value is not exactly its restored value is
// set and reported. Continuous parameters always hold the normalised form of their own value.
void K27CompressorAudioProcessor::publishDiscreteParameterValues()
{
    for (const auto* id : ParamIDs::all)
    {
        auto* param = valueTreeState.getParameter(id);
        if (param == nullptr || !param->isDiscrete())
            continue;
        const auto wanted = param->convertTo0to1(getParameterValue(id));
        if (param->getValue() != wanted)
            param->setValueNotifyingHost(wanted);
    }
}

// The parameter tree holds each value as the number the parameter writes back itself, so a value
// restored from text (or clamped, or snapped) compares equal to the same value set by a control.
void K27CompressorAudioProcessor::storeParameterValuesAsNumbers()
{
    auto tree = valueTreeState.copyState();
    bool changed = false;
    for (auto child : tree)
    {
        const auto* raw = valueTreeState.getRawParameterValue(child.getProperty(StateProps::id).toString());
        if (raw == nullptr)
            continue;
        const auto wanted = static_cast<double>(raw->load());
        const auto* stored = child.getPropertyPointer(StateProps::value);
        if (stored != nullptr && stored->isDouble() && static_cast<double>(*stored) == wanted)
            continue;
        setNumberProperty(child, StateProps::value, wanted);
        changed = true;
    }
    if (changed)
        valueTreeState.replaceState(tree);
}

// A non-finite number that reached a parameter (a host may send NaN) would make the whole chunk
// unreadable on the next restore: the chunk stores that parameter's default instead, and a
// non-finite saved editor size as not set.
void K27CompressorAudioProcessor::replaceNonFiniteNumbers(juce::ValueTree& state) const
{
    for (auto child : state)
    {
        auto* param = valueTreeState.getParameter(child.getProperty(StateProps::id).toString());
        if (param != nullptr && child.hasProperty(StateProps::value) &&
            !readStoredNumber(child.getProperty(StateProps::value)))
            setNumberProperty(child, StateProps::value,
                              static_cast<double>(param->convertFrom0to1(param->getDefaultValue())));
    }
    for (const auto* size : {StateProps::windowWidth, StateProps::windowHeight})
    {
        if (state.hasProperty(size) && !readStoredNumber(state.getProperty(size)))
        {
            setNumberProperty(state, size, 500.0);
            setBoolProperty(state, StateProps::windowSizeSet, false);
        }
    }
}

void K27CompressorAudioProcessor::restoreSavedWindowSize(const juce::ValueTree& tree)
{
    const auto sizeSet = static_cast<bool>(tree.getProperty(StateProps::windowSizeSet, savedWindowSizeSet.load()));
    if (!sizeSet)
    {
        savedWindowSizeSet.store(false);
        return;
    }
    const auto width = readStoredNumber(tree.getProperty(StateProps::windowWidth)).value_or(savedWindowWidth.load());
    const auto height = readStoredNumber(tree.getProperty(StateProps::windowHeight)).value_or(savedWindowHeight.load());
    savedWindowWidth.store(width);
    savedWindowHeight.store(height);
    savedWindowSizeSet.store(true);
}

//==============================================================================================
void K27CompressorAudioProcessor::beginFullStateTransaction(const juce::String& name)
{
    if (undoRedoBusy.load() || transactionPending)
        return;
    undoManager.beginNewTransaction(name);
    transactionSnapshot = getFullState();
    transactionPending = true;
}

void K27CompressorAudioProcessor::endFullStateTransaction()
{
    if (!transactionPending)
        return;

    const auto before = transactionSnapshot;
    dropPendingTransaction();
    if (!before.isValid())
        return;

    const auto after = getFullState();
    if (before == after || before.isEquivalentTo(after))
        return;

    auto* action = new FullStateUndoAction(this, before, after, lastPackedState);
    lastPackedState = action->getPackedAfterState();
    undoManager.perform(action);
}

bool K27CompressorAudioProcessor::canUndo() const
{
    return undoManager.canUndo();
}

bool K27CompressorAudioProcessor::canRedo() const
{
    return undoManager.canRedo();
}

void K27CompressorAudioProcessor::undo()
{
    stepThroughHistory(false);
}

void K27CompressorAudioProcessor::redo()
{
    stepThroughHistory(true);
}

void K27CompressorAudioProcessor::stepThroughHistory(bool forward)
{
    if (!(forward ? undoManager.canRedo() : undoManager.canUndo()))
        return;
    if (undoRedoBusy.exchange(true))
        return;

    dropPendingTransaction();
    applyingState.store(true);
    if (forward)
        undoManager.redo();
    else
        undoManager.undo();
    applyingState.store(false);
    undoRedoBusy.store(false);
}

juce::String K27CompressorAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock(presetLock);
    return currentPresetName;
}

bool K27CompressorAudioProcessor::isCurrentPresetUser() const
{
    const juce::ScopedLock lock(presetLock);
    return currentPresetIsUser;
}

bool K27CompressorAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (!isMonoOrStereo(output))
        return false;

    if (layouts.getMainInputChannelSet() != output)
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        const auto& sidechain = layouts.inputBuses.getReference(1);
        if (sidechain.size() > 0 && !isMonoOrStereo(sidechain))
            return false;
    }
    return true;
}

//==============================================================================================
void K27CompressorAudioProcessor::parameterChanged(const juce::String& /*parameterID*/, float /*newValue*/)
{
    if (applyingState.load())
        return;
    currentPresetModified.store(true);
}

bool K27CompressorAudioProcessor::isPowerOn() const
{
    return getParameterValue(ParamIDs::power) >= 0.5f;
}

float K27CompressorAudioProcessor::getParameterValue(const juce::String& parameterID) const
{
    if (const auto* value = valueTreeState.getRawParameterValue(parameterID))
        return value->load();
    return 0.0f;
}

int K27CompressorAudioProcessor::clampPeakChannel(int channel)
{
    return juce::jlimit(0, 1, channel);
}

float K27CompressorAudioProcessor::getInputPeak(int channel) const
{
    return inputPeak[static_cast<size_t>(clampPeakChannel(channel))].load();
}

float K27CompressorAudioProcessor::getOutputPeak(int channel) const
{
    return outputPeak[static_cast<size_t>(clampPeakChannel(channel))].load();
}

void K27CompressorAudioProcessor::setCurrentPreset(const juce::String& name, bool isUser, bool modified)
{
    {
        const juce::ScopedLock lock(presetLock);
        currentPresetName = name.isEmpty() ? juce::String("Presets") : name;
        currentPresetIsUser = isUser;
    }
    currentPresetModified.store(modified);
}

void K27CompressorAudioProcessor::dropPendingTransaction()
{
    transactionSnapshot = juce::ValueTree();
    transactionPending = false;
}

//==============================================================================================
// Presets and the current-preset record.
juce::StringArray K27CompressorAudioProcessor::getFactoryPresetNames() const
{
    return FactoryPresets::getNames();
}

juce::StringArray K27CompressorAudioProcessor::getUserPresetNames() const
{
    return userPresetStore.getPresetNames();
}

void K27CompressorAudioProcessor::loadFactoryPreset(const juce::String& name)
{
    beginFullStateTransaction("Factory Preset");
    applyingState.store(true);

    const auto keptOutput = getParameterValue(ParamIDs::output);
    const auto& row = FactoryPresets::find(name);
    applyFactoryValues(row.input, row.threshold, row.attack, row.release, row.mix, row.tubeDrive, row.sidechainHPF,
                       row.stereoLink, row.ratio, row.tubeCharacter, row.autoGain, row.autoRelease, row.transformer,
                       row.softClipper);
    setParameterValue(ParamIDs::output, keptOutput);

    applyingState.store(false);
    setCurrentPreset(name, false, false);
    endFullStateTransaction();
}

void K27CompressorAudioProcessor::applyFactoryValues(float input, float threshold, float attack, float release,
                                                     float mix, float tubeDrive, float sidechainHPF, float stereoLink,
                                                     float ratio, int character, bool autoGain, bool autoRelease,
                                                     bool transformer, bool softClipper)
{
    const auto onOff = [](bool on) { return on ? 1.0f : 0.0f; };

    setParameterValue(ParamIDs::power, 1.0f);
    setParameterValue(ParamIDs::input, input);
    setParameterValue(ParamIDs::threshold, threshold);
    setParameterValue(ParamIDs::attack, attack);
    setParameterValue(ParamIDs::release, release);
    setParameterValue(ParamIDs::mix, mix);
    setParameterValue(ParamIDs::tubeDrive, tubeDrive);
    setParameterValue(ParamIDs::sidechainOn, 1.0f);
    setParameterValue(ParamIDs::externalSidechain, 0.0f);
    setParameterValue(ParamIDs::sidechainHPF, sidechainHPF);
    setParameterValue(ParamIDs::stereoLink, stereoLink);
    setParameterValue(ParamIDs::ratio, ratio);
    setParameterValue(ParamIDs::tubeCharacter, static_cast<float>(character));
    setParameterValue(ParamIDs::autoGain, onOff(autoGain));
    setParameterValue(ParamIDs::autoRelease, onOff(autoRelease));
    setParameterValue(ParamIDs::transformer, onOff(transformer));
    setParameterValue(ParamIDs::softClipper, onOff(softClipper));
}

void K27CompressorAudioProcessor::setParameterValue(const juce::String& parameterID, float value)
{
    if (auto* param = valueTreeState.getParameter(parameterID))
        param->setValueNotifyingHost(param->convertTo0to1(value));
}

bool K27CompressorAudioProcessor::saveUserPreset(const juce::String& name)
{
    const bool ok = userPresetStore.savePreset(name, makeSavablePresetTree());
    if (ok)
        setCurrentPreset(name, true, false);
    return ok;
}

// The parameter tree as a preset file stores it, with any non-finite number replaced so that the
// file always loads again.
juce::ValueTree K27CompressorAudioProcessor::makeSavablePresetTree()
{
    auto tree = valueTreeState.copyState();
    replaceNonFiniteNumbers(tree);
    return tree;
}

bool K27CompressorAudioProcessor::loadUserPreset(const juce::String& name)
{
    // A file that cannot be applied as a whole changes nothing.
    juce::ValueTree tree;
    if (!userPresetStore.loadPreset(name, tree) || !isRestorableState(tree))
        return false;

    const auto keptOutput = getParameterValue(ParamIDs::output);
    beginFullStateTransaction("Load User Preset");
    {
        const ScopedProcessingSuspension suspension(*this);
        applyState(tree, false);

        applyingState.store(true);
        setParameterValue(ParamIDs::output, keptOutput);
        applyingState.store(false);

        setCurrentPreset(name, true, false);
        endFullStateTransaction();
    }
    return true;
}

bool K27CompressorAudioProcessor::deleteUserPreset(const juce::String& name)
{
    const bool ok = userPresetStore.deletePreset(name);
    if (ok && isCurrentPresetUser() && getCurrentPresetName().equalsIgnoreCase(name))
        setCurrentPreset("Presets", false, false);
    return ok;
}

bool K27CompressorAudioProcessor::renameUserPreset(const juce::String& oldName, const juce::String& newName)
{
    const bool ok = userPresetStore.renamePreset(oldName, newName);
    if (ok && isCurrentPresetUser() && getCurrentPresetName().equalsIgnoreCase(oldName))
        setCurrentPreset(newName, true, false);
    return ok;
}

juce::String K27CompressorAudioProcessor::getCurrentPresetDisplayName() const
{
    const bool modified = currentPresetModified.load();
    auto name = getCurrentPresetName();
    if (name.isEmpty())
        name = "Presets";
    return modified ? name + " *" : name;
}

//==============================================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new K27CompressorAudioProcessor();
}
