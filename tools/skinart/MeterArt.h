#pragma once

#include <juce_graphics/juce_graphics.h>

// The needle-meter sprite sheets: a square black housing with four screws around a backlit ivory scale
// (black markings up to 0, red above, the legend "VU") and a red needle pivoting at the bottom centre.
// The frames and the level each one shows are the meter scale's (editor/MeterScale.h): the printed scale and
// the needle follow it. The unlit sheet shows the same frames with the scale switched off: no glow, a dim
// grey face and muted markings.
class MeterArt
{
public:
    // The needle's pivot in a frame, and its angle in degrees clockwise from straight up.
    static constexpr float pivotX = 250.0f;
    static constexpr float pivotY = 400.0f;
    static float needleDegrees(int frame);

    static juce::Image render(bool lit);

private:
    struct Palette
    {
        juce::Colour faceCentre; // where the lamp behind the scale shines through
        juce::Colour faceEdge;
        juce::Colour marking;
        juce::Colour redMarking;
        juce::Colour needle;
        bool glows;
    };

    static Palette paletteFor(bool lit);
    static float degreesForDb(float db);
    static juce::Path faceWindow();
    static juce::Image renderStaticParts(const Palette& palette);
    static void drawHousing(juce::Graphics& g);
    static void drawFace(juce::Graphics& g, const Palette& palette);
    static void drawScale(juce::Graphics& g, const Palette& palette);
    static void drawNumerals(juce::Graphics& g, const Palette& palette);
    static void drawNeedle(juce::Graphics& g, const Palette& palette, int frame);
    static void drawPivotCover(juce::Graphics& g);
    static void drawGlass(juce::Graphics& g);
};
