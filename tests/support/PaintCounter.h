#pragma once

#include "support/EditorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A transparent component in front of everything in a window: every paint of any part of the window paints
// it last, with the area being painted as its clip. It counts the paints and keeps the union of the areas
// painted.
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks(false, false); }

    void wrap(juce::Component& window)
    {
        window.addAndMakeVisible(*this);
        setBounds(window.getLocalBounds());
    }

    void paint(juce::Graphics& g) override
    {
        ++paints;
        painted = painted.isEmpty() ? g.getClipBounds() : painted.getUnion(g.getClipBounds());
    }

    void reset()
    {
        paints = 0;
        painted = {};
    }

    // Delivers messages until the window has had no paint for 200 ms (at most three seconds): a new window
    // is painted again when the system has placed it.
    void settle()
    {
        for (int slice = 0; slice < 15; ++slice)
        {
            const auto before = paints;
            EditorTestSupport::pumpMessages(200);
            if (paints == before)
                return;
        }
    }

    int paints = 0;
    juce::Rectangle<int> painted;
};
