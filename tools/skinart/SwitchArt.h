#pragma once

#include <juce_graphics/juce_graphics.h>

// The toggle switches: a chrome bat-handle lever on a hexagonal nut, seen from the front, 200 x 200
// pixels on a transparent background; the lever points down when off and up when on. Style A has a
// bright steel nut, style B is a second rendering of the same switch with a dark gunmetal nut.
class SwitchArt
{
public:
    static constexpr int size = 200;

    enum class Style
    {
        a,
        b
    };

    static juce::Image render(Style style, bool on);

private:
    struct Finish
    {
        juce::Colour nutTop;
        juce::Colour nutBottom;
        juce::Colour nutRim;
        juce::Colour bushing;
        juce::Colour thread;
    };

    static Finish finishFor(Style style);
    static void drawNut(juce::Graphics& g, const Finish& finish);
    static void drawLever(juce::Graphics& g, bool on);
    static juce::Path leverShape(bool on);
    static juce::ColourGradient chrome(float left, float right);
};
