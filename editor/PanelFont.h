#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's text face: the framework's default typeface in bold, at a given height in pixels.
class PanelFont
{
public:
    static juce::Font bold(float height);
};
