#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel background, 1962 x 1110 pixels: a brushed light grey metal plate with rounded corners
// (transparent outside them); at its top left a round blue badge with a white waveform, beside it the
// product's name in large black lettering with the maker's name in small white lettering below, set in a
// dark inlaid strip so that it stays legible on the smallest panel; under this band four
// dark slate-grey recessed fields where the panel places its controls: the character buttons and the
// circuit switches side by side, the knobs below them and the meters along the right edge.
class PanelArt
{
public:
    static constexpr int width = 1962;
    static constexpr int height = 1110;

    // The recessed fields, in image pixels.
    static juce::Rectangle<float> characterField();
    static juce::Rectangle<float> circuitField();
    static juce::Rectangle<float> knobField();
    static juce::Rectangle<float> meterField();

    static juce::Image render();

private:
    static constexpr const char* makerName = "MORVEK AUDIO";

    static void drawPlate(juce::Graphics& g);
    static void brush(juce::Image& image);
    static void drawPlateEdges(juce::Graphics& g);
    static void drawRecess(juce::Graphics& g, juce::Rectangle<float> field, float corner);
    static void drawBadge(juce::Graphics& g);
    static void drawLettering(juce::Graphics& g);
};
