/*
 * Checks the answers the compressor processor gives a host without processing any audio. It covers
 * which bus layouts it accepts, the buses it declares, fixed host queries and the shared flags and
 * meters it starts with. It also checks that parameter changes mark the current preset modified
 * and that the peak accessors clamp their channel. Every test builds its own processor, so no
 * state carries from one test to the next.
 */
#include "engine/K27CompressorAudioProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

// Declared here so that one test can create an instance through the same factory function a plugin
// wrapper calls, rather than through the constructor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using Set = juce::AudioChannelSet;

// Input bus 0 is the main path and input bus 1 the sidechain, the same order the processor
// declares in BusesAsDeclared.
juce::AudioProcessor::BusesLayout makeLayout(Set mainIn, Set sidechain, Set mainOut)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(mainIn);
    layout.inputBuses.add(sidechain);
    layout.outputBuses.add(mainOut);
    return layout;
}

// One row of the layout table; name is printed when the row fails.
struct LayoutCase
{
    const char* name;
    Set mainIn;
    Set sidechain;
    Set mainOut;
    bool accepted;
};
} // namespace

TEST(ProcessorCore, BusLayoutTable)
{
    const auto mono = Set::mono();
    const auto stereo = Set::stereo();
    const auto none = Set::disabled();
    const auto lcr = Set::createLCR();
    const auto quad = Set::quadraphonic();

    // The rows imply that the main input must equal the output and be mono or stereo. The
    // sidechain may be disabled, mono or stereo whatever the main width, so a mono main with a
    // stereo sidechain passes but a four-channel sidechain fails.
    const LayoutCase cases[] = {
        {"mono to mono", mono, none, mono, true},
        {"stereo to stereo", stereo, none, stereo, true},
        {"mono to stereo", mono, none, stereo, false},
        {"stereo to mono", stereo, none, mono, false},
        {"three channels in and out", lcr, none, lcr, false},
        {"four channels in and out", quad, none, quad, false},
        {"disabled input, stereo output", none, none, stereo, false},
        {"disabled input and output", none, none, none, false},
        {"stereo, mono sidechain", stereo, mono, stereo, true},
        {"stereo, stereo sidechain", stereo, stereo, stereo, true},
        {"stereo, three-channel sidechain", stereo, lcr, stereo, false},
        {"mono, mono sidechain", mono, mono, mono, true},
        {"mono, stereo sidechain", mono, stereo, mono, true},
        {"mono, four-channel sidechain", mono, quad, mono, false},
    };

    K27CompressorAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ(processor.isBusesLayoutSupported(makeLayout(c.mainIn, c.sidechain, c.mainOut)), c.accepted) << c.name;

    // Without a sidechain bus at all the main path decides alone.
    juce::AudioProcessor::BusesLayout noSidechain;
    // Only one input bus is added, so the layout has no index 1 for a sidechain.
    noSidechain.inputBuses.add(Set::stereo());
    noSidechain.outputBuses.add(Set::stereo());
    EXPECT_TRUE(processor.isBusesLayoutSupported(noSidechain));
}

TEST(ProcessorCore, BusesAsDeclared)
{
    K27CompressorAudioProcessor processor;
    ASSERT_EQ(processor.getBusCount(true), 2);
    ASSERT_EQ(processor.getBusCount(false), 1);

    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_TRUE(processor.getBus(true, 0)->isEnabled());
    EXPECT_EQ(processor.getBus(true, 0)->getDefaultLayout(), Set::stereo());

    EXPECT_EQ(processor.getBus(true, 1)->getName(), "Sidechain");
    // The sidechain is declared stereo by default but starts disabled, so a host must switch it
    // on.
    EXPECT_FALSE(processor.getBus(true, 1)->isEnabled());
    EXPECT_EQ(processor.getBus(true, 1)->getDefaultLayout(), Set::stereo());

    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_TRUE(processor.getBus(false, 0)->isEnabled());
}

TEST(ProcessorCore, SimpleHostAnswers)
{
    K27CompressorAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "K27 Compressor");
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), 0.35);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    // There is a single program; the setters further down are ignored and change neither the index
    // nor the name.
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_TRUE(processor.getProgramName(0).isEmpty());
    EXPECT_TRUE(processor.getProgramName(5).isEmpty());

    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "Renamed");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_TRUE(processor.getProgramName(0).isEmpty());
}

TEST(ProcessorCore, InitialSharedState)
{
    K27CompressorAudioProcessor processor;
    // The window size starts at 500 by 500 with the set flag false.
    EXPECT_FALSE(processor.savedWindowSizeSet.load());
    EXPECT_FLOAT_EQ(processor.savedWindowWidth.load(), 500.0f);
    EXPECT_FLOAT_EQ(processor.savedWindowHeight.load(), 500.0f);
    EXPECT_FALSE(processor.currentPresetModified.load());
    EXPECT_FALSE(processor.applyingState.load());
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ(processor.getInputPeak(channel), 0.0f);
        EXPECT_EQ(processor.getOutputPeak(channel), 0.0f);
    }
}

TEST(ProcessorCore, ParameterChangesMarkThePresetModifiedUnlessTheEngineApplies)
{
    // Each parameter gets a fresh processor, so a flag left by one parameter cannot pass or fail
    // the next.
    for (const auto* id : {ParamIDs::input, ParamIDs::output, ParamIDs::power, ParamIDs::tubeCharacter})
    {
        K27CompressorAudioProcessor processor;
        auto* param = processor.valueTreeState.getParameter(id);
        ASSERT_NE(param, nullptr) << id;

        processor.applyingState.store(true);
        // The value jumps to the opposite end of the range, so the set always changes it: 0.2
        // becomes 1.0 and 0.8 becomes 0.0.
        param->setValueNotifyingHost(param->getValue() > 0.5f ? 0.0f : 1.0f);
        EXPECT_FALSE(processor.currentPresetModified.load()) << id;

        processor.applyingState.store(false);
        param->setValueNotifyingHost(param->getValue() > 0.5f ? 0.0f : 1.0f);
        EXPECT_TRUE(processor.currentPresetModified.load()) << id;

        // Choosing a preset clears the modified flag again.
        processor.setCurrentPreset("Anything", false, false);
        EXPECT_FALSE(processor.currentPresetModified.load());
    }
}

TEST(ProcessorCore, PowerFollowsItsParameter)
{
    K27CompressorAudioProcessor processor;
    auto* power = processor.valueTreeState.getParameter(ParamIDs::power);
    EXPECT_TRUE(processor.isPowerOn());
    power->setValueNotifyingHost(0.0f);
    EXPECT_FALSE(processor.isPowerOn());
    power->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(processor.isPowerOn());

    // An unknown ID reads as 0, and threshold reads in its own units, here -22 dB, not normalised.
    EXPECT_EQ(processor.getParameterValue("noSuchParameter"), 0.0f);
    EXPECT_FLOAT_EQ(processor.getParameterValue(ParamIDs::threshold), -22.0f);
}

TEST(ProcessorCore, PeakAccessorsClampTheChannel)
{
    // After a block whose two channels peak differently, out-of-range channels read the nearest real one.
    K27CompressorAudioProcessor processor;
    // The processor is prepared before processBlock. Peaks of 0.25 and -0.75 make the two channels
    // differ, so it shows which real channel a clamped index lands on.
    processor.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    buffer.setSample(0, 10, 0.25f);
    buffer.setSample(1, 20, -0.75f);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    ASSERT_NE(processor.getInputPeak(0), processor.getInputPeak(1));
    ASSERT_NE(processor.getOutputPeak(0), processor.getOutputPeak(1));
    // Any negative channel reads channel 0, and 2 or above reads channel 1.
    for (const int below : {-1, -7})
    {
        EXPECT_EQ(processor.getInputPeak(below), processor.getInputPeak(0));
        EXPECT_EQ(processor.getOutputPeak(below), processor.getOutputPeak(0));
    }
    for (const int above : {2, 7})
    {
        EXPECT_EQ(processor.getInputPeak(above), processor.getInputPeak(1));
        EXPECT_EQ(processor.getOutputPeak(above), processor.getOutputPeak(1));
    }
}

TEST(ProcessorCore, ConstructionLeavesNothingBehind)
{
    // home.contents() must still be empty after both processors are gone, so neither construction,
    // a parameter change nor destruction may leave files in the home folder.
    TempHome home;
    {
        K27CompressorAudioProcessor processor;
        auto* param = processor.valueTreeState.getParameter(ParamIDs::ratio);
        // The ratio is moved off its default, so the processor holds a changed state when it is
        // destroyed.
        param->setValueNotifyingHost(0.9f);
    }
    {
        // A second instance destroyed at once, as a host does when it asks questions.
        std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
        EXPECT_EQ(processor->getName(), "K27 Compressor");
    }
    EXPECT_TRUE(home.contents().isEmpty());
}
