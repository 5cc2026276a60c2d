/*
 * Keeps per-channel filter, envelope, gain-reduction and meter state between processBlock calls,
 * so blocks must be fed in order after construction. Settings are read anew for each block. The
 * switches and the character glide through eight ramps, one step per sample. The detector turns
 * each channel's level into a target reduction that the gain memory follows. The gain then passes
 * through the tone stages to the output, and the meter peaks decay once per block.
 */
#pragma once

// A plain, sample-by-sample transcription of the compressor's signal chain, written for the tests and
// independent of the engine's code. Instantiated with double it is the high-precision reference; with
// float (run inside juce::ScopedNoDenormals, as the engine runs) it repeats the single-precision
// arithmetic step by step, with no shortcuts, so that the engine's shortcuts can be checked bit for bit.
// The gain reduction's memory is a double in both, as in the engine, so that a long release converges.
// In single precision the one-pole coefficients come from the engine's own exponential
// (TimeCoefficients.h), which the engine uses in place of the C library's on every path.

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

#include "engine/dsp/TimeCoefficients.h"

// Raw parameter values in the engine's units (dB, ms, %, Hz, switch 0/1, character index).
struct ChainSettings
{
    // These defaults are what a test gets from a plain ChainSettings; power 1 means the compressor
    // is on.
    float power = 1.0f;
    float input = 0.0f;
    float threshold = -22.0f;
    float ratio = 4.0f;
    float attack = 18.0f;
    float release = 240.0f;
    float mix = 100.0f;
    float output = 0.0f;
    float tubeDrive = 34.0f;
    // Index into the four-entry tube tables; fractional values in 0 to 3 are blended linearly by
    // table().
    float tubeCharacter = 1.0f;
    float sidechainOn = 1.0f;
    float externalSidechain = 0.0f;
    float sidechainHPF = 90.0f;
    float stereoLink = 100.0f;
    float autoGain = 0.0f;
    float autoRelease = 0.0f;
    float transformer = 0.0f;
    float softClipper = 1.0f;
};

template <typename T> class ReferenceChain
{
public:
    // The state after prepareToPlay at the given rate, with the smoothers resting at the settings.
    ReferenceChain(double rate, const ChainSettings& settings) : sampleRate(rate)
    {
        // The ramp lengths are counted in samples: at 48000 Hz the ramp gives 960 steps (20 ms)
        // and the character ramp 1440 (30 ms).
        const int rampSteps = static_cast<int>(std::floor(rate * 0.02));
        const int characterSteps = static_cast<int>(std::floor(rate * 0.03));
        const auto targets = smootherTargets(settings);
        for (size_t i = 0; i < smoothers.size(); ++i)
        {
            // Slot 1 carries the character, the only ramp with the longer time, in the order of
            // smootherTargets.
            smoothers[i].steps = i == 1 ? characterSteps : rampSteps;
            // Snapping starts every ramp already at its target, so the first block does not glide.
            smoothers[i].snap(targets[i]);
        }
    }

    // Processes one block in place. main holds one or two channels; sidechain none, one or two.
    void processBlock(const ChainSettings& settings, std::vector<std::vector<T>>& main,
                      const std::vector<std::vector<T>>& sidechain)
    {
        // setTarget restarts a ramp only when its target changes, so feeding the same settings
        // block after block leaves a ramp in progress running.
        const auto targets = smootherTargets(settings);
        for (size_t i = 0; i < smoothers.size(); ++i)
            smoothers[i].setTarget(targets[i]);
        const Block b = makeBlock(settings);

        const size_t numMain = main.size();
        // Every main and sidechain channel is taken to hold numSamples samples.
        const size_t numSamples = numMain > 0 ? main[0].size() : 0;
        std::array<T, 2> inputMax{}, outputMax{};

        for (size_t n = 0; n < numSamples; ++n)
        {
            std::array<T, 8> s{};
            for (size_t i = 0; i < smoothers.size(); ++i)
                s[i] = smoothers[i].next();
            // The letters follow the slot order of smootherTargets: power, character, sidechain
            // on, external, auto gain, auto release, transformer, soft clipper.
            const T P = s[0], C = s[1], S = s[2], E = s[3], G = s[4], R = s[5], Tr = s[6], K = s[7];

            std::array<T, 2> dry{}, first{}, level{};
            for (size_t ch = 0; ch < numMain; ++ch)
            {
                dry[ch] = main[ch][n];
                const T x = dry[ch] * b.inputGain;
                inputMax[ch] = std::max(std::abs(x), inputMax[ch]);
                // The first tube stage runs with no gain-reduction colour (g = 0).
                first[ch] = tubeStage(x, b.driveAmount, C, T(0));
                const T sc = sidechainSample(sidechain, numMain, ch, n);
                // E blends the detector input from the first stage's output toward the sidechain
                // sample; S then blends in the high-passed version.
                const T d = lerp(first[ch], sc, E);
                const T h = highPass(d, b.hpfAlpha, hpfPrevInput[ch], hpfPrevOutput[ch]);
                const T r = std::abs(lerp(d, h, S));
                // A one-pole follower toward r: it uses the attack coefficient when r is above the
                // envelope, otherwise the release coefficient.
                envelope[ch] = (envelope[ch] - r) * (r > envelope[ch] ? b.envAttack : b.envRelease) + r;
                meanSquare[ch] = (meanSquare[ch] - r * r) * b.rmsCoeff + r * r;
                // The level is 42 % peak envelope plus 58 % RMS; the max guards sqrt against a
                // slightly negative mean square.
                level[ch] = envelope[ch] * T(0.42) + std::sqrt(std::max(meanSquare[ch], T(0))) * T(0.58);
            }
            const T maxLevel = numMain > 1 ? std::max(level[0], level[1]) : level[0];

            for (size_t ch = 0; ch < numMain; ++ch)
            {
                // A link of 1 makes every channel use the loudest level and a link of 0 its own;
                // the 1e-6 keeps gainToDb above its floor on silence.
                const T linked = (maxLevel - level[ch]) * b.link + level[ch] + T(0.000001);
                const T levelDb = gainToDb(linked);
                const T target = softKnee(levelDb, b.threshold, b.ratio);
                const T a = clamp01(T(gainReductionDb[ch]) / T(14));
                // Auto release scales the release time by 1 + R·(1.15a − 0.35). With R = 1 that is
                // 0.65 at no reduction and 1.8 once the previous reduction reaches 14 dB.
                const T factor = (a * T(1.15) + T(0.65) - T(1)) * R + T(1);
                const T releaseCoeff = timeCoefficient(factor * b.releaseMs);
                // The difference is taken in double, as the memory is double, so tiny steps near
                // the end of a long release still register.
                gainReductionDb[ch] =
                    (gainReductionDb[ch] - target) * (target > gainReductionDb[ch] ? b.gainAttack : releaseCoeff) +
                    target;
                const T gr = T(gainReductionDb[ch]);
                // g runs from 0 with no reduction to 1 at 18 dB or more, and colours the
                // transformer and second tube stage.
                const T g = clamp01(gr / T(18));
                T y = first[ch] * dbToGain(-gr);
                // Auto gain gives back 33 % of the reduction: 6 dB of reduction yields 1.98 dB of
                // makeup.
                y = y * dbToGain(gr * T(0.33) * G);
                const T u = lerp(y, transformer(y, transformerLowpass[ch], g), Tr);
                const T pre = (g * T(0.5) + T(0.36)) * b.driveAmount + T(1);
                // The signal is raised by pre before the second stage and lowered by it
                // afterwards, so pre changes only how hard the stage saturates.
                T v = tubeStage(u * pre, b.stage2Drive, C, g) / pre;
                // compensationDb is −2·drive²: a 34 % drive gives −0.2312 dB.
                v = v * dbToGain(b.compensationDb);
                // K blends from the signal toward the tanh clipper's output.
                v = (std::tanh(v * T(1.16)) * T(0.96) - v) * K + v;
                const T w = highPass(v, b.dcAlpha, dcPrevInput[ch], dcPrevOutput[ch]);
                // mix crossfades dry to wet from 0 to 1, then the output gain applies to the
                // blend.
                const T m = ((w - dry[ch]) * b.mix + dry[ch]) * b.outputGain;
                // With power exactly 0 the output is the dry sample bit for bit; while the power
                // ramps, the result is blended between dry and processed.
                const T out = P == T(0) ? dry[ch] : (m - dry[ch]) * P + dry[ch];
                main[ch][n] = out;
                outputMax[ch] = std::max(std::abs(out), outputMax[ch]);
                // Only channels that exist are written, so a mono block leaves slot 1 as it was.
                lastGainReductionDb[ch] = gr;
            }
        }

        for (size_t slot = 0; slot < 2; ++slot)
        {
            // Peaks fall by the factor 0.88 per block unless the block's peak is higher; a slot
            // with no channel only decays.
            inputPeak[slot] = std::max(inputPeak[slot] * T(0.88), inputMax[slot]);
            outputPeak[slot] = std::max(outputPeak[slot] * T(0.88), outputMax[slot]);
        }
    }

    std::array<T, 2> inputPeak{}, outputPeak{};
    std::array<T, 2> lastGainReductionDb{};

    // The knee is 6 dB wide. With threshold −22 and ratio 4, a level of −22 dB gives 3·0.75·3/12 =
    // 0.5625 dB of reduction, and −10 dB gives 0.75·12 = 9 dB.
    static T softKnee(T levelDb, T thresholdDb, T ratio)
    {
        const T over = levelDb - thresholdDb;
        const T slope = T(1) - T(1) / ratio;
        if (over <= T(-3))
            return T(0);
        if (over >= T(3))
            return slope * over;
        // The quadratic is 0 at over = −3 and slope·3 at over = +3 (6·0.75·6/12 = 2.25 for ratio
        // 4), so it joins both straight parts.
        return (over + T(3)) * slope * (over + T(3)) / T(12);
    }

private:
    struct Ramp
    {
        T current = T(0), target = T(0), step = T(0);
        int steps = 0, countdown = 0;

        void snap(T value)
        {
            current = target = value;
            countdown = 0;
        }
        // The step is computed from where the ramp stands, so a change in mid-ramp starts a new
        // ramp of full length from the current value.
        void setTarget(T value)
        {
            if (value == target)
                return;
            // With zero steps (rates below 50 Hz for the main ramps) the value jumps at once.
            if (steps <= 0)
            {
                snap(value);
                return;
            }
            target = value;
            countdown = steps;
            step = (target - current) / T(countdown);
        }
        T next()
        {
            if (countdown <= 0)
                return target;
            --countdown;
            // The last step lands exactly on the target, so rounding in the added steps never
            // leaves the ramp short of it.
            current = countdown > 0 ? current + step : target;
            return current;
        }
    };

    struct Block
    {
        T inputGain, threshold, ratio, attackMs, releaseMs, mix, outputGain, driveAmount, link;
        T hpfAlpha, dcAlpha, envAttack, envRelease, rmsCoeff, gainAttack, stage2Drive, compensationDb;
    };

    // Switch values of 0.5 or more count as on.
    static T on(float raw) { return raw >= 0.5f ? T(1) : T(0); }

    static std::array<T, 8> smootherTargets(const ChainSettings& s)
    {
        return {on(s.power),    T(s.tubeCharacter), on(s.sidechainOn), on(s.externalSidechain),
                on(s.autoGain), on(s.autoRelease),  on(s.transformer), on(s.softClipper)};
    }

    Block makeBlock(const ChainSettings& s) const
    {
        Block b{};
        b.inputGain = dbToGain(T(s.input));
        b.threshold = T(s.threshold);
        b.ratio = T(s.ratio);
        b.attackMs = T(s.attack);
        b.releaseMs = T(s.release);
        b.mix = T(s.mix) * T(0.01);
        b.outputGain = dbToGain(T(s.output));
        b.driveAmount = T(s.tubeDrive) * T(0.01);
        b.link = T(s.stereoLink) * T(0.01);
        // The max keeps dt finite when the rate is 0.
        const T dt = T(1.0 / std::max(sampleRate, 1.0));
        // The sidechain cutoff is floored at 20 Hz; 6.2831855 is 2π, and alpha is RC/(RC+dt).
        const T hpfRc = T(1) / (T(6.2831855) * std::max(T(s.sidechainHPF), T(20)));
        b.hpfAlpha = hpfRc / (hpfRc + dt);
        b.dcAlpha = T(0.022736419) / (T(0.022736419) + dt);
        // The floors keep the detector times from reaching zero when the attack or release is very
        // short.
        b.envAttack = timeCoefficient(std::max(b.attackMs * T(0.22), T(0.05)));
        b.envRelease = timeCoefficient(std::max(b.releaseMs * T(0.48), T(8)));
        b.rmsCoeff = timeCoefficient(std::max(b.attackMs * T(0.75), T(3)));
        b.gainAttack = timeCoefficient(b.attackMs);
        // For drive 0.34: (0.306 + 0.75) · 0.34 ≈ 0.359.
        b.stage2Drive = (b.driveAmount * T(0.9) + T(0.75)) * b.driveAmount;
        b.compensationDb = b.driveAmount * T(-2) * b.driveAmount;
        return b;
    }

    // Returns a per-sample one-pole coefficient. In double it is exp(−1/n), with n the number of
    // samples in ms floored at 1: at 48000 Hz, 10 ms gives exp(−1/480). In float it calls the
    // engine's function instead.
    T timeCoefficient(T ms) const
    {
        if constexpr (std::is_same_v<T, float>)
            return TimeCoefficients::forMilliseconds(sampleRate, ms);
        const T n = (T(sampleRate) * ms) * T(0.001);
        return std::exp(T(-1) / std::max(n, T(1)));
    }

    static T lerp(T a, T b, T t) { return a + (b - a) * t; }
    static T clamp01(T x) { return x < T(0) ? T(0) : (x > T(1) ? T(1) : x); }
    // Values of −100 dB or below give exactly 0.
    static T dbToGain(T db) { return db > T(-100) ? std::pow(T(10), db * T(0.05)) : T(0); }
    // Zero, negative and very quiet gains all read as −96 dB.
    static T gainToDb(T gain) { return gain > T(0) ? std::max(T(-96), std::log10(gain) * T(20)) : T(-96); }

    // c is clamped to 0 to 3 and blended between neighbouring entries: 1.5 lands halfway between
    // entries 1 and 2.
    static T table(const std::array<T, 4>& values, T c)
    {
        const T t = std::min(std::max(c, T(0)), T(3));
        const int i0 = std::min(std::max(static_cast<int>(std::floor(t)), 0), 3);
        const int i1 = std::min(i0 + 1, 3);
        return values[size_t(i0)] + (values[size_t(i1)] - values[size_t(i0)]) * (t - T(i0));
    }

    static T tubeStage(T x, T drive, T c, T g)
    {
        static const std::array<T, 4> scale{T(0.9), T(1.0), T(1.12), T(1.28)};
        static const std::array<T, 4> bias{T(0.008), T(0.03), T(0.055), T(0.085)};
        static const std::array<T, 4> amount{T(0.16), T(0.3), T(0.44), T(0.58)};
        const T e = std::min(std::max(drive, T(0)), T(1.65));
        const T k = (g * T(1.2) + T(2.3)) * e * table(scale, c) + T(1);
        const T b = table(bias, c);
        // w is capped at 0.9, so at least a tenth of the unshaped signal always passes.
        const T w = std::min(std::max(((e * T(0.92) + T(0.4)) + g * T(0.22)) * table(amount, c), T(0)), T(0.9));
        // Subtracting tanh(b) keeps an input of 0 at 0 despite the bias; the factor divides the
        // extra gain of a larger k back out.
        const T shaped = (std::tanh(k * x + b) - std::tanh(b)) * (T(1) / ((k - T(1)) * T(0.14) + T(1)));
        return (shaped - x) * w + x;
    }

    static T transformer(T y, T& lowpass, T g)
    {
        // A one-pole low-pass with a fixed coefficient of 0.075 per sample, kept per channel.
        lowpass = (y - lowpass) * T(0.075) + lowpass;
        const T t = std::tanh(((g * T(0.1) + T(0.1)) * lowpass + y) * (g * T(0.6) + T(1)));
        return (t - y) * (g * T(0.18) + T(0.1)) + y;
    }

    static T highPass(T x, T alpha, T& prevInput, T& prevOutput)
    {
        // First-order high-pass: y = alpha·(x − previous x + previous y), with its memory updated
        // in place.
        const T y = (x + prevOutput - prevInput) * alpha;
        prevInput = x;
        prevOutput = y;
        return y;
    }

    // No sidechain gives 0. A mono main with a stereo sidechain takes whichever sample is larger
    // in magnitude. Otherwise each channel reads its own sidechain channel, or the last one when
    // there are fewer.
    static T sidechainSample(const std::vector<std::vector<T>>& sidechain, size_t numMain, size_t ch, size_t n)
    {
        if (sidechain.empty())
            return T(0);
        if (numMain == 1 && sidechain.size() > 1)
        {
            const T a = sidechain[0][n], b = sidechain[1][n];
            return std::abs(b) > std::abs(a) ? b : a;
        }
        return sidechain[std::min(ch, sidechain.size() - 1)][n];
    }

    double sampleRate;
    std::array<Ramp, 8> smoothers{};
    std::array<T, 2> envelope{}, meanSquare{}, hpfPrevInput{}, hpfPrevOutput{}, transformerLowpass{}, dcPrevInput{},
        dcPrevOutput{};
    std::array<double, 2> gainReductionDb{};
};
