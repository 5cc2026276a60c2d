#pragma once

#include <juce_graphics/juce_graphics.h>

// The toggle switches: a chrome bat-handle lever on a hexagonal nut over a round washer, seen from the
// front, 200 x 200 pixels on a transparent background; the lever points down when off and up when on.
// The switch fills most of its frame; a band along the top and the lowest eighth stay clear for the
// captions the panel draws above the switches and across their bottom edges. Style A has a bright steel nut on a chrome
// washer, style B is a second rendering of the same switch with a dark gunmetal nut on a satin washer.
class SwitchArt
{
public:
    static constexpr int size = 200;

    // The pivot of the lever (the middle of the nut) and the reach of the lever's tip from it.
    static constexpr float pivotX = 100.0f;
    static constexpr float pivotY = 96.0f;
    static constexpr float leverReach = 78.0f;

    enum class Style
    {
        a,
        b
    };

    static juce::Image render(Style style, bool on);

private:
    struct Finish
    {
        juce::Colour washerLight;
        juce::Colour washerDark;
        juce::Colour nutLight;
        juce::Colour nutDark;
        juce::Colour edge;
    };

    static Finish finishFor(Style style);
    static void drawWasher(juce::Graphics& g, const Finish& finish);
    static void drawNut(juce::Graphics& g, const Finish& finish);
    static void drawBushing(juce::Graphics& g);
    static void drawLever(juce::Graphics& g, bool on);
    static juce::Path leverShape(bool on);
    static juce::ColourGradient chromeAcross(float left, float right);
};
