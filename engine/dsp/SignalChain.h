#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/dsp/SignalChainStretch.h"
#include "engine/dsp/simd/SimdKernels.h"

#include <array>
#include <atomic>

// The compressor's signal chain: the block set-up (parameters, smoothers, coefficients) and the
// per-sample stages, from the input gain through the detector, the gain reduction and the colour
// stages to the mix, the power crossfade and the meters.
//
// The chain keeps no audio state of its own: it works on the processor's members, which it reaches
// through the references given at construction. It runs on the audio thread, takes no lock and
// allocates nothing.
class SignalChain
{
public:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // The processor's members that the chain reads and writes.
    struct State
    {
        double& currentSampleRate;
        std::array<float, 2>& envelope;
        std::array<float, 2>& meanSquare;
        std::array<double, 2>& gainReductionDb;
        std::array<float, 2>& hpfPrevInput;
        std::array<float, 2>& hpfPrevOutput;
        std::array<float, 2>& transformerLowpass;
        std::array<float, 2>& dcPrevInput;
        std::array<float, 2>& dcPrevOutput;
        Smoother& powerSmoother;
        Smoother& tubeCharacterSmoother;
        Smoother& sidechainOnSmoother;
        Smoother& externalSidechainSmoother;
        Smoother& autoGainSmoother;
        Smoother& autoReleaseSmoother;
        Smoother& transformerSmoother;
        Smoother& softClipperSmoother;
        std::array<std::atomic<float>, 2>& inputPeak;
        std::array<std::atomic<float>, 2>& outputPeak;
    };

    // The main and sidechain channels of one block: the main channels hold the input on entry and
    // receive the output; the sidechain channels are only read.
    struct ChannelIO
    {
        std::array<float*, 2> main{};
        std::array<const float*, 2> sidechain{};
        int numMain = 0;
        int numSidechain = 0;
        int numSamples = 0;
    };

    SignalChain(const State& processorState, const juce::AudioProcessorValueTreeState& parameters);

    // Takes the sample rate (an unusable one keeps the last usable rate), sets the smoothers to the
    // present settings and clears the memories.
    void prepare(double sampleRate);
    // One block: reads the parameters, runs every sample through the chain and publishes the peaks.
    void process(const ChannelIO& io);

private:
    // A parameter's atomic raw value, found once so that the audio thread never looks it up by name,
    // and the last finite value read from it (the default before the first read).
    struct RawParameter
    {
        std::atomic<float>* value = nullptr;
        float lastFinite = 0.0f;
    };

    struct RawParameters
    {
        RawParameter power;
        RawParameter input;
        RawParameter threshold;
        RawParameter ratio;
        RawParameter attack;
        RawParameter release;
        RawParameter mix;
        RawParameter output;
        RawParameter tubeDrive;
        RawParameter tubeCharacter;
        RawParameter sidechainOn;
        RawParameter externalSidechain;
        RawParameter sidechainHPF;
        RawParameter stereoLink;
        RawParameter autoGain;
        RawParameter autoRelease;
        RawParameter transformer;
        RawParameter softClipper;
    };

    struct ChainScratch; // per-block caches

    static RawParameters findRawParameters(const juce::AudioProcessorValueTreeState& parameters);
    static float readRaw(RawParameter& raw);
    static float switchValue(RawParameter& raw);
    static int rampLengthInSamples(double sampleRate, double seconds);
    static void readSidechain(const ChannelIO& io, int channel, const SignalChainStretch& stretch, float* out);

    std::array<Smoother*, 8> smoothersInOrder();
    std::array<float, 8> presentSmootherTargets();
    SignalChainBlock readBlockSettings();
    void prepareStretchControls(SignalChainStretch& stretch, size_t buffer, const SignalChainBlock& block,
                                ChainScratch& scratch);
    static void runInputStage(const ChannelIO& io, const SimdKernels::Stages& stages, const SignalChainBlock& block,
                              SignalChainStretch& stretch);
    static void readDetectorInput(const ChannelIO& io, SignalChainStretch& stretch);
    static void runGainComputer(const ChannelIO& io, const SimdKernels::Stages& stages, const SignalChainBlock& block,
                                SignalChainStretch& stretch);
    static void applyGainReduction(const ChannelIO& io, const SimdKernels::Stages& stages,
                                   const SignalChainBlock& block, SignalChainStretch& stretch);
    static void runColourStages(const ChannelIO& io, const SimdKernels::Stages& stages, const SignalChainBlock& block,
                                SignalChainStretch& stretch);
    static void runOutputStage(const ChannelIO& io, const SimdKernels::Stages& stages, const SignalChainBlock& block,
                               SignalChainStretch& stretch);
    // The recursions of two consecutive stretches side by side; either stretch may be absent (nullptr).
    void followDetectorAndLowpass(const ChannelIO& io, const SignalChainBlock& block, SignalChainStretch* detecting,
                                  SignalChainStretch* lowpassing);
    void followGainReductionAndDcBlocker(const ChannelIO& io, const SignalChainBlock& block,
                                         SignalChainStretch* reducing, SignalChainStretch* blocking);
    void publishPeaks();

    State state;
    RawParameters rawParameters;
    // Two stretches' work space, so that one stretch can start while the one before it finishes.
    std::array<SignalChainStretch, 2> stretches;

    JUCE_DECLARE_NON_COPYABLE(SignalChain)
};
