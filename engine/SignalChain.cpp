#include "engine/SignalChain.h"

#include "engine/ParameterIDs.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

struct SignalChain::BlockSettings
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

struct SignalChain::SampleControls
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

struct SignalChain::ChainScratch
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
struct SignalChain::Chunk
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

SignalChain::SignalChain(const State& state, const juce::AudioProcessorValueTreeState& parameters)
    : currentSampleRate(state.currentSampleRate), envelope(state.envelope), meanSquare(state.meanSquare),
      gainReductionDb(state.gainReductionDb), hpfPrevInput(state.hpfPrevInput), hpfPrevOutput(state.hpfPrevOutput),
      transformerLowpass(state.transformerLowpass), dcPrevInput(state.dcPrevInput), dcPrevOutput(state.dcPrevOutput),
      powerSmoother(state.powerSmoother), tubeCharacterSmoother(state.tubeCharacterSmoother),
      sidechainOnSmoother(state.sidechainOnSmoother), externalSidechainSmoother(state.externalSidechainSmoother),
      autoGainSmoother(state.autoGainSmoother), autoReleaseSmoother(state.autoReleaseSmoother),
      transformerSmoother(state.transformerSmoother), softClipperSmoother(state.softClipperSmoother),
      inputPeak(state.inputPeak), outputPeak(state.outputPeak), rawParameters(findRawParameters(parameters))
{
}

void SignalChain::prepare(double sampleRate)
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

SignalChain::RawParameters SignalChain::findRawParameters(const juce::AudioProcessorValueTreeState& state)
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

float SignalChain::readRaw(RawParameter& raw)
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

float SignalChain::switchValue(RawParameter& raw)
{
    return readRaw(raw) >= 0.5f ? 1.0f : 0.0f;
}

int SignalChain::rampLengthInSamples(double sampleRate, double seconds)
{
    const double steps = std::floor(sampleRate * seconds);
    if (!(steps > 0.0)) // none, negative or not a number: the value jumps
        return 0;
    constexpr auto longest = std::numeric_limits<int>::max();
    return steps < static_cast<double>(longest) ? static_cast<int>(steps) : longest;
}

std::array<SignalChain::Smoother*, 8> SignalChain::smoothersInOrder()
{
    return {&powerSmoother,    &tubeCharacterSmoother, &sidechainOnSmoother, &externalSidechainSmoother,
            &autoGainSmoother, &autoReleaseSmoother,   &transformerSmoother, &softClipperSmoother};
}

std::array<float, 8> SignalChain::presentSmootherTargets()
{
    auto& raw = rawParameters;
    return {switchValue(raw.power),       readRaw(raw.tubeCharacter),
            switchValue(raw.sidechainOn), switchValue(raw.externalSidechain),
            switchValue(raw.autoGain),    switchValue(raw.autoRelease),
            switchValue(raw.transformer), switchValue(raw.softClipper)};
}

SignalChain::BlockSettings SignalChain::readBlockSettings()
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

SignalChain::SampleControls SignalChain::nextSampleControls()
{
    // Braced initialisation advances the smoothers in this order.
    return {powerSmoother.getNextValue(),       tubeCharacterSmoother.getNextValue(),
            sidechainOnSmoother.getNextValue(), externalSidechainSmoother.getNextValue(),
            autoGainSmoother.getNextValue(),    autoReleaseSmoother.getNextValue(),
            transformerSmoother.getNextValue(), softClipperSmoother.getNextValue()};
}

float SignalChain::sidechainSample(const ChannelIO& io, int channel, int sample)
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

void SignalChain::prepareChunkControls(Chunk& chunk, const BlockSettings& block, ChainScratch& scratch)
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

void SignalChain::runInputStage(const ChannelIO& io, const BlockSettings& block, Chunk& chunk, ChainScratch& scratch)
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

void SignalChain::runDetector(const ChannelIO& io, const BlockSettings& block, Chunk& chunk)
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

void SignalChain::runGainComputer(const ChannelIO& io, const BlockSettings& block, Chunk& chunk)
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

void SignalChain::runColourStages(const ChannelIO& io, const BlockSettings& block, Chunk& chunk)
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

void SignalChain::runOutputStage(const ChannelIO& io, const BlockSettings& block, Chunk& chunk, ChainScratch& scratch)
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

float SignalChain::detectLevel(size_t slot, float detectorInput, const BlockSettings& block,
                               const SampleControls& controls)
{
    const float filtered = onePoleHighPass(detectorInput, block.hpfAlpha, hpfPrevInput[slot], hpfPrevOutput[slot]);
    const float r = std::abs(lerp(detectorInput, filtered, controls.detectorHpf));
    const float envelopeCoeff = r > envelope[slot] ? block.envelopeAttackCoeff : block.envelopeReleaseCoeff;
    envelope[slot] = (envelope[slot] - r) * envelopeCoeff + r;
    meanSquare[slot] = (meanSquare[slot] - r * r) * block.rmsCoeff + r * r;
    return envelope[slot] * 0.42f + std::sqrt(std::max(meanSquare[slot], 0.0f)) * 0.58f;
}

float SignalChain::releaseCoefficient(float reduction, const BlockSettings& block, const SampleControls& controls) const
{
    // Programme-dependent release: longer as the present gain reduction grows.
    const float amount = clamp01(reduction / 14.0f);
    const float factor = (amount * 1.15f + 0.65f - 1.0f) * controls.autoRelease + 1.0f;
    if (factor == 1.0f)
        return block.unityReleaseCoeff;
    return timeCoefficient(currentSampleRate, factor * block.releaseMs);
}

void SignalChain::publishPeaks(const ChainScratch& scratch)
{
    for (size_t slot = 0; slot < 2; ++slot)
    {
        publishPeak(inputPeak[slot], scratch.inputMaximum[slot]);
        publishPeak(outputPeak[slot], scratch.outputMaximum[slot]);
    }
}
void SignalChain::process(const ChannelIO& io)
{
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
