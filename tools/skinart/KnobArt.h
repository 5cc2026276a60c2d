#pragma once

#include <juce_graphics/juce_graphics.h>

// The knob sprite sheet: a dark grey cap in a silver ring with a light arrow-head pointer, on a
// transparent background. 301 frames of 200 x 200 pixels, ten per row; the pointer turns clockwise one
// degree per frame from the lower left (frame 0) through straight up (frame 150) to the lower right.
class KnobArt
{
public:
    static constexpr int frameSize = 200;
    static constexpr int framesPerRow = 10;
    static constexpr int frameCount = 301;
    static constexpr int sheetWidth = 2000;
    static constexpr int sheetHeight = 6200;

    static juce::Image render();

    // The pointer's direction in frame i, in degrees clockwise from straight up.
    static float pointerDegrees(int frame);

private:
    static juce::Image renderKnobBody();
    static juce::Path pointerShape();
};
