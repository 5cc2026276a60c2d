#include "engine/SignalChain.h"

#include "engine/ParameterIDs.h"
#include "engine/VectorMath.h"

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

// x itself when finite, else 0.
float finiteOrZero(float x)
{
    return std::abs(x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}

// Keeps the largest finite magnitude of the samples; a sample that is not finite leaves the meter
// alone. Eight running maxima side by side, so that the loop runs several samples at a time.
void trackPeak(float& blockMaximum, const float* samples, size_t count)
{
    constexpr size_t lanes = 8;
    std::array<float, lanes> largest{};
    size_t n = 0;
    for (; n + lanes <= count; n += lanes)
        for (size_t i = 0; i < lanes; ++i)
            largest[i] = std::max(largest[i], std::abs(finiteOrZero(samples[n + i])));
    for (; n < count; ++n)
        largest[0] = std::max(largest[0], std::abs(finiteOrZero(samples[n])));
    for (const float m : largest)
        blockMaximum = std::max(blockMaximum, m);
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

// The smoothed controls and the tube tables of a stretch, sample by sample.
struct SignalChain::ChunkControls
{
    using Samples = std::array<float, chunkCapacity>;

    // The eight smoothed controls.
    Samples power;
    Samples character;
    Samples detectorHpf;
    Samples externalSidechain;
    Samples autoGain;
    Samples autoRelease;
    Samples transformer;
    Samples softClipper;
    // Whether the switch is anywhere other than fully off in this stretch.
    bool anyAutoGain = false;
    bool anyAutoRelease = false;
    bool anyTransformer = false;
    bool anySoftClipper = false;

    // The tube tables for the character, and the first tube stage's curve.
    Samples driveScale;
    Samples bias;
    Samples tanhBias;
    Samples amount;
    Samples firstK;
    Samples firstWeight;
    Samples firstNormaliser;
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
// the next lets the transcendental functions of a stage run several samples at a time.
struct SignalChain::Chunk
{
    static constexpr int capacity = chunkCapacity;
    using Samples = ChunkControls::Samples;

    int start = 0; // the chunk's first sample in the block
    int count = 0;
    ChunkControls controls;
    std::array<Samples, 2> dry;
    std::array<Samples, 2> firstStage;
    std::array<Samples, 2> level;
    std::array<Samples, 2> reduction;
    std::array<Samples, 2> colourAmount;
    std::array<Samples, 2> wet;
    // Intermediate results of the recursions, per channel.
    std::array<Samples, 2> detectorInput;
    std::array<Samples, 2> envelopeLevel;
    std::array<Samples, 2> rmsLevel;
    std::array<Samples, 2> target;
    std::array<Samples, 2> lowpassed;
    // Work space of one stage and channel.
    std::array<Samples, 3> work;
};

SignalChain::SignalChain(const State& processorState, const juce::AudioProcessorValueTreeState& parameters)
    : state(processorState), rawParameters(findRawParameters(parameters))
{
}

void SignalChain::prepare(double sampleRate)
{
    // A rate that is not a number falls back like zero and negative rates: every time counts one sample.
    state.currentSampleRate = std::isnan(sampleRate) ? 0.0 : sampleRate;

    const int rampSteps = rampLengthInSamples(sampleRate, 0.02);
    const int characterSteps = rampLengthInSamples(sampleRate, 0.03);
    const auto smoothers = smoothersInOrder();
    const auto targets = presentSmootherTargets();
    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        smoothers[i]->reset(smoothers[i] == &state.tubeCharacterSmoother ? characterSteps : rampSteps);
        smoothers[i]->setCurrentAndTargetValue(targets[i]);
    }

    for (auto* memory : {&state.envelope, &state.meanSquare, &state.hpfPrevInput, &state.hpfPrevOutput,
                         &state.transformerLowpass, &state.dcPrevInput, &state.dcPrevOutput})
        memory->fill(0.0f);
    state.gainReductionDb.fill(0.0);
}

SignalChain::RawParameters SignalChain::findRawParameters(const juce::AudioProcessorValueTreeState& parameters)
{
    auto find = [&parameters](const char* id)
    {
        RawParameter raw;
        raw.value = parameters.getRawParameterValue(id);
        if (const auto* parameter = parameters.getParameter(id))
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
    return {&state.powerSmoother,       &state.tubeCharacterSmoother,
            &state.sidechainOnSmoother, &state.externalSidechainSmoother,
            &state.autoGainSmoother,    &state.autoReleaseSmoother,
            &state.transformerSmoother, &state.softClipperSmoother};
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

    setSmootherTarget(state.powerSmoother, power);
    setSmootherTarget(state.tubeCharacterSmoother, character);
    setSmootherTarget(state.sidechainOnSmoother, detectorHpf);
    setSmootherTarget(state.externalSidechainSmoother, externalSidechain);
    setSmootherTarget(state.autoGainSmoother, autoGain);
    setSmootherTarget(state.autoReleaseSmoother, autoRelease);
    setSmootherTarget(state.transformerSmoother, transformer);
    setSmootherTarget(state.softClipperSmoother, softClipper);

    const float dt = static_cast<float>(1.0 / std::max(state.currentSampleRate, 1.0));
    const float hpfRc = 1.0f / (twoPi * std::max(detectorCutoff, 20.0f));
    block.hpfAlpha = hpfRc / (hpfRc + dt);
    block.dcAlpha = dcBlockerRc / (dcBlockerRc + dt);
    block.envelopeAttackCoeff = timeCoefficient(state.currentSampleRate, std::max(attackMs * 0.22f, 0.05f));
    block.envelopeReleaseCoeff = timeCoefficient(state.currentSampleRate, std::max(block.releaseMs * 0.48f, 8.0f));
    block.rmsCoeff = timeCoefficient(state.currentSampleRate, std::max(attackMs * 0.75f, 3.0f));
    block.gainAttackCoeff = timeCoefficient(state.currentSampleRate, attackMs);
    block.unityReleaseCoeff = timeCoefficient(state.currentSampleRate, 1.0f * block.releaseMs);

    block.kneeSlope = 1.0f - 1.0f / compressionRatio;
    block.stage2Drive = (block.driveAmount * 0.9f + 0.75f) * block.driveAmount;
    block.compensationGain = juce::Decibels::decibelsToGain(block.driveAmount * -2.0f * block.driveAmount);
    return block;
}

namespace
{
using Smoother = SignalChain::Smoother;

// Moves a smoother on by count samples into out; a smoother at rest gives its target throughout.
// Returns whether any of the values is other than 0.
bool advance(Smoother& smoother, float* out, size_t count)
{
    if (!smoother.isSmoothing())
    {
        const float value = smoother.getTargetValue();
        std::fill(out, out + count, value);
        return value != 0.0f;
    }
    bool anyOn = false;
    for (size_t n = 0; n < count; ++n)
    {
        out[n] = smoother.getNextValue();
        anyOn = anyOn || out[n] != 0.0f;
    }
    return anyOn;
}

float limit(float lower, float upper, float x)
{
    return x < lower ? lower : (upper < x ? upper : x);
}
} // namespace

void SignalChain::prepareChunkControls(Chunk& chunk, const BlockSettings& block, ChainScratch& scratch)
{
    auto& c = chunk.controls;
    const auto count = static_cast<size_t>(chunk.count);
    const bool characterAtRest = !state.tubeCharacterSmoother.isSmoothing();
    advance(state.powerSmoother, c.power.data(), count);
    advance(state.tubeCharacterSmoother, c.character.data(), count);
    advance(state.sidechainOnSmoother, c.detectorHpf.data(), count);
    advance(state.externalSidechainSmoother, c.externalSidechain.data(), count);
    c.anyAutoGain = advance(state.autoGainSmoother, c.autoGain.data(), count);
    c.anyAutoRelease = advance(state.autoReleaseSmoother, c.autoRelease.data(), count);
    c.anyTransformer = advance(state.transformerSmoother, c.transformer.data(), count);
    c.anySoftClipper = advance(state.softClipperSmoother, c.softClipper.data(), count);

    // The tube tables change only while the character ramps.
    const size_t varying = characterAtRest ? 1 : count;
    for (size_t n = 0; n < varying; ++n)
    {
        const float character = c.character[n];
        if (!(character == scratch.toneCharacter))
        {
            scratch.toneCharacter = character;
            scratch.tone = makeToneShape(character);
            scratch.firstStage = makeTubeShape(block.driveAmount, 0.0f, scratch.tone);
        }
        const size_t end = characterAtRest ? count : n + 1;
        std::fill(c.driveScale.begin() + n, c.driveScale.begin() + end, scratch.tone.driveScale);
        std::fill(c.bias.begin() + n, c.bias.begin() + end, scratch.tone.bias);
        std::fill(c.tanhBias.begin() + n, c.tanhBias.begin() + end, scratch.tone.tanhBias);
        std::fill(c.amount.begin() + n, c.amount.begin() + end, scratch.tone.amount);
        std::fill(c.firstK.begin() + n, c.firstK.begin() + end, scratch.firstStage.k);
        std::fill(c.firstWeight.begin() + n, c.firstWeight.begin() + end, scratch.firstStage.weight);
        std::fill(c.firstNormaliser.begin() + n, c.firstNormaliser.begin() + end, scratch.firstStage.normaliser);
    }
}

void SignalChain::runInputStage(const ChannelIO& io, const BlockSettings& block, Chunk& chunk, ChainScratch& scratch)
{
    // The stretch's arrays never overlap each other or the buffer.
    const auto& c = chunk.controls;
    const auto count = static_cast<size_t>(chunk.count);
    const float* __restrict firstK = c.firstK.data();
    const float* __restrict bias = c.bias.data();
    const float* __restrict tanhBias = c.tanhBias.data();
    const float* __restrict firstNormaliser = c.firstNormaliser.data();
    const float* __restrict firstWeight = c.firstWeight.data();
    float* __restrict x = chunk.work[0].data();
    float* __restrict curve = chunk.work[1].data();
    const float inputGain = block.inputGain;
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        const float* __restrict input = io.main[slot] + chunk.start;
        float* __restrict dry = chunk.dry[slot].data();
        for (size_t n = 0; n < count; ++n)
        {
            const float gained = input[n] * inputGain;
            x[n] = usableOrSilence(gained);
            dry[n] = x[n] == gained ? input[n] : 0.0f;
        }
        trackPeak(scratch.inputMaximum[slot], x, count);

        // First tube stage.
        for (size_t n = 0; n < count; ++n)
            curve[n] = firstK[n] * x[n] + bias[n];
        VectorMath::tanh(curve, curve, count);
        float* __restrict first = chunk.firstStage[slot].data();
        for (size_t n = 0; n < count; ++n)
        {
            const float shaped = (curve[n] - tanhBias[n]) * firstNormaliser[n];
            first[n] = (shaped - x[n]) * firstWeight[n] + x[n];
        }
    }
}

void SignalChain::readSidechain(const ChannelIO& io, int channel, const Chunk& chunk, float* out)
{
    const auto count = static_cast<size_t>(chunk.count);
    if (io.numSidechain <= 0)
    {
        std::fill(out, out + count, 0.0f);
        return;
    }
    if (io.numMain == 1 && io.numSidechain > 1)
    {
        // A mono main bus follows whichever sidechain channel is louder at each sample.
        const float* left = io.sidechain[0] + chunk.start;
        const float* right = io.sidechain[1] + chunk.start;
        for (size_t n = 0; n < count; ++n)
        {
            const float a = usableOrSilence(left[n]);
            const float b = usableOrSilence(right[n]);
            out[n] = std::abs(b) > std::abs(a) ? b : a;
        }
        return;
    }
    const float* in = io.sidechain[static_cast<size_t>(std::min(channel, io.numSidechain - 1))] + chunk.start;
    for (size_t n = 0; n < count; ++n)
        out[n] = usableOrSilence(in[n]);
}

void SignalChain::runDetector(const ChannelIO& io, const BlockSettings& block, Chunk& chunk)
{
    const auto count = static_cast<size_t>(chunk.count);
    const float* __restrict external = chunk.controls.externalSidechain.data();
    for (int ch = 0; ch < io.numMain; ++ch)
    {
        const auto slot = static_cast<size_t>(ch);
        float* __restrict detectorInput = chunk.detectorInput[slot].data();
        readSidechain(io, ch, chunk, detectorInput);
        const float* __restrict first = chunk.firstStage[slot].data();
        for (size_t n = 0; n < count; ++n)
            detectorInput[n] = lerp(first[n], detectorInput[n], external[n]);
    }

    if (io.numMain > 1)
        followDetector<2>(block, chunk);
    else
        followDetector<1>(block, chunk);

    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        float* __restrict rms = chunk.rmsLevel[slot].data();
        VectorMath::sqrt(rms, rms, count);
        const float* __restrict peak = chunk.envelopeLevel[slot].data();
        float* __restrict level = chunk.level[slot].data();
        for (size_t n = 0; n < count; ++n)
        {
            // A level that is not finite (a detector memory overflowed) reads as 0.
            level[n] = finiteOrZero(peak[n] * 0.42f + rms[n] * 0.58f);
        }
    }
}

// High-pass, rectifier, peak state.envelope and mean square, sample after sample; the channels' recursions
// run side by side.
template <size_t channels> void SignalChain::followDetector(const BlockSettings& block, Chunk& chunk)
{
    const auto count = static_cast<size_t>(chunk.count);
    const float* __restrict detectorHpf = chunk.controls.detectorHpf.data();
    const float alpha = block.hpfAlpha, attack = block.envelopeAttackCoeff, release = block.envelopeReleaseCoeff,
                rmsCoeff = block.rmsCoeff;
    std::array<float, channels> prevInput, prevOutput, env, square;
    for (size_t ch = 0; ch < channels; ++ch)
    {
        prevInput[ch] = state.hpfPrevInput[ch];
        prevOutput[ch] = state.hpfPrevOutput[ch];
        env[ch] = state.envelope[ch];
        square[ch] = state.meanSquare[ch];
    }
    for (size_t n = 0; n < count; ++n)
    {
        for (size_t ch = 0; ch < channels; ++ch)
        {
            const float d = chunk.detectorInput[ch][n];
            const float filtered = onePoleHighPass(d, alpha, prevInput[ch], prevOutput[ch]);
            const float r = std::abs(lerp(d, filtered, detectorHpf[n]));
            env[ch] = (env[ch] - r) * (r > env[ch] ? attack : release) + r;
            square[ch] = (square[ch] - r * r) * rmsCoeff + r * r;
            chunk.envelopeLevel[ch][n] = env[ch];
            chunk.rmsLevel[ch][n] = std::max(square[ch], 0.0f);
        }
    }
    for (size_t ch = 0; ch < channels; ++ch)
    {
        // Only the detector restarts when its memory is not finite; the gain reduction carries on.
        if (!allFinite({prevInput[ch], prevOutput[ch], env[ch], square[ch]}))
            prevInput[ch] = prevOutput[ch] = env[ch] = square[ch] = 0.0f;
        state.hpfPrevInput[ch] = prevInput[ch];
        state.hpfPrevOutput[ch] = prevOutput[ch];
        state.envelope[ch] = env[ch];
        state.meanSquare[ch] = square[ch];
    }
}

void SignalChain::runGainComputer(const ChannelIO& io, const BlockSettings& block, Chunk& chunk)
{
    const auto count = static_cast<size_t>(chunk.count);
    float* __restrict maxLevel = chunk.work[0].data();
    const float* __restrict level0 = chunk.level[0].data();
    const float* __restrict level1 = chunk.level[1].data();
    for (size_t n = 0; n < count; ++n)
        maxLevel[n] = io.numMain > 1 ? std::max(level0[n], level1[n]) : level0[n];

    const float link = block.stereoLinkAmount, thresholdDb = block.thresholdDb, kneeSlope = block.kneeSlope;
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        // Stereo link and the soft-knee target; no sample depends on another here.
        const float* __restrict level = chunk.level[slot].data();
        float* __restrict target = chunk.target[slot].data();
        for (size_t n = 0; n < count; ++n)
            target[n] = (maxLevel[n] - level[n]) * link + level[n] + levelOffset;
        VectorMath::gainToDecibels(target, target, count, detectorFloorDb);
        for (size_t n = 0; n < count; ++n)
            target[n] = softKneeGainReduction(target[n], thresholdDb, kneeSlope);
    }

    const bool autoRelease = chunk.controls.anyAutoRelease;
    if (io.numMain > 1)
        autoRelease ? followGainReduction<2, true>(block, chunk) : followGainReduction<2, false>(block, chunk);
    else
        autoRelease ? followGainReduction<1, true>(block, chunk) : followGainReduction<1, false>(block, chunk);

    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        const float* __restrict reduction = chunk.reduction[slot].data();
        float* __restrict g = chunk.colourAmount[slot].data();
        for (size_t n = 0; n < count; ++n)
            g[n] = clamp01(reduction[n] / 18.0f);
    }
}

// Attack and release of the gain reduction, sample after sample; the channels' recursions run side by
// side. The recursion runs in double precision: in single precision its steps would stall above the
// target once they fall below the resolution of the reduction (long releases, high rates).
template <size_t channels, bool autoRelease>
void SignalChain::followGainReduction(const BlockSettings& block, Chunk& chunk)
{
    const auto count = static_cast<size_t>(chunk.count);
    const float* __restrict releaseControl = chunk.controls.autoRelease.data();
    const float attack = block.gainAttackCoeff, unityRelease = block.unityReleaseCoeff;
    std::array<double, channels> reduction;
    // The last release factor and its coefficient, per channel: the factor repeats whenever the
    // reduction is at 14 dB or more (or none), and the exponential need not be worked out again.
    std::array<float, channels> lastFactor, lastCoeff;
    for (size_t ch = 0; ch < channels; ++ch)
    {
        reduction[ch] = state.gainReductionDb[ch];
        lastFactor[ch] = 1.0f;
        lastCoeff[ch] = unityRelease;
    }

    for (size_t n = 0; n < count; ++n)
    {
        for (size_t ch = 0; ch < channels; ++ch)
        {
            const float target = chunk.target[ch][n];
            // With auto release fully off the release factor is exactly 1.
            float coeff = target > reduction[ch] ? attack : unityRelease;
            if (autoRelease && !(target > reduction[ch]))
            {
                const float factor = releaseFactor(static_cast<float>(reduction[ch]), releaseControl[n]);
                if (!(factor == lastFactor[ch]))
                {
                    lastFactor[ch] = factor;
                    lastCoeff[ch] = releaseCoefficient(factor, block);
                }
                coeff = lastCoeff[ch];
            }
            reduction[ch] = (reduction[ch] - target) * coeff + target;
            chunk.reduction[ch][n] = static_cast<float>(reduction[ch]);
        }
    }
    for (size_t ch = 0; ch < channels; ++ch)
        state.gainReductionDb[ch] = std::isfinite(reduction[ch]) ? reduction[ch] : 0.0;
}

void SignalChain::runColourStages(const ChannelIO& io, const BlockSettings& block, Chunk& chunk)
{
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
        applyGainReduction(slot, chunk);
    if (io.numMain > 1)
        followTransformerLowpass<2>(chunk);
    else
        followTransformerLowpass<1>(chunk);
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        runTransformer(slot, chunk);
        runSecondTubeStage(slot, block, chunk);
        runSoftClipper(slot, chunk);
    }
}

void SignalChain::applyGainReduction(size_t slot, Chunk& chunk)
{
    // The reduction and, with auto gain, a third of it given back.
    const auto& c = chunk.controls;
    const auto count = static_cast<size_t>(chunk.count);
    const float* __restrict reduction = chunk.reduction[slot].data();
    const float* __restrict first = chunk.firstStage[slot].data();
    const float* __restrict autoGain = c.autoGain.data();
    float* __restrict y = chunk.wet[slot].data();
    float* __restrict gain = chunk.work[0].data();
    for (size_t n = 0; n < count; ++n)
        gain[n] = -reduction[n];
    VectorMath::decibelsToGain(gain, gain, count);
    for (size_t n = 0; n < count; ++n)
        y[n] = first[n] * gain[n];

    if (!c.anyAutoGain)
        return;
    for (size_t n = 0; n < count; ++n)
        gain[n] = reduction[n] * 0.33f * autoGain[n];
    VectorMath::decibelsToGain(gain, gain, count);
    for (size_t n = 0; n < count; ++n)
        y[n] = autoGain[n] != 0.0f ? y[n] * gain[n] : y[n]; // fully off, the make-up gain is exactly 1
}

// The transformer's low-pass follows the signal whatever the switch; the channels' recursions run
// side by side.
template <size_t channels> void SignalChain::followTransformerLowpass(Chunk& chunk)
{
    const auto count = static_cast<size_t>(chunk.count);
    std::array<float, channels> lowpass;
    for (size_t ch = 0; ch < channels; ++ch)
        lowpass[ch] = state.transformerLowpass[ch];
    for (size_t n = 0; n < count; ++n)
    {
        for (size_t ch = 0; ch < channels; ++ch)
        {
            lowpass[ch] = (chunk.wet[ch][n] - lowpass[ch]) * 0.075f + lowpass[ch];
            chunk.lowpassed[ch][n] = lowpass[ch];
        }
    }
    for (size_t ch = 0; ch < channels; ++ch)
        state.transformerLowpass[ch] = std::isfinite(lowpass[ch]) ? lowpass[ch] : 0.0f;
}

void SignalChain::runTransformer(size_t slot, Chunk& chunk)
{
    const auto& c = chunk.controls;
    const auto count = static_cast<size_t>(chunk.count);
    const float* __restrict g = chunk.colourAmount[slot].data();
    const float* __restrict lowpassed = chunk.lowpassed[slot].data();
    const float* __restrict transformer = c.transformer.data();
    float* __restrict y = chunk.wet[slot].data();
    float* __restrict curve = chunk.work[1].data();

    // Fully off, a non-zero sample passes as it is (a zero still takes the crossfade's exact sum).
    int zeros = 0;
    for (size_t n = 0; n < count; ++n)
        zeros += y[n] == 0.0f ? 1 : 0;
    if (!c.anyTransformer && zeros == 0)
        return;
    for (size_t n = 0; n < count; ++n)
        curve[n] = ((g[n] * 0.1f + 0.1f) * lowpassed[n] + y[n]) * (g[n] * 0.6f + 1.0f);
    VectorMath::tanh(curve, curve, count);
    for (size_t n = 0; n < count; ++n)
    {
        const float shaped = (curve[n] - y[n]) * (g[n] * 0.18f + 0.1f) + y[n];
        const float t = transformer[n];
        y[n] = t == 0.0f && y[n] != 0.0f ? y[n] : lerp(y[n], shaped, t);
    }
}

void SignalChain::runSecondTubeStage(size_t slot, const BlockSettings& block, Chunk& chunk)
{
    // Driven harder as the gain reduction grows, then brought back to level and compensated.
    // The stretch's arrays never overlap.
    const auto& c = chunk.controls;
    const auto count = static_cast<size_t>(chunk.count);
    const float* __restrict g = chunk.colourAmount[slot].data();
    const float* __restrict driveScale = c.driveScale.data();
    const float* __restrict bias = c.bias.data();
    const float* __restrict tanhBias = c.tanhBias.data();
    const float* __restrict amount = c.amount.data();
    float* __restrict y = chunk.wet[slot].data();
    float* __restrict pre = chunk.work[0].data();
    float* __restrict k = chunk.work[1].data();
    float* __restrict curve = chunk.work[2].data();
    const float e = limit(0.0f, 1.65f, block.stage2Drive);
    const float drive = block.driveAmount, compensation = block.compensationGain;
    for (size_t n = 0; n < count; ++n)
    {
        pre[n] = (g[n] * 0.5f + 0.36f) * drive + 1.0f;
        k[n] = (g[n] * 1.2f + 2.3f) * e * driveScale[n] + 1.0f;
        curve[n] = k[n] * (y[n] * pre[n]) + bias[n];
    }
    VectorMath::tanh(curve, curve, count);
    for (size_t n = 0; n < count; ++n)
    {
        const float x = y[n] * pre[n];
        const float normaliser = 1.0f / ((k[n] - 1.0f) * 0.14f + 1.0f);
        const float weight = limit(0.0f, 0.9f, ((e * 0.92f + 0.4f) + g[n] * 0.22f) * amount[n]);
        const float shaped = (curve[n] - tanhBias[n]) * normaliser;
        y[n] = ((shaped - x) * weight + x) / pre[n] * compensation;
    }
}

void SignalChain::runSoftClipper(size_t slot, Chunk& chunk)
{
    // Crossfaded in by its switch; fully off, its crossfade adds an exact zero.
    const auto& c = chunk.controls;
    const auto count = static_cast<size_t>(chunk.count);
    float* __restrict y = chunk.wet[slot].data();
    if (!c.anySoftClipper)
    {
        for (size_t n = 0; n < count; ++n)
            y[n] = y[n] + 0.0f;
        return;
    }
    const float* __restrict softClipper = c.softClipper.data();
    float* __restrict curve = chunk.work[0].data();
    for (size_t n = 0; n < count; ++n)
        curve[n] = y[n] * 1.16f;
    VectorMath::tanh(curve, curve, count);
    for (size_t n = 0; n < count; ++n)
    {
        const float k = softClipper[n];
        y[n] = k == 0.0f ? y[n] + 0.0f : (curve[n] * 0.96f - y[n]) * k + y[n];
    }
}

void SignalChain::runOutputStage(const ChannelIO& io, const BlockSettings& block, Chunk& chunk, ChainScratch& scratch)
{
    if (io.numMain > 1)
        followDcBlocker<2>(block, chunk);
    else
        followDcBlocker<1>(block, chunk);

    const auto count = static_cast<size_t>(chunk.count);
    const float* __restrict power = chunk.controls.power.data();
    const float mix = block.mixAmount, outputGain = block.outputGain;
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        float* __restrict output = io.main[slot] + chunk.start;
        const float* __restrict blocked = chunk.wet[slot].data();
        const float* __restrict dry = chunk.dry[slot].data();
        for (size_t n = 0; n < count; ++n)
        {
            const float mixed = ((blocked[n] - dry[n]) * mix + dry[n]) * outputGain;
            // Fully off leaves the input itself, whatever the chain computed; otherwise nothing that
            // is not finite reaches the output.
            const float out = finiteOrZero((mixed - dry[n]) * power[n] + dry[n]);
            output[n] = power[n] == 0.0f ? output[n] : out;
        }
        trackPeak(scratch.outputMaximum[slot], output, count);
    }
}

// The 7 Hz DC blocker, sample after sample; the channels' recursions run side by side.
template <size_t channels> void SignalChain::followDcBlocker(const BlockSettings& block, Chunk& chunk)
{
    const auto count = static_cast<size_t>(chunk.count);
    const float alpha = block.dcAlpha;
    std::array<float, channels> prevInput, prevOutput;
    for (size_t ch = 0; ch < channels; ++ch)
    {
        prevInput[ch] = state.dcPrevInput[ch];
        prevOutput[ch] = state.dcPrevOutput[ch];
    }
    for (size_t n = 0; n < count; ++n)
        for (size_t ch = 0; ch < channels; ++ch)
            chunk.wet[ch][n] = onePoleHighPass(chunk.wet[ch][n], alpha, prevInput[ch], prevOutput[ch]);
    for (size_t ch = 0; ch < channels; ++ch)
    {
        if (!allFinite({prevInput[ch], prevOutput[ch]}))
            prevInput[ch] = prevOutput[ch] = 0.0f;
        state.dcPrevInput[ch] = prevInput[ch];
        state.dcPrevOutput[ch] = prevOutput[ch];
    }
}

// Programme-dependent release: longer as the present gain reduction grows (1 with auto release off).
float SignalChain::releaseFactor(float reduction, float autoRelease)
{
    const float amount = clamp01(reduction / 14.0f);
    return (amount * 1.15f + 0.65f - 1.0f) * autoRelease + 1.0f;
}

float SignalChain::releaseCoefficient(float factor, const BlockSettings& block) const
{
    if (factor == 1.0f)
        return block.unityReleaseCoeff;
    return timeCoefficient(state.currentSampleRate, factor * block.releaseMs);
}

void SignalChain::publishPeaks(const ChainScratch& scratch)
{
    for (size_t slot = 0; slot < 2; ++slot)
    {
        publishPeak(state.inputPeak[slot], scratch.inputMaximum[slot]);
        publishPeak(state.outputPeak[slot], scratch.outputMaximum[slot]);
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
