// The audio thread and the message thread at the same time: one thread processes blocks the way
// the plug-in wrapper does (under the callback lock, silence while suspended) while the test's own
// thread restores states, loads presets, undoes, redoes and moves parameters. A restore, an undo or
// a user-preset load must never let a block see half of one state and half of another. Run under
// ThreadSanitizer (tools/k27.sh tsan) this also finds unguarded shared data.
#include "engine/K27CompressorAudioProcessor.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

using namespace StateTestSupport;

namespace
{
using Values = std::array<float, 18>;

// Processes blocks in a loop on its own thread, as a host's audio thread would.
class AudioThread
{
public:
    // isWholeState tells whether the values a block sees belong to one state; empty: not checked.
    AudioThread(K27CompressorAudioProcessor& p, std::function<bool(const Values&)> isWholeState, bool automateMix)
        : processor(p), wholeState(std::move(isWholeState)), automate(automateMix), thread([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping.store(true);
        if (thread.joinable())
            thread.join();
    }

    // Waits until the thread has run at least this many more blocks.
    void waitForBlocks(int count) const
    {
        const auto target = blocks.load() + count;
        while (blocks.load() < target && !stopping.load())
            std::this_thread::yield();
    }

    std::atomic<int> blocks{0};
    std::atomic<int> suspendedBlocks{0};
    std::atomic<int> mixedStates{0};
    std::atomic<int> nonFiniteSamples{0};

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        double phase = 0.0;
        for (int n = 0; !stopping.load(); ++n)
        {
            // The host's automation reaches the processor on the audio thread, before the block.
            if (automate && n % 8 == 0)
                setRaw(processor, ParamIDs::mix, static_cast<float>(n % 100));

            for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 0.07)
            {
                buffer.setSample(0, i, 0.8f * static_cast<float>(std::sin(phase)));
                buffer.setSample(1, i, 0.5f * static_cast<float>(std::sin(phase * 1.3)));
            }
            processOneBlock(buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (!std::isfinite(buffer.getSample(ch, i)))
                        ++nonFiniteSamples;
            ++blocks;
        }
    }

    void processOneBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const juce::ScopedLock lock(processor.getCallbackLock());
        if (processor.isSuspended())
        {
            buffer.clear();
            ++suspendedBlocks;
            return;
        }
        const auto before = rawValues(processor);
        processor.processBlock(buffer, midi);
        if (wholeState && (!wholeState(before) || rawValues(processor) != before))
            ++mixedStates;
    }

    K27CompressorAudioProcessor& processor;
    std::function<bool(const Values&)> wholeState;
    const bool automate;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// Two states in which every parameter but "output" (which a user-preset load keeps) differs.
Values stateA()
{
    return {1.0f, 2.0f, -30.0f, 8.0f,   5.0f,  400.0f, 90.0f, -1.0f, 60.0f,
            2.0f, 1.0f, 0.0f,   150.0f, 70.0f, 1.0f,   0.0f,  1.0f,  0.0f};
}

Values stateB()
{
    return {0.0f, -4.0f, -10.0f, 2.5f,  40.0f, 900.0f, 40.0f, -1.0f, 10.0f,
            0.0f, 0.0f,  1.0f,   40.0f, 20.0f, 0.0f,   1.0f,  0.0f,  1.0f};
}

// The processor's raw values once the state is set (the parameters round and snap them).
Values settle(const Values& raw)
{
    K27CompressorAudioProcessor p;
    for (size_t i = 0; i < raw.size(); ++i)
        setRaw(p, ParamIDs::all[i], raw[i]);
    return rawValues(p);
}

juce::MemoryBlock chunkWith(const Values& raw, const juce::String& presetName)
{
    K27CompressorAudioProcessor p;
    for (size_t i = 0; i < raw.size(); ++i)
        setRaw(p, ParamIDs::all[i], raw[i]);
    p.setCurrentPreset(presetName, false, false);
    return chunkOf(p);
}

// Every value close to the state's (a restore and a control may round the last bit differently).
bool isState(const Values& seen, const Values& state)
{
    for (size_t i = 0; i < seen.size(); ++i)
        if (std::abs(seen[i] - state[i]) > 1.0e-4f * std::max(1.0f, std::abs(state[i])))
            return false;
    return true;
}

void saveUserPresetWith(const Values& raw, const juce::String& name)
{
    K27CompressorAudioProcessor p;
    for (size_t i = 0; i < raw.size(); ++i)
        setRaw(p, ParamIDs::all[i], raw[i]);
    ASSERT_TRUE(p.saveUserPreset(name));
}
} // namespace

TEST(ConcurrentState, BlocksNeverSeeHalfARestoredState)
{
    TempHome home;
    const auto a = settle(stateA());
    const auto b = settle(stateB());
    const auto chunkA = chunkWith(stateA(), "A");
    const auto chunkB = chunkWith(stateB(), "B");
    saveUserPresetWith(stateA(), "User A");
    saveUserPresetWith(stateB(), "User B");

    K27CompressorAudioProcessor p;
    restore(p, chunkA);
    ASSERT_TRUE(isState(rawValues(p), a));
    p.prepareToPlay(48000.0, 64);

    AudioThread audio(
        p, [&](const Values& v) { return isState(v, a) || isState(v, b); }, false);
    for (int round = 0; round < 60; ++round)
    {
        restore(p, chunkB);
        audio.waitForBlocks(1);
        restore(p, chunkA);
        ASSERT_TRUE(p.loadUserPreset("User B"));
        ASSERT_TRUE(p.loadUserPreset("User A"));
        audio.waitForBlocks(1);
        p.undo(); // back to B
        p.redo(); // A again
        p.undo();
        audio.waitForBlocks(1);
        p.redo();
    }
    audio.stop();

    EXPECT_TRUE(isState(rawValues(p), a));
    EXPECT_EQ(audio.mixedStates.load(), 0) << "of " << audio.blocks.load() << " blocks";
    EXPECT_EQ(audio.nonFiniteSamples.load(), 0);
    EXPECT_GE(audio.blocks.load(), 180);
}

// A factory preset sets seventeen parameters; a block sees all of them or none.
TEST(ConcurrentState, BlocksNeverSeeHalfAFactoryPreset)
{
    const auto rowOf = [](const char* name)
    {
        K27CompressorAudioProcessor p;
        p.loadFactoryPreset(name);
        return rawValues(p);
    };
    const auto a = rowOf("Drum Smash");
    const auto b = rowOf("Master Warmth");

    K27CompressorAudioProcessor p;
    p.loadFactoryPreset("Drum Smash");
    p.prepareToPlay(48000.0, 64);
    AudioThread audio(
        p, [&](const Values& v) { return isState(v, a) || isState(v, b); }, false);
    for (int round = 0; round < 200; ++round)
    {
        p.loadFactoryPreset("Master Warmth");
        audio.waitForBlocks(1);
        p.loadFactoryPreset("Drum Smash");
        audio.waitForBlocks(1);
    }
    audio.stop();

    EXPECT_TRUE(isState(rawValues(p), a));
    EXPECT_EQ(audio.mixedStates.load(), 0) << "of " << audio.blocks.load() << " blocks";
    EXPECT_GE(audio.blocks.load(), 400);
}

TEST(ConcurrentState, EverythingTheMessageThreadDoesWhileBlocksRun)
{
    TempHome home;
    saveUserPresetWith(stateA(), "User A");
    saveUserPresetWith(stateB(), "User B");
    const auto chunkB = chunkWith(stateB(), "B");

    K27CompressorAudioProcessor p;
    p.prepareToPlay(44100.0, 64);
    const auto factory = p.getFactoryPresetNames();
    ASSERT_FALSE(factory.isEmpty());

    AudioThread audio(p, {}, true);
    juce::Random random(31);
    for (int round = 0; round < 40; ++round)
    {
        p.loadFactoryPreset(factory[round % factory.size()]);
        ASSERT_TRUE(p.loadUserPreset(round % 2 == 0 ? "User A" : "User B"));

        // A knob drag: one transaction around several moves.
        p.beginFullStateTransaction("Edit K27");
        for (int move = 0; move < 5; ++move)
        {
            auto* param = p.valueTreeState.getParameter(ParamIDs::all[static_cast<size_t>(random.nextInt(18))]);
            param->setValueNotifyingHost(random.nextFloat());
        }
        p.endFullStateTransaction();
        audio.waitForBlocks(1);

        p.undo();
        p.undo();
        p.redo();
        juce::MemoryBlock state;
        p.getStateInformation(state);
        if (round % 5 == 0)
            restore(p, chunkB);
        else
            restore(p, state);
        ASSERT_TRUE(p.saveUserPreset("Scratch"));
        (void)p.getCurrentPresetDisplayName();
        audio.waitForBlocks(1);
    }
    audio.stop();

    EXPECT_EQ(audio.nonFiniteSamples.load(), 0);
    EXPECT_GT(audio.blocks.load() - audio.suspendedBlocks.load(), 40);
}
