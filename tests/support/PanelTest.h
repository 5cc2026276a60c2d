#pragma once

#include "support/EditorTestSupport.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

// The panel tests' fixture: a panel on a fresh processor, with presets and settings in a temporary home.
// The panel is not laid out and has no window until a test gives it a size or puts it on the desktop.
struct PanelTest : ::testing::Test
{
    TempHome home;
    K27CompressorAudioProcessor processor;
    K27GUI gui{processor};

    SpriteKnob& knob(size_t index) { return *K27GUITestAccess::knobs(gui)[index]; }
    juce::Label& label(size_t index) { return *K27GUITestAccess::valueLabels(gui)[index]; }
    float raw(const char* id) { return processor.getParameterValue(id); }
    void setRaw(const char* id, float value) { StateTestSupport::setRaw(processor, id, value); }
};
