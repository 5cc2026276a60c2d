#include "engine/dsp/SignalChain.h"

#include "engine/ParameterIDs.h"
#include "engine/dsp/SignalChainArithmetic.h"
#include "engine/dsp/SignalChainStretch.h"
#include "engine/dsp/TimeCoefficients.h"
#include "engine/dsp/simd/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The chain's stages in signal order, and the function that runs each. Once per block,
// readBlockSettings reads the parameters; then every stretch of up to 128 samples goes through:
//
//   stage                                                 run by
//   smoothed switches and character, tube tables          prepareStretchControls
//   input gain, dry copy, input meter, first tube stage   stages.inputStage (from runInputStage)
//   detector input (the programme or the external key)    readDetectorInput, readSidechain
//   detector high-pass, rectifier, peak and RMS           DetectorFollower
//   detector level                                        stages.detectorLevel (from runGainComputer)
//   stereo link and soft knee: the target reduction       stages.gainTarget (from runGainComputer)
//   attack and (auto) release of the gain reduction       GainReductionFollower
//   colour amount (how hard the reduction drives colour)  stages.colourAmount (from applyGainReduction)
//   gain reduction and auto gain, applied                 stages.gainReduction (from applyGainReduction)
//   transformer low-pass                                  LowpassFollower
//   transformer saturation                                stages.transformer (from runColourStages)
//   second tube stage                                     stages.secondTubeStage
//   soft clipper                                          stages.softClipper
//   DC blocker                                            DcBlockerFollower
//   mix, output gain, power crossfade, output meter       stages.outputStage (from runOutputStage)
//
// and after the last stretch, publishPeaks publishes the block's meter peaks. The stages.*
// functions work on every sample of the stretch at once (SignalChainStages.h, built per instruction
// set); the followers carry a recursion from sample to sample and run here, two at a time on two
// consecutive stretches (process).

namespace
{
using namespace SignalChainArithmetic;

// Tube colour per character: Clean, Warm, Rich, Hot.
constexpr std::array<float, 4> tubeDriveScale{0.9f, 1.0f, 1.12f, 1.28f};
constexpr std::array<float, 4> tubeBias{0.008f, 0.03f, 0.055f, 0.085f};
constexpr std::array<float, 4> tubeAmount{0.16f, 0.3f, 0.44f, 0.58f};

constexpr float twoPi = 6.2831855f;
constexpr float dcBlockerRc = 0.022736419f; // 1 / (2 pi x 7 Hz)
constexpr float peakDecayPerBlock = 0.88f;

// A one-pole smoothing coefficient for a time in milliseconds; never shorter than one sample.
float timeCoefficient(double sampleRate, float milliseconds)
{
    return TimeCoefficients::forMilliseconds(sampleRate, milliseconds);
}

float interpolateCharacterTable(const std::array<float, 4>& table, float character)
{
    // Limited to 0..3; a value that is not a number reads as 0.
    const float t = character > 0.0f ? std::min(character, 3.0f) : 0.0f;
    const int i0 = juce::jlimit(0, 3, static_cast<int>(t)); // t is never negative: truncation is the floor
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
    VectorMath::tanh(&tone.bias, &tone.tanhBias, 1);
    tone.amount = interpolateCharacterTable(tubeAmount, character);
    return tone;
}

// The recursions run the two channels as the two lower lanes of one SSE2 vector (a mono bus runs its
// channel in both). Lane for lane this is the scalar arithmetic, so the bits are the same.
template <size_t channels> struct Lanes
{
    // Sample n of each channel's array.
    [[gnu::always_inline]] static __m128 load(const std::array<SignalChainStretch::Samples, 2>& arrays, size_t n)
    {
        return _mm_unpacklo_ps(_mm_load_ss(&arrays[0][n]), _mm_load_ss(&arrays[channels - 1][n]));
    }

    [[gnu::always_inline]] static void store(__m128 values, std::array<SignalChainStretch::Samples, 2>& arrays,
                                             size_t n)
    {
        if (channels > 1)
            _mm_store_ss(&arrays[1][n], _mm_shuffle_ps(values, values, 1));
        _mm_store_ss(&arrays[0][n], values);
    }

    [[gnu::always_inline]] static __m128 load(const std::array<float, 2>& memory)
    {
        return _mm_setr_ps(memory[0], memory[channels - 1], 0.0f, 0.0f);
    }

    // Each channel's memory back, or 0 for a channel whose memory is not finite.
    static void storeFinite(__m128 values, std::array<float, 2>& memory)
    {
        alignas(16) std::array<float, 4> lanes{};
        _mm_store_ps(lanes.data(), values);
        for (size_t ch = 0; ch < channels; ++ch)
            memory[ch] = std::isfinite(lanes[ch]) ? lanes[ch] : 0.0f;
    }
};

// a where the mask is set, else b.
[[gnu::always_inline]] inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

[[gnu::always_inline]] inline __m128d select(__m128d mask, __m128d a, __m128d b)
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// (x + prevOutput - prevInput) x alpha, lane by lane; moves the memories on.
[[gnu::always_inline]] inline __m128 onePoleHighPass(__m128 x, __m128 alpha, __m128& prevInput, __m128& prevOutput)
{
    const __m128 y = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(x, prevOutput), prevInput), alpha);
    prevInput = x;
    prevOutput = y;
    return y;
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

struct SignalChain::ChainScratch
{
    float toneCharacter = std::numeric_limits<float>::quiet_NaN(); // the character the shapes below are for
    ToneShape tone;
    TubeCurve firstStage;
    // Per stretch buffer: whether its tube tables, and each smoothed control's array (in the order of
    // smoothersInOrder), hold one value throughout from an earlier stretch of the block.
    std::array<bool, 2> tablesHeld{};
    std::array<std::array<bool, 8>, 2> controlHeld{};
};

SignalChain::SignalChain(const State& processorState, const juce::AudioProcessorValueTreeState& parameters)
    : state(processorState), rawParameters(findRawParameters(parameters))
{
}

void SignalChain::prepare(double sampleRate)
{
    // A host may send a rate that is not a number, zero or negative: the chain keeps the last usable
    // rate (the initial 44100 before any), since running at the rate given would make every time
    // constant one sample long.
    if (std::isfinite(sampleRate) && sampleRate > 0.0)
        state.currentSampleRate = sampleRate;
    const double rate = state.currentSampleRate;

    const int rampSteps = rampLengthInSamples(rate, 0.02);
    const int characterSteps = rampLengthInSamples(rate, 0.03);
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

SignalChainBlock SignalChain::readBlockSettings()
{
    auto& raw = rawParameters;
    SignalChainBlock block;
    const float power = switchValue(raw.power);
    const float inputDb = readRaw(raw.input);
    block.thresholdDb = readRaw(raw.threshold);
    const float compressionRatio = readRaw(raw.ratio);
    const float attackMs = readRaw(raw.attack);
    block.releaseMs = readRaw(raw.release);
    block.mixAmount = readRaw(raw.mix) * 0.01f;
    const float outputDb = readRaw(raw.output);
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
    // The block's gains from decibels, through the chain's own maths.
    std::array<float, 3> gains{inputDb, outputDb, block.driveAmount * -2.0f * block.driveAmount};
    VectorMath::decibelsToGain(gains.data(), gains.data(), gains.size());
    block.inputGain = gains[0];
    block.outputGain = gains[1];
    block.compensationGain = gains[2];
    return block;
}

namespace
{
using Smoother = SignalChain::Smoother;

// Moves a smoother on by count samples into out; a smoother at rest gives its target throughout.
// held says whether out already holds one value throughout (the stretches of a block never grow),
// so that a smoother at rest writes its array once per block. Returns whether any of the values is
// other than 0.
bool advance(Smoother& smoother, float* out, size_t count, bool& held)
{
    if (!smoother.isSmoothing())
    {
        const float value = smoother.getTargetValue();
        if (!(held && std::memcmp(out, &value, sizeof(value)) == 0))
            std::fill(out, out + count, value);
        held = true;
        return value != 0.0f;
    }
    held = false;
    bool anyOn = false;
    for (size_t n = 0; n < count; ++n)
    {
        out[n] = smoother.getNextValue();
        anyOn = anyOn || out[n] != 0.0f;
    }
    return anyOn;
}

} // namespace

void SignalChain::prepareStretchControls(SignalChainStretch& stretch, size_t buffer, const SignalChainBlock& block,
                                         ChainScratch& scratch)
{
    auto& c = stretch.controls;
    const auto count = static_cast<size_t>(stretch.count);
    const bool characterAtRest = !state.tubeCharacterSmoother.isSmoothing();
    auto& held = scratch.controlHeld[buffer];
    advance(state.powerSmoother, c.power.data(), count, held[0]);
    advance(state.tubeCharacterSmoother, c.character.data(), count, held[1]);
    advance(state.sidechainOnSmoother, c.detectorHpf.data(), count, held[2]);
    advance(state.externalSidechainSmoother, c.externalSidechain.data(), count, held[3]);
    c.anyAutoGain = advance(state.autoGainSmoother, c.autoGain.data(), count, held[4]);
    c.fullAutoRelease = !state.autoReleaseSmoother.isSmoothing() && state.autoReleaseSmoother.getTargetValue() == 1.0f;
    c.anyAutoRelease = advance(state.autoReleaseSmoother, c.autoRelease.data(), count, held[5]);
    c.anyTransformer = advance(state.transformerSmoother, c.transformer.data(), count, held[6]);
    c.anySoftClipper = advance(state.softClipperSmoother, c.softClipper.data(), count, held[7]);

    // The tube tables change only while the character ramps.
    const size_t varying = characterAtRest ? 1 : count;
    for (size_t n = 0; n < varying; ++n)
    {
        const float character = c.character[n];
        if (!(character == scratch.toneCharacter))
        {
            scratch.toneCharacter = character;
            scratch.tone = makeToneShape(character);
            scratch.firstStage = tubeCurve(block.driveAmount, 0.0f, scratch.tone.driveScale, scratch.tone.amount);
            scratch.tablesHeld = {};
        }
        if (characterAtRest && scratch.tablesHeld[buffer])
            break; // the arrays hold these shapes from an earlier stretch of the block
        scratch.tablesHeld[buffer] = characterAtRest;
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

void SignalChain::runInputStage(const ChannelIO& io, const SimdKernels::Stages& stages, const SignalChainBlock& block,
                                SignalChainStretch& stretch)
{
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
        stages.inputStage(stretch, block, slot);
}

void SignalChain::readSidechain(const ChannelIO& io, int channel, const SignalChainStretch& stretch, float* out)
{
    const auto count = static_cast<size_t>(stretch.count);
    if (io.numSidechain <= 0)
    {
        std::fill(out, out + count, 0.0f);
        return;
    }
    if (io.numMain == 1 && io.numSidechain > 1)
    {
        // A mono main bus follows whichever sidechain channel is louder at each sample.
        const float* left = io.sidechain[0] + stretch.start;
        const float* right = io.sidechain[1] + stretch.start;
        for (size_t n = 0; n < count; ++n)
        {
            const float a = usableOrSilence(left[n]);
            const float b = usableOrSilence(right[n]);
            out[n] = std::abs(b) > std::abs(a) ? b : a;
        }
        return;
    }
    const float* in = io.sidechain[static_cast<size_t>(std::min(channel, io.numSidechain - 1))] + stretch.start;
    for (size_t n = 0; n < count; ++n)
        out[n] = usableOrSilence(in[n]);
}

void SignalChain::readDetectorInput(const ChannelIO& io, SignalChainStretch& stretch)
{
    const auto count = static_cast<size_t>(stretch.count);
    const float* __restrict external = stretch.controls.externalSidechain.data();
    for (int ch = 0; ch < io.numMain; ++ch)
    {
        const auto slot = static_cast<size_t>(ch);
        float* __restrict detectorInput = stretch.detectorInput[slot].data();
        readSidechain(io, ch, stretch, detectorInput);
        const float* __restrict first = stretch.firstStage[slot].data();
        for (size_t n = 0; n < count; ++n)
            detectorInput[n] = lerp(first[n], detectorInput[n], external[n]);
    }
}

void SignalChain::runGainComputer(const ChannelIO& io, const SimdKernels::Stages& stages, const SignalChainBlock& block,
                                  SignalChainStretch& stretch)
{
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
        stages.detectorLevel(stretch, block, slot);

    const auto count = static_cast<size_t>(stretch.count);
    float* __restrict maxLevel = stretch.work[0].data();
    const float* __restrict level0 = stretch.level[0].data();
    const float* __restrict level1 = stretch.level[1].data();
    for (size_t n = 0; n < count; ++n)
        maxLevel[n] = io.numMain > 1 ? std::max(level0[n], level1[n]) : level0[n];

    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
        stages.gainTarget(stretch, block, slot);
}

void SignalChain::applyGainReduction(const ChannelIO& io, const SimdKernels::Stages& stages,
                                     const SignalChainBlock& block, SignalChainStretch& stretch)
{
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        stages.colourAmount(stretch, block, slot);
        stages.gainReduction(stretch, block, slot);
    }
}

void SignalChain::runColourStages(const ChannelIO& io, const SimdKernels::Stages& stages, const SignalChainBlock& block,
                                  SignalChainStretch& stretch)
{
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
    {
        stages.transformer(stretch, block, slot);
        stages.secondTubeStage(stretch, block, slot);
        stages.softClipper(stretch, block, slot);
    }
}

void SignalChain::runOutputStage(const ChannelIO& io, const SimdKernels::Stages& stages, const SignalChainBlock& block,
                                 SignalChainStretch& stretch)
{
    for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
        stages.outputStage(stretch, block, slot);
}

//==============================================================================================
// The recursions. Each runs sample after sample, with the two channels as the lanes of one vector, and
// waits at every sample for the last; so the chain runs two of them side by side in one loop, on two
// consecutive stretches (the detector of one with the transformer's low-pass of the one before it, the
// gain reduction of one with the DC blocker of the one before it), and the processor works on both at
// once. Each recursion is a follower: it takes its memories, steps through a stretch's samples and puts
// its memories back.

namespace
{
using State = SignalChain::State;

// Nothing to follow: the partner of a recursion that runs alone.
struct Idle
{
    [[gnu::always_inline]] void step(size_t) {}
    [[gnu::always_inline]] void finish() {}
};

// High-pass, rectifier, peak envelope and mean square.
template <size_t channels> class DetectorFollower
{
public:
    using L = Lanes<channels>;

    [[gnu::always_inline]] DetectorFollower(SignalChainStretch& s, const SignalChainBlock& block, State& memories)
        : stretch(s), state(memories), detectorHpf(s.controls.detectorHpf.data()), alpha(_mm_set1_ps(block.hpfAlpha)),
          attack(_mm_set1_ps(block.envelopeAttackCoeff)), release(_mm_set1_ps(block.envelopeReleaseCoeff)),
          rmsCoeff(_mm_set1_ps(block.rmsCoeff)), prevInput(L::load(state.hpfPrevInput)),
          prevOutput(L::load(state.hpfPrevOutput)), env(L::load(state.envelope)), square(L::load(state.meanSquare))
    {
    }

    [[gnu::always_inline]] void step(size_t n)
    {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 d = L::load(stretch.detectorInput, n);
        const __m128 filtered = onePoleHighPass(d, alpha, prevInput, prevOutput);
        // |lerp(d, filtered, hpf)|
        const __m128 mixed = _mm_add_ps(d, _mm_mul_ps(_mm_sub_ps(filtered, d), _mm_set1_ps(detectorHpf[n])));
        const __m128 r = _mm_and_ps(mixed, magnitude);
        env = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(env, r), select(_mm_cmpgt_ps(r, env), attack, release)), r);
        const __m128 r2 = _mm_mul_ps(r, r);
        square = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(square, r2), rmsCoeff), r2);
        L::store(env, stretch.envelopeLevel, n);
        L::store(_mm_max_ps(_mm_setzero_ps(), square), stretch.rmsLevel, n); // max(square, 0), as std::max gives it
    }

    // Only the detector restarts when its memory is not finite; the gain reduction carries on.
    [[gnu::always_inline]] void finish()
    {
        alignas(16) std::array<std::array<float, 4>, 4> memory{};
        _mm_store_ps(memory[0].data(), prevInput);
        _mm_store_ps(memory[1].data(), prevOutput);
        _mm_store_ps(memory[2].data(), env);
        _mm_store_ps(memory[3].data(), square);
        for (size_t ch = 0; ch < channels; ++ch)
        {
            const bool finite = allFinite({memory[0][ch], memory[1][ch], memory[2][ch], memory[3][ch]});
            state.hpfPrevInput[ch] = finite ? memory[0][ch] : 0.0f;
            state.hpfPrevOutput[ch] = finite ? memory[1][ch] : 0.0f;
            state.envelope[ch] = finite ? memory[2][ch] : 0.0f;
            state.meanSquare[ch] = finite ? memory[3][ch] : 0.0f;
        }
    }

private:
    SignalChainStretch& stretch;
    State& state;
    const float* detectorHpf;
    __m128 alpha, attack, release, rmsCoeff;
    __m128 prevInput, prevOutput, env, square;
};

// How far the auto release's switch is on in a stretch.
enum class AutoRelease
{
    off,    // the release factor is exactly 1
    partly, // ramping, or on for part of the stretch
    fully   // on throughout
};

// Programme-dependent release, per lane: longer as the present gain reduction grows (1 with auto
// release off): (clamp01(reduction / 14) x 1.15 + 0.65 - 1) x autoRelease + 1. Fully on, that is
// clamp01(reduction / 14) x 1.15 + 0.65 to the bit (the sum lies in [0.65, 1.8], so taking 1 away is
// exact, and adding it back gives the sum again), which the recursion gets three operations sooner.
template <AutoRelease mode> [[gnu::always_inline]] inline __m128 releaseFactor(__m128 reduction, __m128 autoRelease)
{
    const __m128 amount =
        _mm_min_ps(_mm_max_ps(_mm_div_ps(reduction, _mm_set1_ps(14.0f)), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 factor = _mm_add_ps(_mm_mul_ps(amount, _mm_set1_ps(1.15f)), _mm_set1_ps(0.65f));
    if (mode == AutoRelease::fully)
        return factor;
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(factor, _mm_set1_ps(1.0f)), autoRelease), _mm_set1_ps(1.0f));
}

// Attack and release of the gain reduction. The recursion runs in double precision: in single precision
// its steps would stall above the target once they fall below the resolution of the reduction (long
// releases, high rates). With auto release, each sample's release coefficient follows the reduction so
// far, so it is worked out here, for both channels at once.
template <size_t channels, AutoRelease autoRelease> class GainReductionFollower
{
public:
    using L = Lanes<channels>;

    [[gnu::always_inline]] GainReductionFollower(SignalChainStretch& s, const SignalChainBlock& block, State& memories)
        : stretch(s), state(memories), releaseControl(s.controls.autoRelease.data()),
          attack(_mm_set1_pd(static_cast<double>(block.gainAttackCoeff))),
          unityRelease(_mm_set1_pd(static_cast<double>(block.unityReleaseCoeff))),
          releaseMs(_mm_set1_ps(block.releaseMs)), sampleRate(static_cast<float>(state.currentSampleRate)),
          reduction(_mm_setr_pd(state.gainReductionDb[0], state.gainReductionDb[channels - 1])),
          lastFactor(_mm_set1_ps(1.0f)), lastRelease(unityRelease)
    {
    }

    [[gnu::always_inline]] void step(size_t n)
    {
        const __m128d target = _mm_cvtps_pd(L::load(stretch.target, n));
        const __m128d attacking = _mm_cmpgt_pd(target, reduction);
        // The last release factors and their coefficients are kept: the factor repeats whenever the
        // reduction is at 14 dB or more (or none). Branching on it (and on both channels attacking) lets
        // the processor run on without waiting for the coefficients.
        if (autoRelease != AutoRelease::off && _mm_movemask_pd(attacking) != 3)
        {
            const __m128 factor = releaseFactor<autoRelease>(_mm_cvtpd_ps(reduction), _mm_set1_ps(releaseControl[n]));
            if ((_mm_movemask_ps(_mm_cmpneq_ps(factor, lastFactor)) & 3) != 0)
            {
                lastFactor = factor;
                lastRelease =
                    _mm_cvtps_pd(TimeCoefficients::forMilliseconds(sampleRate, _mm_mul_ps(factor, releaseMs)));
            }
        }
        const __m128d coeff = select(attacking, attack, autoRelease != AutoRelease::off ? lastRelease : unityRelease);
        reduction = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(reduction, target), coeff), target);
        L::store(_mm_cvtpd_ps(reduction), stretch.reduction, n);
    }

    [[gnu::always_inline]] void finish()
    {
        alignas(16) std::array<double, 2> memory{};
        _mm_store_pd(memory.data(), reduction);
        for (size_t ch = 0; ch < channels; ++ch)
            state.gainReductionDb[ch] = std::isfinite(memory[ch]) ? memory[ch] : 0.0;
    }

private:
    SignalChainStretch& stretch;
    State& state;
    const float* releaseControl;
    __m128d attack, unityRelease;
    __m128 releaseMs;
    float sampleRate;
    __m128d reduction;
    __m128 lastFactor;
    __m128d lastRelease;
};

// The transformer's low-pass, which follows the signal whatever the switch.
template <size_t channels> class LowpassFollower
{
public:
    using L = Lanes<channels>;

    [[gnu::always_inline]] LowpassFollower(SignalChainStretch& s, State& memories)
        : stretch(s), state(memories), lowpass(L::load(state.transformerLowpass))
    {
    }

    [[gnu::always_inline]] void step(size_t n)
    {
        lowpass = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(L::load(stretch.wet, n), lowpass), _mm_set1_ps(0.075f)), lowpass);
        L::store(lowpass, stretch.lowpassed, n);
    }

    [[gnu::always_inline]] void finish() { L::storeFinite(lowpass, state.transformerLowpass); }

private:
    SignalChainStretch& stretch;
    State& state;
    __m128 lowpass;
};

// The 7 Hz DC blocker.
template <size_t channels> class DcBlockerFollower
{
public:
    using L = Lanes<channels>;

    [[gnu::always_inline]] DcBlockerFollower(SignalChainStretch& s, const SignalChainBlock& block, State& memories)
        : stretch(s), state(memories), alpha(_mm_set1_ps(block.dcAlpha)), prevInput(L::load(state.dcPrevInput)),
          prevOutput(L::load(state.dcPrevOutput))
    {
    }

    [[gnu::always_inline]] void step(size_t n)
    {
        L::store(onePoleHighPass(L::load(stretch.wet, n), alpha, prevInput, prevOutput), stretch.wet, n);
    }

    [[gnu::always_inline]] void finish()
    {
        alignas(16) std::array<std::array<float, 4>, 2> memory{};
        _mm_store_ps(memory[0].data(), prevInput);
        _mm_store_ps(memory[1].data(), prevOutput);
        for (size_t ch = 0; ch < channels; ++ch)
        {
            const bool finite = allFinite({memory[0][ch], memory[1][ch]});
            state.dcPrevInput[ch] = finite ? memory[0][ch] : 0.0f;
            state.dcPrevOutput[ch] = finite ? memory[1][ch] : 0.0f;
        }
    }

private:
    SignalChainStretch& stretch;
    State& state;
    __m128 alpha, prevInput, prevOutput;
};

size_t countOf(const SignalChainStretch* stretch)
{
    return stretch != nullptr ? static_cast<size_t>(stretch->count) : 0;
}

// Two recursions over their stretches, side by side as far as both go.
template <class First, class Second>
[[gnu::always_inline]] inline void followTogether(First first, size_t firstCount, Second second, size_t secondCount)
{
    const size_t both = std::min(firstCount, secondCount);
    for (size_t n = 0; n < both; ++n)
    {
        first.step(n);
        second.step(n);
    }
    for (size_t n = both; n < firstCount; ++n)
        first.step(n);
    for (size_t n = both; n < secondCount; ++n)
        second.step(n);
    first.finish();
    second.finish();
}

template <size_t channels>
void detectorAndLowpass(State& state, const SignalChainBlock& block, SignalChainStretch* detecting,
                        SignalChainStretch* lowpassing)
{
    if (detecting != nullptr && lowpassing != nullptr)
        followTogether(DetectorFollower<channels>(*detecting, block, state), countOf(detecting),
                       LowpassFollower<channels>(*lowpassing, state), countOf(lowpassing));
    else if (detecting != nullptr)
        followTogether(DetectorFollower<channels>(*detecting, block, state), countOf(detecting), Idle{}, 0);
    else if (lowpassing != nullptr)
        followTogether(Idle{}, 0, LowpassFollower<channels>(*lowpassing, state), countOf(lowpassing));
}

template <size_t channels, AutoRelease autoRelease>
void gainReductionAndDcBlocker(State& state, const SignalChainBlock& block, SignalChainStretch* reducing,
                               SignalChainStretch* blocking)
{
    using Gain = GainReductionFollower<channels, autoRelease>;
    if (reducing != nullptr && blocking != nullptr)
        followTogether(Gain(*reducing, block, state), countOf(reducing),
                       DcBlockerFollower<channels>(*blocking, block, state), countOf(blocking));
    else if (reducing != nullptr)
        followTogether(Gain(*reducing, block, state), countOf(reducing), Idle{}, 0);
    else if (blocking != nullptr)
        followTogether(Idle{}, 0, DcBlockerFollower<channels>(*blocking, block, state), countOf(blocking));
}
template <size_t channels>
void gainReductionAndDcBlockerFor(AutoRelease mode, State& state, const SignalChainBlock& block,
                                  SignalChainStretch* reducing, SignalChainStretch* blocking)
{
    switch (mode)
    {
    case AutoRelease::off:
        return gainReductionAndDcBlocker<channels, AutoRelease::off>(state, block, reducing, blocking);
    case AutoRelease::partly:
        return gainReductionAndDcBlocker<channels, AutoRelease::partly>(state, block, reducing, blocking);
    case AutoRelease::fully:
        return gainReductionAndDcBlocker<channels, AutoRelease::fully>(state, block, reducing, blocking);
    }
}
} // namespace

void SignalChain::followDetectorAndLowpass(const ChannelIO& io, const SignalChainBlock& block,
                                           SignalChainStretch* detecting, SignalChainStretch* lowpassing)
{
    if (io.numMain > 1)
        detectorAndLowpass<2>(state, block, detecting, lowpassing);
    else
        detectorAndLowpass<1>(state, block, detecting, lowpassing);
}

void SignalChain::followGainReductionAndDcBlocker(const ChannelIO& io, const SignalChainBlock& block,
                                                  SignalChainStretch* reducing, SignalChainStretch* blocking)
{
    auto mode = AutoRelease::off;
    if (reducing != nullptr && reducing->controls.anyAutoRelease)
        mode = reducing->controls.fullAutoRelease ? AutoRelease::fully : AutoRelease::partly;
    if (io.numMain > 1)
        gainReductionAndDcBlockerFor<2>(mode, state, block, reducing, blocking);
    else
        gainReductionAndDcBlockerFor<1>(mode, state, block, reducing, blocking);
}

void SignalChain::publishPeaks()
{
    for (size_t slot = 0; slot < 2; ++slot)
    {
        publishPeak(state.inputPeak[slot], std::max(stretches[0].inputMaximum[slot], stretches[1].inputMaximum[slot]));
        publishPeak(state.outputPeak[slot],
                    std::max(stretches[0].outputMaximum[slot], stretches[1].outputMaximum[slot]));
    }
}

// The block, stretch by stretch. Each pass starts a stretch (its controls, the input stage, the detector
// recursion, the gain computer and the gain reduction) while it finishes the one before it (the colour
// stages after the gain reduction, the DC blocker and the output stage), so that the recursions of the
// two stretches run side by side. Every stretch still goes through the stages in signal order.
void SignalChain::process(const ChannelIO& io)
{
    if (io.numMain <= 0)
        return;

    const auto block = readBlockSettings();
    const auto& stages = SimdKernels::active().stages;
    ChainScratch scratch;
    for (auto& stretch : stretches)
        stretch.inputMaximum = stretch.outputMaximum = {};

    SignalChainStretch* previous = nullptr;
    size_t next = 0; // the buffer of the next stretch
    for (int start = 0; start < io.numSamples || previous != nullptr;)
    {
        SignalChainStretch* current = nullptr;
        if (start < io.numSamples)
        {
            current = &stretches[next];
            current->start = start;
            current->count = std::min(SignalChainStretch::capacity, io.numSamples - start);
            for (size_t slot = 0; slot < static_cast<size_t>(io.numMain); ++slot)
                current->buffer[slot] = io.main[slot] + start;
            prepareStretchControls(*current, next, block, scratch);
            runInputStage(io, stages, block, *current);
            readDetectorInput(io, *current);
            start += current->count;
            next = 1 - next;
        }

        followDetectorAndLowpass(io, block, current, previous);
        if (previous != nullptr)
            runColourStages(io, stages, block, *previous);
        if (current != nullptr)
            runGainComputer(io, stages, block, *current);

        followGainReductionAndDcBlocker(io, block, current, previous);
        if (previous != nullptr)
            runOutputStage(io, stages, block, *previous);
        if (current != nullptr)
            applyGainReduction(io, stages, block, *current);
        previous = current;
    }

    publishPeaks();
}
