#pragma once

#include "engine/K27CompressorAudioProcessor.h"
#include "engine/ParameterIDs.h"
#include "presetbar/MenuBar.h"
#include "support/PresetBarTestSupport.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

// A bar inside a window-sized parent, on a real processor whose presets live in a temporary home.
class BarOnRealProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PresetBarTestSupport::tolerateXErrors();
        window.setSize(546, 350);
        window.addAndMakeVisible(*bar);
        bar->setBounds(0, 0, 546, 35);
        bar->setProcessor(&processor);
    }

    void TearDown() override { PresetBarTestSupport::closeAllAlerts(); }

    juce::File presetsFolder() const { return home.presetsFolder(); }

    void savePresetWithThreshold(const juce::String& name, float threshold)
    {
        StateTestSupport::setRaw(processor, ParamIDs::threshold, threshold);
        ASSERT_TRUE(processor.saveUserPreset(name));
    }

    TempHome home; // first: the processor finds its preset folder below it
    K27CompressorAudioProcessor processor;
    juce::Component window;
    std::unique_ptr<MenuBar> bar = std::make_unique<MenuBar>();
};
