#pragma once

#include <array>
#include <cstddef>

// The values the signal chain reads and derives once per block.
struct SignalChainBlock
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

// A stretch of a block that the chain works through one stage at a time. Every sample still sees
// exactly the arithmetic of the sample-by-sample chain; running a stage over many samples before
// the next lets the transcendental functions of a stage run several samples at a time.
struct SignalChainStretch
{
    static constexpr int capacity = 128;
    using Samples = std::array<float, capacity>;

    // The smoothed controls and the tube tables of a stretch, sample by sample.
    struct Controls
    {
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
        bool fullAutoRelease = false; // auto release fully on throughout the stretch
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

    int start = 0; // the stretch's first sample in the block
    int count = 0;
    // The main channels' samples of this stretch in the block: the input on entry, the output at the end.
    std::array<float*, 2> buffer{};
    Controls controls;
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
    // The block's largest finite input and output magnitudes so far, per channel.
    std::array<float, 2> inputMaximum{};
    std::array<float, 2> outputMaximum{};
};
