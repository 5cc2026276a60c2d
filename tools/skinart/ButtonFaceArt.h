#pragma once

#include <juce_graphics/juce_graphics.h>

// The button face: a near-black rectangular plastic face with slightly rounded corners and a lighter
// bevel along its top and left edges, 464 x 317 pixels, transparent outside.
class ButtonFaceArt
{
public:
    static constexpr int width = 464;
    static constexpr int height = 317;

    static juce::Image render();
};
